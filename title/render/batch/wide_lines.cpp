#include "render/batch/wide_lines.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "render/batch/glow_lines.h"
#include "render/batch/quad_batch.h"
#include "render/device/render_constants.h"

namespace title {

TunableFloat overlay_offset_x;
TunableFloat overlay_offset_y;
TunableFloat wide_line_width;
TunableFloat wide_line_depth;
float wide_line_width_scale = kLevelHigh;

namespace {

struct Rgb {
  float r, g, b;
};

Rgb scaled_rgb(const Vec4& colour) {
  return {colour.x * kColourScale, colour.y * kColourScale, colour.z * kColourScale};
}

// The frame of one segment: its shifted end points, unit direction u and normal n.
struct SegmentFrame {
  float p0x, p0y, p1x, p1y;
  float ux, uy;
  float nx, ny;
};

// Inlined (as are the writers below) into the list writer's loop, a few hundred lines a frame.
[[gnu::always_inline]] inline SegmentFrame segment_frame(float x0, float y0, float x1, float y1) {
  SegmentFrame f{};
  f.p0x = x0;
  f.p0y = y0;
  f.p1x = x1;
  f.p1y = y1;
  const float dx = x1 - x0;
  const float dy = y1 - y0;
  // kLengthEpsilon keeps a zero-length segment finite: u and n become (0, 0) and every vertex
  // falls on the end point.
  const float inv = static_cast<float>(
      1.0 / std::sqrt(static_cast<double>(dx * dx + dy * dy) + kLengthEpsilon));
  f.ux = dx * inv;
  f.uy = dy * inv;
  f.nx = f.uy;
  f.ny = kNormalFactor * f.ux;
  return f;
}

SegmentFrame shifted_frame(float x0, float y0, float x1, float y1) {
  const float ox = overlay_offset_x.value;
  const float oy = overlay_offset_y.value;
  return segment_frame(x0 + ox, y0 + oy, x1 + ox, y1 + oy);
}

float wide_half_width() { return wide_line_width_scale * wide_line_width.value * kWideHalfFactor; }

// Lanes for the vertex stores (see LineLanes). The end points carry the depth and a w of 0; the
// normal's w lane makes the edge weight (p - n has w kEdgeLow, p + n kLevelHigh); every vector
// added has -0 in its depth lane and every one subtracted +0, so the depth (a -0 included) comes
// out as it went in.
static_assert(kEdgeLow == -kLevelHigh);

LineLanes end_lanes(float x, float y, float z) { return LineLanes{x, y, z, 0.0f}; }
LineLanes added(float x, float y, float w) { return LineLanes{x, y, -0.0f, w}; }
LineLanes subtracted(float x, float y, float w) { return LineLanes{x, y, 0.0f, w}; }
LineLanes colour_lanes(const Rgb& c, float a) { return LineLanes{c.r, c.g, c.b, a}; }

// Core quad: from P0 - E u to P1 + E u, H to each side; alpha0/alpha1 are the colours' alphas.
[[gnu::always_inline]] inline void write_core(LineVertex* v, const SegmentFrame& f, float h,
                                              float e, float z, const Rgb& c0, float a0,
                                              const Rgb& c1, float a1) {
  const float hx = h * f.nx, hy = h * f.ny;
  const float ex = e * f.ux, ey = e * f.uy;
  const LineLanes p0 = end_lanes(f.p0x, f.p0y, z), p1 = end_lanes(f.p1x, f.p1y, z);
  const LineLanes n_add = added(hx, hy, kLevelHigh), n_sub = subtracted(hx, hy, kLevelHigh);
  const LineLanes e_add = added(ex, ey, 0.0f), e_sub = subtracted(ex, ey, 0.0f);
  const LineLanes colour0 = colour_lanes(c0, a0), colour1 = colour_lanes(c1, a1);
  line_vertex_put(v[0], p0 - n_sub - e_sub, colour0);
  line_vertex_put(v[1], p0 + n_add - e_sub, colour0);
  line_vertex_put(v[2], p1 + n_add + e_add, colour1);
  line_vertex_put(v[3], p1 - n_sub + e_add, colour1);
}

// The two caps, each H long, starting at its end point and fading outwards.
[[gnu::always_inline]] inline void write_caps(LineVertex* v, const SegmentFrame& f, float h,
                                              float z, const Rgb& c0, const Rgb& c1) {
  const float hx = h * f.nx, hy = h * f.ny;
  const float lx = h * f.ux, ly = h * f.uy;
  const LineLanes p0 = end_lanes(f.p0x, f.p0y, z), p1 = end_lanes(f.p1x, f.p1y, z);
  const LineLanes n_add = added(hx, hy, kLevelHigh), n_sub = subtracted(hx, hy, kLevelHigh);
  const LineLanes l_add = added(lx, ly, 0.0f), l_sub = subtracted(lx, ly, 0.0f);
  const LineLanes low0 = p0 - n_sub, high0 = p0 + n_add;
  const LineLanes low1 = p1 - n_sub, high1 = p1 + n_add;
  const LineLanes inner0 = colour_lanes(c0, kLevelHigh), outer0 = colour_lanes(c0, kLevelLow);
  const LineLanes inner1 = colour_lanes(c1, kLevelHigh), outer1 = colour_lanes(c1, kLevelLow);
  line_caps_put(v, low0, high0, low1, high1, l_sub, l_add, inner0, outer0, inner1, outer1);
}

enum WideParts : uint32_t { kCore = 1, kCaps = 2 };

void wide_line(float x0, float y0, float x1, float y1, const Vec4& colour0, const Vec4& colour1,
               float z, uint32_t parts) {
  LineVertex* core = (parts & kCore) ? quad_batch_reserve(text_line_core_batch, 4) : nullptr;
  LineVertex* caps = (parts & kCaps) ? quad_batch_reserve(text_line_halo_batch, 8) : nullptr;
  wide_line_write(core, caps, x0, y0, x1, y1, colour0, colour1, z);
}

// Lines placed per list write: the 64-point outlines take one write, the longest (128) two.
constexpr int32_t kPlacedLines = 32;

// The sine and cosine (double, rounded to float) of the angles turned lately, found by the
// angle's bits: a shot keeps its angle frame after frame, so its turn is computed once, not
// every frame. Entries start as the angle +0, whose sine is +0 and cosine 1 exactly.
class RotationMemo {
 public:
  struct Turn {
    float s, c;
  };
  Turn turn(float angle) {
    const uint32_t bits = std::bit_cast<uint32_t>(angle);
    Entry& e = entries_[(bits * 0x9E3779B1u) >> (32 - kSlotBits)];
    if (e.bits != bits) {
      e = {bits, static_cast<float>(std::sin(static_cast<double>(angle))),
           static_cast<float>(std::cos(static_cast<double>(angle)))};
    }
    return {e.s, e.c};
  }

 private:
  static constexpr uint32_t kSlotBits = 8;
  struct Entry {
    uint32_t bits = 0;
    float s = 0.0f, c = 1.0f;
  };
  Entry entries_[1u << kSlotBits];
};

template <void (*Lines)(const Point2*, int32_t, const Vec4&, float), bool kRemembered>
void segments_glow(const Point2& position, float angle, const Point2& scale, const Vec4& colour,
                   const Point2* points, int32_t count) {
  if (points == nullptr || count < 0) return;
  // Pairs only: an odd count leaves its last point alone instead of reading past the list.
  const int32_t segments = count / 2;
  if (segments == 0) return;
  float s, c;
  if constexpr (kRemembered) {
    static RotationMemo memo;
    const RotationMemo::Turn t = memo.turn(angle);
    s = t.s;
    c = t.c;
  } else {
    s = static_cast<float>(std::sin(static_cast<double>(angle)));
    c = static_cast<float>(std::cos(static_cast<double>(angle)));
  }
  const float sxc = scale.x * c, sxs = scale.x * s;
  const float syc = scale.y * c, sys = scale.y * s;
  Point2 placed[2 * kPlacedLines];
  for (int32_t first = 0; first < segments; first += kPlacedLines) {
    const int32_t lines = std::min(segments - first, kPlacedLines);
    const Point2* from = points + 2 * first;
    for (int32_t i = 0; i < 2 * lines; ++i) {
      placed[i] = {position.x + sxc * from[i].x - sys * from[i].y,
                   position.y + sxs * from[i].x + syc * from[i].y};
    }
    Lines(placed, lines, colour, kLevelHigh);
  }
}

}  // namespace

void wide_line_write(LineVertex* core, LineVertex* caps, float x0, float y0, float x1, float y1,
                     const Vec4& colour0, const Vec4& colour1, float z) {
  if (core == nullptr && caps == nullptr) return;
  const SegmentFrame f = shifted_frame(x0, y0, x1, y1);
  const float h = wide_half_width();
  const Rgb c0 = scaled_rgb(colour0);
  const Rgb c1 = scaled_rgb(colour1);
  if (core != nullptr) write_core(core, f, h, kCoreExtension, z, c0, colour0.w, c1, colour1.w);
  if (caps != nullptr) write_caps(caps, f, h, z, c0, c1);
}

void draw_wide_line(float x0, float y0, float x1, float y1, const Vec4& colour) {
  wide_line(x0, y0, x1, y1, colour, colour, wide_line_depth.value, kCore | kCaps);
}

void draw_wide_lines(const float* xy, int32_t lines, const Vec4& colour) {
  if (lines <= 0) return;
  const auto n = static_cast<uint32_t>(lines);
  // Without room for all of them in both open chunks, line by line: chunks open (or are
  // refused) between the lines as they would.
  if (!quad_batch_pair_has_room(text_line_core_batch, text_line_halo_batch, n)) {
    for (uint32_t k = 0; k < n; ++k) {
      const float* l = xy + 4 * k;
      draw_wide_line(l[0], l[1], l[2], l[3], colour);
    }
    return;
  }
  LineVertex* core = quad_batch_reserve(text_line_core_batch, 4 * n);
  LineVertex* caps = quad_batch_reserve(text_line_halo_batch, 8 * n);
  const float h = wide_half_width();
  const float z = wide_line_depth.value;
  const float ox = overlay_offset_x.value;
  const float oy = overlay_offset_y.value;
  const Rgb c = scaled_rgb(colour);
  for (uint32_t k = 0; k < n; ++k) {
    const float* l = xy + 4 * k;
    const SegmentFrame f = segment_frame(l[0] + ox, l[1] + oy, l[2] + ox, l[3] + oy);
    write_core(core + 4 * k, f, h, kCoreExtension, z, c, colour.w, c, colour.w);
    write_caps(caps + 8 * k, f, h, z, c, c);
  }
}

void draw_wide_line_b(float x0, float y0, float x1, float y1, const Vec4& colour0,
                      const Vec4& colour1) {
  wide_line(x0, y0, x1, y1, colour0, colour1, kLevelLow, kCore | kCaps);
}

void draw_wide_line_c(float x0, float y0, float x1, float y1, const Vec4& colour0,
                      const Vec4& colour1) {
  wide_line(x0, y0, x1, y1, colour0, colour1, kLevelLow, kCore);
}

void draw_wide_line_d(float x0, float y0, float x1, float y1, const Vec4& colour0,
                      const Vec4& colour1) {
  wide_line(x0, y0, x1, y1, colour0, colour1, kLevelLow, kCaps);
}

void draw_line_quad(float x0, float y0, float x1, float y1, const Vec4& colour, float half_width,
                    float extension) {
  LineVertex* v = quad_batch_reserve_flush(overlay_immediate_batch, 4);
  if (v == nullptr) return;
  const SegmentFrame f = segment_frame(x0, y0, x1, y1);
  const Rgb c{colour.x, colour.y, colour.z};
  write_core(v, f, half_width, extension, kLevelLow, c, colour.w, c, colour.w);
}

void draw_segments_glow(const Point2& position, float angle, const Point2& scale,
                        const Vec4& colour, const Point2* points, int32_t count) {
  segments_glow<draw_glow_lines, true>(position, angle, scale, colour, points, count);
}

void draw_segments_glow_b(const Point2& position, float angle, const Point2& scale,
                          const Vec4& colour, const Point2* points, int32_t count) {
  // The pickups spin, a new angle every frame: nothing to remember.
  segments_glow<draw_glow_lines_b, false>(position, angle, scale, colour, points, count);
}

}  // namespace title

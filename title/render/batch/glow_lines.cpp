#include "render/batch/glow_lines.h"

#include <cmath>
#include <utility>

#include "foundation/tunable_sane.h"
#include "render/batch/quad_batch.h"
#include "render/device/render_constants.h"

namespace title {

TunableFloat glow_half_width;
TunableFloat pickup_glow_half_width;

namespace {

// A colour as written into vertices: r, g and b weighted by the colour's own alpha.
struct Rgb {
  float r, g, b;
};

Rgb glow_colour(const Vec4& colour, float scale) {
  return {colour.x * colour.w * scale, colour.y * colour.w * scale, colour.z * colour.w * scale};
}

// The vertices of one line into reserved vertices (either pointer null to skip its part). d is
// p1 - p0; inv_xy and inv_xyz the inverse 2-D and 3-D lengths; `cap_length` is H times the cap
// factor (or H alone for the two-colour forms); colour0 and colour1 are the p0 and p1 ends' r, g,
// b with alpha kLevelHigh.
[[gnu::always_inline]] inline void glow_line_put(LineVertex* core, LineVertex* halo,
                                                 const LineLanes& end0, const LineLanes& end1,
                                                 float dx, float dy, float dz, float inv_xy,
                                                 float inv_xyz, float half_width, float cap_length,
                                                 const LineLanes& colour0,
                                                 const LineLanes& colour1) {
  // The 2-D unit normal (dy, -dx), scaled to the half width.
  const float nx = dy * inv_xy * half_width;
  const float ny = -dx * inv_xy * half_width;
  // The cap vector along the 3-D direction.
  const float ex = dx * inv_xyz * cap_length;
  const float ey = dy * inv_xyz * cap_length;
  const float ez = dz * inv_xyz * cap_length;

  // Each lane computes what the scalar form would, in the same order, so the vertices are the
  // same to the bit. The normal's z is +0 where it is subtracted and -0 where it is added: either
  // leaves every z (a -0 included) as it was. Its w lane makes the edge weight: the ends' w is 0,
  // so p - n has w kEdgeLow and p + n kLevelHigh, and the cap vector's w of 0 keeps them.
  static_assert(kEdgeLow == -kLevelHigh);
  const LineLanes normal_sub = {nx, ny, 0.0f, kLevelHigh};
  const LineLanes normal_add = {nx, ny, -0.0f, kLevelHigh};
  const LineLanes cap = {ex, ey, ez, 0.0f};
  const LineLanes low0 = end0 - normal_sub;
  const LineLanes high0 = end0 + normal_add;
  const LineLanes high1 = end1 + normal_add;
  const LineLanes low1 = end1 - normal_sub;

  if (core != nullptr) {
    line_vertex_put(core[0], low0, colour0);
    line_vertex_put(core[1], high0, colour0);
    line_vertex_put(core[2], high1, colour1);
    line_vertex_put(core[3], low1, colour1);
  }
  if (halo != nullptr) {
    LineLanes faded0 = colour0, faded1 = colour1;
    faded0[3] = kLevelLow;
    faded1[3] = kLevelLow;
    line_caps_put(halo, low0, high0, low1, high1, cap, cap, colour0, faded0, colour1, faded1);
  }
}

float inverse_length(float len2) {
  return static_cast<float>(1.0 / std::sqrt(static_cast<double>(len2) + kLengthEpsilon));
}

// One line from p0 to p1 (x, y and z read) into reserved vertices. Inlined into each writer's
// loop: a call per line, with its colours passed through memory, cost a third of the line.
[[gnu::always_inline]] inline void glow_line_place(LineVertex* core, LineVertex* halo,
                                                   const Vec4& p0, const Vec4& p1, float half_width,
                                                   float cap_length, const Rgb& c0, const Rgb& c1) {
  const float dx = p1.x - p0.x;
  const float dy = p1.y - p0.y;
  const float dz = p1.z - p0.z;
  const float len2_xy = dx * dx + dy * dy;
  const float len2 = len2_xy + dz * dz;
  const float inv_xy = inverse_length(len2_xy);
  // Most lines lie in the plane: the same length gives the same inverse, without a second root.
  const float inv_xyz = len2 == len2_xy ? inv_xy : inverse_length(len2);
  glow_line_put(core, halo, LineLanes{p0.x, p0.y, p0.z, 0.0f}, LineLanes{p1.x, p1.y, p1.z, 0.0f},
                dx, dy, dz, inv_xy, inv_xyz, half_width, cap_length,
                LineLanes{c0.r, c0.g, c0.b, kLevelHigh}, LineLanes{c1.r, c1.g, c1.b, kLevelHigh});
}

// One line: reserves its vertices (4 core, 8 halo) and writes them.
void glow_line_write(QuadBatch& core_batch, QuadBatch& halo_batch, const Vec4& p0, const Vec4& p1,
                     float half_width, float cap_length, const Rgb& c0, const Rgb& c1) {
  LineVertex* core = quad_batch_reserve(core_batch, 4);
  LineVertex* halo = quad_batch_reserve(halo_batch, 8);
  glow_line_place(core, halo, p0, p1, half_width, cap_length, c0, c1);
}

// Lines when the pair's open chunks take them all: what glow_line_write writes line by line,
// reserved once, line k in the end colours `colours_of(k)` gives. False, with nothing written,
// otherwise (and true for lines <= 0).
template <typename ColoursOf>
bool glow_lines_reserved_write(QuadBatch& core_batch, QuadBatch& halo_batch, const Vec4* ends,
                               int32_t lines, float half_width, float cap_length,
                               ColoursOf colours_of) {
  if (lines <= 0) return true;
  const auto n = static_cast<uint32_t>(lines);
  if (!quad_batch_pair_has_room(core_batch, halo_batch, n)) return false;
  LineVertex* core = quad_batch_reserve(core_batch, 4 * n);
  LineVertex* halo = quad_batch_reserve(halo_batch, 8 * n);
  for (uint32_t k = 0; k < n; ++k) {
    const auto [c0, c1] = colours_of(k);
    glow_line_place(core + 4 * k, halo + 8 * k, ends[2 * k], ends[2 * k + 1], half_width,
                    cap_length, c0, c1);
  }
  return true;
}

// Lines of one colour each: what glow_line_write writes line by line, reserved once where the
// open chunks take them all.
void glow_line_list_write(QuadBatch& core_batch, QuadBatch& halo_batch, const Vec4* ends,
                          const Vec4* colours, int32_t lines, float half_width, float cap_length,
                          float colour_scale) {
  const auto colours_of = [&](uint32_t k) {
    const Rgb c = glow_colour(colours[k], colour_scale);
    return std::pair{c, c};
  };
  if (glow_lines_reserved_write(core_batch, halo_batch, ends, lines, half_width, cap_length,
                                colours_of)) {
    return;
  }
  for (uint32_t k = 0; k < static_cast<uint32_t>(lines); ++k) {
    const auto [c0, c1] = colours_of(k);
    glow_line_write(core_batch, halo_batch, ends[2 * k], ends[2 * k + 1], half_width, cap_length,
                    c0, c1);
  }
}

// Lines with a colour per end, when the pair's open chunks take them all; false, with nothing
// written, otherwise.
bool glow_line_pairs_write(QuadBatch& core_batch, QuadBatch& halo_batch, const Vec4* ends,
                           const Vec4* colours, int32_t lines, float half_width) {
  return glow_lines_reserved_write(
      core_batch, halo_batch, ends, lines, half_width, half_width, [&](uint32_t k) {
        return std::pair{glow_colour(colours[2 * k], kGlowColourScale),
                         glow_colour(colours[2 * k + 1], kGlowColourScale)};
      });
}

// Lines at z kLevelLow in one colour: what glow_line_write writes line by line, reserved once and
// without the depth's share of the length.
void glow_lines_write(QuadBatch& core_batch, QuadBatch& halo_batch, const Point2* ends,
                      int32_t lines, float half_width, float cap_length, const Rgb& c) {
  if (lines <= 0) return;
  const auto n = static_cast<uint32_t>(lines);
  if (!quad_batch_pair_has_room(core_batch, halo_batch, n)) {
    for (uint32_t k = 0; k < n; ++k) {
      const Point2& a = ends[2 * k];
      const Point2& b = ends[2 * k + 1];
      glow_line_write(core_batch, halo_batch, {a.x, a.y, kLevelLow, kLevelHigh},
                      {b.x, b.y, kLevelLow, kLevelHigh}, half_width, cap_length, c, c);
    }
    return;
  }
  LineVertex* core = quad_batch_reserve(core_batch, 4 * n);
  LineVertex* halo = quad_batch_reserve(halo_batch, 8 * n);
  const LineLanes colour = {c.r, c.g, c.b, kLevelHigh};
  for (uint32_t k = 0; k < n; ++k) {
    const Point2 a = ends[2 * k];
    const Point2 b = ends[2 * k + 1];
    const float dx = b.x - a.x;
    const float dy = b.y - a.y;
    // Both ends at one depth: dz is +0 and len2_xy + dz * dz is len2_xy (a sum of squares is
    // never -0, and a NaN stays the same NaN), so the 3-D inverse is the 2-D one.
    const float dz = kLevelLow - kLevelLow;
    const float inv = inverse_length(dx * dx + dy * dy);
    glow_line_put(core + 4 * k, halo + 8 * k, LineLanes{a.x, a.y, kLevelLow, 0.0f},
                  LineLanes{b.x, b.y, kLevelLow, 0.0f}, dx, dy, dz, inv, inv, half_width,
                  cap_length, colour, colour);
  }
}

void glow_line_one_colour(QuadBatch& core, QuadBatch& halo, const Vec4& p0, const Vec4& p1,
                          const Vec4& colour, float cap_factor, float half_width,
                          float colour_scale) {
  const Rgb c = glow_colour(colour, colour_scale);
  glow_line_write(core, halo, p0, p1, half_width, half_width * cap_factor, c, c);
}

void glow_line_two_colour(QuadBatch& core, QuadBatch& halo, const Vec4& p0, const Vec4& p1,
                          const Vec4& colour0, const Vec4& colour1) {
  const float h = tunable_sane(glow_half_width);
  glow_line_write(core, halo, p0, p1, h, h, glow_colour(colour0, kGlowColourScale),
                  glow_colour(colour1, kGlowColourScale));
}

}  // namespace

void draw_glow_line(const Vec4& p0, const Vec4& p1, const Vec4& colour, float cap_factor) {
  glow_line_one_colour(object_glow_core_batch, object_glow_halo_batch, p0, p1, colour,
                       cap_factor, tunable_sane(glow_half_width), kGlowColourScale);
}

void draw_glow_line_b(const Vec4& p0, const Vec4& p1, const Vec4& colour, float cap_factor) {
  glow_line_one_colour(pickup_glow_core_batch, pickup_glow_halo_batch, p0, p1, colour,
                       cap_factor, tunable_sane(pickup_glow_half_width), kGlowColourScale);
}

void draw_glow_lines(const Point2* ends, int32_t lines, const Vec4& colour, float cap_factor) {
  const float h = tunable_sane(glow_half_width);
  glow_lines_write(object_glow_core_batch, object_glow_halo_batch, ends, lines, h, h * cap_factor,
                   glow_colour(colour, kGlowColourScale));
}

void draw_glow_lines_b(const Point2* ends, int32_t lines, const Vec4& colour, float cap_factor) {
  const float h = tunable_sane(pickup_glow_half_width);
  glow_lines_write(pickup_glow_core_batch, pickup_glow_halo_batch, ends, lines, h, h * cap_factor,
                   glow_colour(colour, kGlowColourScale));
}

void draw_glow_line_list(const Vec4* ends, const Vec4* colours, int32_t lines, float cap_factor) {
  const float h = tunable_sane(glow_half_width);
  glow_line_list_write(object_glow_core_batch, object_glow_halo_batch, ends, colours, lines, h,
                       h * cap_factor, kGlowColourScale);
}

void draw_glow_line_list_e(const Vec4* ends, const Vec4* colours, int32_t lines,
                           float cap_factor) {
  const float h = tunable_sane(glow_half_width);
  glow_line_list_write(frontend_glow_core_batch, frontend_glow_halo_batch, ends, colours, lines, h,
                       h * cap_factor, kGlowColourScale);
}

void draw_glow_line_c(const Vec4& p0, const Vec4& p1, const Vec4& colour0, const Vec4& colour1) {
  glow_line_two_colour(scene_glow_core_batch, scene_glow_halo_batch, p0, p1, colour0, colour1);
}

void draw_glow_line_d(const Vec4& p0, const Vec4& p1, const Vec4& colour0, const Vec4& colour1) {
  glow_line_two_colour(debris_glow_core_batch, debris_glow_halo_batch, p0, p1, colour0, colour1);
}

bool draw_glow_line_pairs_d(const Vec4* ends, const Vec4* colours, int32_t lines) {
  return glow_line_pairs_write(debris_glow_core_batch, debris_glow_halo_batch, ends, colours,
                               lines, tunable_sane(glow_half_width));
}

void draw_glow_line_e(const Vec4& p0, const Vec4& p1, const Vec4& colour, float cap_factor) {
  glow_line_one_colour(frontend_glow_core_batch, frontend_glow_halo_batch, p0, p1, colour,
                       cap_factor, tunable_sane(glow_half_width), kGlowColourScale);
}

void draw_glow_line_f(const Vec4& p0, const Vec4& p1, const Vec4& colour, float cap_factor) {
  glow_line_one_colour(text_line_core_batch, text_line_halo_batch, p0, p1, colour, cap_factor,
                       tunable_sane(glow_half_width), kColourScale);
}

void draw_glow_sprite(const Vec4& centre, const Vec4& colour, float half_size) {
  SpriteVertex* v = quad_batch_reserve_28(glow_sprite_batch, 4);
  if (v == nullptr) return;
  const float r = colour.x * kSpriteColourScale;
  const float g = colour.y * kSpriteColourScale;
  const float b = colour.z * kSpriteColourScale;
  const float cx = centre.x;
  const float cy = centre.y;
  const float h = half_size;
  v[0] = {cx - h, cy - h, kLevelLow, kLevelLow, r, g, b};
  v[1] = {cx + h, cy - h, kLevelHigh, kLevelLow, r, g, b};
  v[2] = {cx + h, cy + h, kLevelHigh, kLevelHigh, r, g, b};
  v[3] = {cx - h, cy + h, kLevelLow, kLevelHigh, r, g, b};
}

}  // namespace title

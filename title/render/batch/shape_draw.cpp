/*
 * Turns the cached segments of one outline into glow-line calls and changes nothing in the shape.
 * The public routines first let outline_of choose the segment array. The matrix routines then fill
 * small stack buffers and hand over whole lists, while the overlay routines place and submit one
 * segment at a time. The point list must already be built, since nothing here builds it.
 */
#include "render/batch/shape_draw.h"

#include <algorithm>
#include <cmath>

#include "foundation/random.h"
#include "render/batch/glow_lines.h"
#include "render/device/render_constants.h"
#include "render/batch/shape_points.h"
#include "render/batch/wide_lines.h"

namespace title {

namespace {

// The outline to draw, or null when there is nothing to draw.
const SegmentArray* outline_of(const Shape* shape, uint32_t index) {
  if (shape == nullptr || shape->point_list == nullptr) return nullptr;
  const ShapePointList& list = *shape->point_list;
  // A list whose outline storage could not be had keeps array_count 0, so the index test turns it
  // away.
  if (index >= list.array_count || list.arrays == nullptr) return nullptr;
  const SegmentArray& array = list.arrays[index];
  return array.segment_count != 0 ? &array : nullptr;
}

Vec4 tinted(const Vec4& tint, const Vec4& colour) {
  return {tint.x * colour.x, tint.y * colour.y, tint.z * colour.z, tint.w * colour.w};
}

using GlowLineList = void (*)(const Vec4*, const Vec4*, int32_t, float);

// Segments carried per list write (a longer outline takes several writes).
constexpr uint32_t kCarriedLines = 32;

void draw_edges(GlowLineList glow_lines, const Mat4& matrix, const Shape* shape,
                const Vec4& colour, uint32_t index) {
  const SegmentArray* array = outline_of(shape, index);
  if (array == nullptr) return;
  // Read only after outline_of has succeeded, which guarantees that shape and point_list are not
  // null.
  const float cap_factor = shape->point_list->cap_factor;
  Vec4 ends[2 * kCarriedLines];
  Vec4 colours[kCarriedLines];
  for (uint32_t first = 0; first < array->segment_count; first += kCarriedLines) {
    // The last write takes the remainder: 70 segments go out as 32, 32 and 6. Segment k of a write
    // owns ends[2k], ends[2k + 1] and colours[k].
    const uint32_t lines = std::min(array->segment_count - first, kCarriedLines);
    for (uint32_t k = 0; k < lines; ++k) {
      const ShapeSegment& seg = array->segments[first + k];
      vec4_transform_mat4(ends[2 * k + 1], seg.p1, matrix);
      vec4_transform_mat4(ends[2 * k], seg.p0, matrix);
      colours[k] = tinted(seg.tint, colour);
    }
    glow_lines(ends, colours, static_cast<int32_t>(lines), cap_factor);
  }
}

// The two y terms run opposite ways: with p.y = 2, sy = 3 and y = 10 the fma gives -4, so the
// result is overlay_offset_y + 4. A larger y raises it; with a positive sy a larger p.y lowers it.
// The point's own z and w are dropped.
Vec4 overlay_point(const Vec4& p, float x, float y, float sx, float sy) {
  return {std::fma(p.x, sx, overlay_offset_x.value) + x,
          overlay_offset_y.value - std::fma(p.y, sy, -y), kLevelLow, kLevelLow};
}

}  // namespace

void draw_shape_edges(const Mat4& matrix, const Shape* shape, const Vec4& colour,
                      uint32_t outline_index) {
  draw_edges(draw_glow_line_list, matrix, shape, colour, outline_index);
}

void draw_shape_edges_b(const Mat4& matrix, const Shape* shape, const Vec4& colour,
                        uint32_t outline_index) {
  draw_edges(draw_glow_line_list_e, matrix, shape, colour, outline_index);
}

void draw_shape_overlay(float x, float y, const Shape* shape, float sx, float sy,
                        const Vec4& colour, uint32_t outline_index) {
  const SegmentArray* array = outline_of(shape, outline_index);
  if (array == nullptr) return;
  const float cap_factor = shape->point_list->cap_factor;
  for (uint32_t s = 0; s < array->segment_count; ++s) {
    const ShapeSegment& seg = array->segments[s];
    const Vec4 p1 = overlay_point(seg.p1, x, y, sx, sy);
    const Vec4 p0 = overlay_point(seg.p0, x, y, sx, sy);
    draw_glow_line_f(p0, p1, tinted(seg.tint, colour), cap_factor);
  }
}

void draw_shape_overlay_at(const Point2& position, const Shape* shape, float sx, float sy,
                           const Vec4& colour, uint32_t outline_index) {
  draw_shape_overlay(position.x, position.y, shape, sx, sy, colour, outline_index);
}

}  // namespace title

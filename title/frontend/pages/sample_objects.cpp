/*
 * Turns an outline and a few placement numbers into one matrix for each call and passes both to
 * the line renderer. The named entry points first resolve an export name into an outline and an up
 * axis, then continue through the same drawing code as callers that already hold an outline. The
 * captioned path prints and measures its text first, because the measured height decides both
 * where the object sits and how far the caller moves down.
 */
#include "frontend/pages/sample_objects.h"

#include <algorithm>

#include "foundation/datamodule/data_handle_pool.h"
#include "foundation/datamodule/data_schema.h"
#include "frontend/menu/frontend_colours.h"
#include "frontend/menu/menu_layout.h"
#include "frontend/menu/menu_state.h"
#include "render/batch/shape_draw.h"
#include "render/text/stroke_text.h"
#include "render/text/text_paragraph.h"
#include "foundation/mat4.h"
#include "strings/fixed_texts.h"
#include "strings/string_slots.h"

namespace title {

namespace {

// A shape found by its export name: its outline (null when it does not resolve) and up axis.
struct FoundShape {
  // Tells a name with no resolvable record from a record whose outline does not resolve; both
  // leave description null.
  bool record_found;
  const Shape* description;
  Vec4 up;
};

// Resolves in two steps, export to ShapeRef and then the record's own handle to the outline. If
// only the second fails, up is still filled in and record_found is true.
FoundShape FindShape(const char* name) {
  FoundShape found{false, nullptr, {UI_K0, UI_K0, UI_K0, UI_K0}};
  if (name == nullptr) return found;
  ResourceHandle handle = default_handle();
  module_find_export(&handle, name);
  const auto* record = handle.resolve_as<const ShapeRef>();
  if (record == nullptr) return found;
  found.record_found = true;
  found.up = {record->up.x, record->up.y, record->up.z, UI_K0};
  found.description = record->shape.resolve_as<const Shape>();
  return found;
}

}  // namespace

void sample_draw_shape(const float* tilt, const Shape* description, const Vec4& up,
                       const Vec4& colour, float x, float y, float angle, float scale) {
  if (description == nullptr) return;
  // Moves the origin to the layout centre and then scales: x = 350 becomes (350 - 320) * 2.5661 =
  // 76.98, and y = 180 becomes 0.
  const Vec4 position{(x - SAMPLE_ORIGIN_X) * SAMPLE_SPACE_SCALE,
                      (y - SAMPLE_ORIGIN_Y) * SAMPLE_SPACE_SCALE, UI_K0, UI_K1};
  const Vec4 forward{tilt[0], tilt[1], SAMPLE_DEPTH, UI_K0};
  Mat4 basis;
  mat4_orthonormal_basis(basis, position, forward, up);
  if (!mat4_is_finite(basis)) {
    // An up axis along the forward (the flat shapes' (0, 0, 1)) spans no plane: lay it flat.
    basis = mat4_identity();
    // The identity carries no translation, so without this row the flat outline would land on the
    // layout centre instead of at (x, y).
    mat4_set_row(basis, 3, position);
  }
  Mat4 turn;
  mat4_from_axis_angle(turn, Vec4{UI_K0, UI_K0, UI_K1, UI_K0}, angle);
  Mat4 scaled;
  vec_transform_affine(scaled, turn, Vec4{-scale, scale, scale, UI_K0});
  Mat4 m;
  // Translation sits in row 3, so the left factor acts first: scale and turn in the outline's own
  // space, then tilt and position.
  mat4_multiply(m, scaled, basis);
  draw_shape_edges_b(m, description, colour, 0);
}

float sample_draw_captioned(int32_t caption_id, const float* tilt, const char* label,
                            const Shape* description, const Vec4& up, const Vec4& colour, float y,
                            float angle, float scale) {
  const char* text = strings_get(uint32_t(caption_id));
  text_printf_wrapped(SAMPLE_CAPTION_X, y, HELP_TEXT_SCALE, HELP_TEXT_SCALE, SAMPLE_CAPTION_PITCH,
                      kParagraphLeft, kParagraphTop, SAMPLE_CAPTION_WIDTH,
                      *frontend_colour(kColourText), LABEL_FORMAT, text);
  // Scale, pitch, width and format must match the print above, or the returned advance would not
  // fit the text on screen.
  const float h = text_printf_wrapped_height(HELP_TEXT_SCALE, HELP_TEXT_SCALE, SAMPLE_CAPTION_PITCH,
                                             SAMPLE_CAPTION_WIDTH, LABEL_FORMAT, text);
  // A tall caption does not drag the object down with it: for y = 100 the object stays at or above
  // 108.
  const float oy = y + std::min(h * CENTRE_FACTOR, SAMPLE_OBJECT_DROP_MAX);
  const Vec4& mark = *frontend_colour(kColourHighlight);
  // The label is tested first, so a null one shows the placeholder whatever the description holds.
  if (label == nullptr) {
    text_printf_centred(SAMPLE_OBJECT_X, oy, SAMPLE_PLACEHOLDER_SCALE, SAMPLE_PLACEHOLDER_SCALE,
                        mark, "%s", SAMPLE_PLACEHOLDER_TEXT);
  } else if (description == nullptr) {
    text_printf_centred(SAMPLE_OBJECT_X, oy, SAMPLE_NAME_SCALE, SAMPLE_NAME_SCALE, mark,
                        LABEL_FORMAT, label);
  } else {
    sample_draw_shape(tilt, description, up, colour, SAMPLE_OBJECT_X, oy, angle, scale);
  }
  return h + SAMPLE_ROW_GAP;
}

// A null name finds nothing and is passed on as a null label, which ends in the placeholder; an
// unknown name ends as its own text.
float sample_draw_named_captioned(int32_t caption_id, const float* tilt, const char* name,
                                  const Vec4& colour, float y, float angle, float scale) {
  const FoundShape found = FindShape(name);
  return sample_draw_captioned(caption_id, tilt, name, found.description, found.up, colour, y,
                               angle, scale);
}

void sample_draw_named(const float* tilt, const char* name, const Vec4& colour, float x, float y,
                       float angle, float scale) {
  const FoundShape found = FindShape(name);
  if (!found.record_found) return;
  sample_draw_shape(tilt, found.description, found.up, colour, x, y, angle, scale);
}

}  // namespace title

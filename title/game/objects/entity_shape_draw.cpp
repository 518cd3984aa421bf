/*
 * Draws an entity in two passes: pre_draw puts down the glow sprite and draw puts the shape's
 * edges over it. Both read the entity's shape record and draw nothing when it does not resolve.
 * While kFlagAppearing is set, the plain white outline gives way to up to two scaled, fading
 * rings, and the glow pulses.
 */
#include <cmath>

#include "foundation/datamodule/data_schema.h"
#include "game/objects/entity.h"
#include "game/objects/entity_shape.h"
#include "game/objects/object_draw.h"
#include "render/batch/glow_lines.h"
#include "render/batch/shape_draw.h"
#include "render/view/view_matrices.h"

namespace title {

void Entity::pre_draw() { entity_draw_glow(*this); }

void Entity::draw() { entity_draw_shape(*this); }

void entity_draw_shape(Entity& e) {
  const ShapeRef* record = e.shape_record();
  if (record == nullptr) return;
  const auto* edges = record->shape.resolve_as<const Shape>();
  Mat4 m;
  entity_shape_transform(m, e);
  if ((e.flags & kFlagAppearing) == 0) {
    draw_shape_edges(m, edges, Vec4{1.0f, 1.0f, 1.0f, 1.0f}, 0);
    return;
  }
  entity_draw_appear_rings(e, edges, m, 1);
}

void entity_draw_appear_rings(const GameObject& o, const Shape* edges, const Mat4& transform,
                              uint32_t layers, const Vec4& tint, uint32_t first_layer) {
  for (int32_t ring = 0; ring < 2; ++ring) {
    float fade = 0.0f;
    float s = 0.0f;
    if (!object_appear_ring(o.appear_progress, ring, &fade, &s)) continue;
    Mat4 scaled;
    vec_transform_affine(scaled, mat4_identity(), Vec4{s, s, s, s});
    // `scaled` is both the output and the left operand, so this relies on mat4_multiply accepting
    // that overlap.
    mat4_multiply(scaled, scaled, transform);
    // Covers first_layer up to but not including first_layer + layers: a first layer of 1 with 2
    // layers draws on 1 and 2. Only the alpha fades.
    for (uint32_t layer = first_layer; layer < first_layer + layers; ++layer) {
      draw_shape_edges(scaled, edges, Vec4{tint.x, tint.y, tint.z, tint.w * fade}, layer);
    }
  }
}

void entity_draw_glow(Entity& e) {
  const ShapeRef* record = e.shape_record();
  if (record == nullptr) return;
  const float intensity = record->glow_intensity;
  float r = record->glow_colour.r * intensity;
  float g = record->glow_colour.g * intensity;
  float b = record->glow_colour.b * intensity;
  if ((e.flags & kFlagAppearing) != 0) {
    // The remainder makes a sawtooth: the pulse starts at 1, grows with the phase and drops back
    // to 1 at each period.
    const auto phase = static_cast<float>(
        std::fmod(static_cast<double>(e.appear_progress * appear_ring_rate), appear_ring_period));
    const float pulse = std::fma(phase, entity_glow_pulse, 1.0f);
    r *= pulse;
    g *= pulse;
    b *= pulse;
  }
  draw_glow_sprite(Vec4{e.position.x, e.position.y, 0.0f, 1.0f}, Vec4{r, g, b, 1.0f},
                   record->glow_size);
}

}  // namespace title

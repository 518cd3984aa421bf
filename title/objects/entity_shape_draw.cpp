/*
 * Draws an entity's glow and edges, swapping the edges for expanding rings while it appears.
 * entity_draw_begin is the shared gate: it resolves the shape, computes its transform and either
 * leaves the edges to the caller or draws the rings itself. The plain draw is the tinted one with
 * white for both tints.
 */
#include <cmath>

#include "foundation/datamodule/data_schema.h"
#include "objects/entity.h"
#include "objects/entity_shape.h"
#include "objects/object_draw.h"
#include "render/batch/glow_lines.h"
#include "render/batch/shape_draw.h"
#include "foundation/mat4.h"

namespace title {

void Entity::pre_draw() { entity_draw_glow(*this); }

void Entity::draw() { entity_draw_shape(*this); }

void entity_draw_shape(Entity& e) {
  const Vec4 white{1.0f, 1.0f, 1.0f, 1.0f};
  entity_draw_shape_tinted(e, white, white);
}

void entity_draw_shape_tinted(Entity& e, const Vec4& tint, const Vec4& ring_tint) {
  const Shape* edges = nullptr;
  Mat4 m;
  if (!entity_draw_begin(e, 1, edges, m, ring_tint)) return;
  draw_shape_edges(m, edges, tint, 0);
}

bool entity_draw_begin(Entity& e, uint32_t appear_layers, const Shape*& edges, Mat4& transform,
                       const Vec4& ring_tint) {
  const ShapeRef* record = e.shape_record();
  if (record == nullptr) return false;
  edges = record->shape.resolve_as<const Shape>();
  // Computed before the appearing test because the rings are scaled copies of this same placement.
  entity_shape_transform(transform, e);
  if ((e.flags & kFlagAppearing) == 0) return true;
  entity_draw_appear_rings(e, edges, transform, appear_layers, ring_tint);
  // The rings are done, so the caller must skip its own edges; false does not mean that nothing
  // was drawn.
  return false;
}

void entity_draw_appear_rings(const GameObject& o, const Shape* edges, const Mat4& transform,
                              uint32_t layers, const Vec4& tint, uint32_t first_layer) {
  for (int32_t ring = 0; ring < 2; ++ring) {
    float fade = 0.0f;
    float s = 0.0f;
    if (!object_appear_ring(o.appear_progress, ring, &fade, &s)) continue;
    Mat4 scaled;
    vec_transform_affine(scaled, mat4_identity(), Vec4{s, s, s, s});
    // Scaling comes before the placement, so the shape grows about its own origin. The other order
    // would scale its position as well and shift the ring away from the object.
    mat4_multiply(scaled, scaled, transform);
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
    const auto phase = static_cast<float>(
        std::fmod(static_cast<double>(e.appear_progress * appear_ring_rate), appear_ring_period));
    // Brightness climbs with the phase and falls back to 1 when the phase wraps: a phase of 0.5
    // gives 0.5 * 1.5 + 1 = 1.75. It multiplies the colour, while the alpha below stays at 1.
    const float pulse = std::fma(phase, entity_glow_pulse, 1.0f);
    r *= pulse;
    g *= pulse;
    b *= pulse;
  }
  draw_glow_sprite(Vec4{e.position.x, e.position.y, 0.0f, 1.0f}, Vec4{r, g, b, 1.0f},
                   record->glow_size);
}

}  // namespace title

// ShapeGhost: what the object that killed a player leaves instead of an explosion - a motionless
// copy of its outline that flickers for about a second and goes. A ghost of an entity with shape
// edges draws those edges where the entity stood, in a fixed tint; any other ghost draws a private
// copy of the fallback outline through the standard outline path, fading toward black.
#pragma once

#include <cstdint>

#include "foundation/datamodule/data_handle_pool.h"
#include "objects/type_ids.h"
#include "objects/game_object.h"

namespace title {

class ShapeGhost : public GameObject {
 public:
  // A ghost of `source` (at its position, angle and size, in its colour), its edges drawn in
  // `tint`. Copies the source's fallback outline (none when that allocation fails) and, for an
  // entity whose shape resolves, the shape's edge data and the entity's transform now.
  ShapeGhost(GameObject& source, const Vec4& tint);
  // A ghost of the straight segment from a to b (the gate beam), in `colour`.
  ShapeGhost(const Point2& a, const Point2& b, const Vec4& colour);
  // Frees the outline copy.
  ~ShapeGhost() override;

  // The shape's edges with the saved transform, while the flicker shows the outline.
  void draw() override;
  // Life runs down (queued at 0), the outline-path colour fades, the outline toggles every fifth
  // update.
  void update() override;

  Point2* saved_outline = nullptr;
  int32_t saved_outline_count = 0;
  Vec4 start_colour;
  Vec4 tint{1.0f, 1.0f, 1.0f, 1.0f};
  float life = 1.0f;
  int32_t blink_counter = 0;
  ObjectType source_type = kTypeShapeGhost;
  ResourceHandle edge_data;
  Mat4 transform;
  ListNode class_node;  // membership in the ShapeGhost list
};

// Replaces the object (null: nothing) by ghosts and queues it for deletion, with every object it
// belongs with: a tail with all its segments, a spawner with its live brood, a gate pair with its
// beam. No effect, score or pickup. A leaderless tail segment is ghosted and deleted alone.
void shape_ghost_replace_object(GameObject* object);

// fade = life x this, clamped to [0, 1]: full colour for the first half second, then fading.
inline constexpr float shape_ghost_fade_rate = 2.0f;
// An Attractor's ghost is its colour dimmed by this, in all four channels.
inline constexpr float shape_ghost_attractor_tint = 0.5f;
// The gate beam's ghost.
inline constexpr Vec4 shape_ghost_beam_colour{1.0f, 0.55f, 0.2f, 1.0f};
// Updates between flicker toggles.
inline constexpr int32_t kShapeGhostBlinkUpdates = 5;

}  // namespace title

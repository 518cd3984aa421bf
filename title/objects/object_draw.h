// The object model's draws and walks, as the frame composition's object fill and diagnostic rings
// call them.
#pragma once

#include <cstdint>

namespace title {

class GameObject;

// The draw dispatch: `pre_draw` when 0x01000000 is set; then `draw` alone when 0x400 is set;
// else the appear rings while appearing (unless 0x40000); else the fallback outline (the pickup
// glow pair for Pickups). A null outline or a count of 0 draws nothing.
void object_draw(GameObject& o);
// Two expanding, fading copies of the fallback outline; a ring fading below `appear_ring_min`
// is left out.
void object_draw_appearing(GameObject& o);
// Ring `ring` (0 or 1) at this appear progress: its fade (alpha factor) and scale; false when it
// is left out.
bool object_appear_ring(float appear_progress, int32_t ring, float* fade, float* scale);

// The appear rings: `appear_ring_rate` rings per unit of progress, a period of 1 so ring 0 fades
// in over [0, 1) and ring 1 out over [1, 2), grown from `appear_ring_base` by
// `appear_ring_growth` per unit.
inline constexpr float appear_ring_rate = 3.0f;
inline constexpr double appear_ring_period = 1.0;
inline constexpr float appear_ring_min = 0.05f;
inline constexpr float appear_ring_growth = 1.5f;
inline constexpr float appear_ring_base = 0.5f;

// The object lists the frame walks, in the object model's own lists.
enum class DrawList : uint8_t {
  kPowerUp,
  kEntity,  // players are skipped: they are drawn from their own list
  kBlast,
  kBullet,
  kShapeGhost,
  kPlayer,
  kPickup,
};
// Calls the draw dispatch (`object_draw`) of every member of the list that is not dead, in list
// order; writes only into the batches the object fill holds open.
void object_list_draw(DrawList list);
// The object model's empty hook, called after the floating texts.
void entity_noop_hook();

// What the diagnostic rings read of one object of the all-objects list.
struct ObjectRingInfo {
  float x, y;          // position
  float vx, vy;        // velocity
  float radius;
  uint8_t dead;        // the dead flag is set
  uint8_t is_bullet;   // type id 5
};
// Calls visit(info, context) for every member of the all-objects list, dead or alive, in order.
void object_list_visit_all(void (*visit)(const ObjectRingInfo& info, void* context),
                           void* context);

}  // namespace title

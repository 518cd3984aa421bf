// The object model's draws and walks, as the frame composition's object fill and diagnostic rings
// call them.
#pragma once

#include <cstdint>

namespace title {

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
// Glow lines between the two posts of every gate pair, into the object glow pair.
void gate_beams_draw();
// Glow-stroke labels over the power-ups, into the object glow pair.
void power_up_labels_draw();
// Glow lines along the arena edges during single-player play, into the object glow pair.
void arena_edge_markers_draw();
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

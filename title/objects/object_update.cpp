/*
 * Advances one object by one frame, calling the virtual hooks around the shared movement and
 * contact code. Flags on the object choose which stages run, and they are read afresh between
 * stages, so a hook that changes them affects the stages still to come. Position is integrated
 * here after `update`, so a velocity set in that hook already counts in the same frame. The wall
 * test comes after the move and runs even while the object is still appearing.
 */
#include "objects/object_update.h"

#include <cmath>

#include "objects/sides.h"
#include "objects/entity.h"
#include "objects/entity_switches.h"
#include "objects/player_base.h"
#include "foundation/frame_clock.h"
#include "world/arena.h"

namespace title {

namespace {

// The player's slot record; an index outside the four slots is a fault, asserted in debug
// builds and limited to the slots otherwise.
const PlayerSlot& SlotOf(const GameObject& player) {
  const PlayerBase* p = as_player(&player);
  return game_state.slots[player_record_index(p != nullptr ? p->slot : 0)];
}

bool WallTest(GameObject& o, Point2& normal) {
  if ((o.flags & kFlagPlayer) != 0) {
    const PlayerSlot& slot = SlotOf(o);
    if (slot.confined != 0) {
      return rect_bounce_circle(o.position, normal, o.radius,
                                Point2{slot.confine_rect[0], slot.confine_rect[1]},
                                Point2{slot.confine_rect[2], slot.confine_rect[3]});
    }
    return arena_bounce_circle(o.position, normal, o.radius);
  }
  if ((o.flags & kFlagAlwaysMoves) != 0 || (o.flags & kFlagNoWallTest) == 0) {
    return arena_bounce_circle(o.position, normal, o.radius);
  }
  return false;
}

void TouchPlayers(GameObject& o) {
  const ObjectList& players = object_lists[kListPlayers];
  for (const ListNode* n = players.next; n->owner != nullptr; n = n->next) {
    GameObject* p = n->owner;
    // Every member of the player list is an Entity; the check keeps a stray object harmless.
    if (p->dead() || (p->flags & kFlagEntity) == 0) continue;
    const float dx = p->position.x - o.position.x;
    const float dy = p->position.y - o.position.y;
    const float reach = o.radius + p->radius;
    // Squared values avoid a root, and exactly touching circles count: radii 6 and 10 meet at a
    // distance of 16, where 256 <= 256 holds.
    if (dx * dx + dy * dy <= reach * reach) static_cast<Entity*>(p)->harmful_touch(&o);
  }
}

}  // namespace

void object_update(GameObject& o) {
  const bool appearing_at_entry = (o.flags & kFlagAppearing) != 0;
  if (appearing_at_entry) {
    o.appear_progress = std::fma(frame_time, object_appear_rate, o.appear_progress);
    // The negated comparison also ends the phase when the progress is NaN, which a plain >= would
    // leave appearing for good.
    if (!(o.appear_progress < 1.0f)) {
      o.flags &= ~static_cast<uint32_t>(kFlagAppearing);
      o.appear_progress = 1.0f;
    }
  }
  if ((o.flags & kFlagAppearing) == 0) {
    o.update();
    if (enemies_frozen.value == 0 || (o.flags & (kFlagPlayer | kFlagAlwaysMoves)) != 0) {
      o.position.x += o.velocity.x * frame_time;
      o.position.y += o.velocity.y * frame_time;
    }
    if ((o.flags & kFlagAfterMove) != 0) o.after_move();
  }
  Point2 normal{0.0f, 0.0f};
  if (WallTest(o, normal)) o.wall_contact(normal);
  constexpr uint32_t kContact = kFlagHarmful | kFlagEntity;
  if (!appearing_at_entry && (o.flags & kContact) == kContact &&
      (o.flags & kFlagNoPlayerContact) == 0) {
    TouchPlayers(o);
  }
}

}  // namespace title

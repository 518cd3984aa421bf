// The two routines that clear the world: at a game's start and at its end.
#include "flow/flow_constants.h"
#include "flow/game_setup.h"
#include "objects/game_state.h"
#include "flow/scripted_mode.h"
#include "flow/spawn_pacing.h"
#include "objects/entity.h"
#include "objects/flow_object_services.h"
#include "objects/kill_info.h"
#include "objects/object_lists.h"
#include "world/arena.h"

namespace title {

// The grid's hash and the light map are built for the largest arena; this one must fit.
static_assert(kArenaExtentX <= arena_largest_extent_x && kArenaExtentY <= arena_largest_extent_y);

void world_reset() {
  objects_delete_all();
  all_players_down = 0;
  arena_extent_x = kArenaExtentX;
  arena_extent_y = kArenaExtentY;
  arena_setup();
  spawn_state_reset();
  arena_edge_markers_reset();
}

void kill_all_enemies_and_shots() {
  // A kill may create objects (ghosts, markers) at the tail; they are walked too and skipped
  // when they are not live enemies.
  for (ListNode* n = object_lists[kListEntities].next; n->owner != nullptr; n = n->next) {
    GameObject* o = n->owner;
    if ((o->flags & (kFlagDead | kFlagPlayer)) != 0) continue;
    static_cast<Entity*>(o)->kill(KillInfo{o, o, kCauseSwept});
  }
  for (ObjectListIndex list : {kListBullets, kListPowerUps, kListPickups, kListBlasts}) {
    for (ListNode* n = object_lists[list].next; n->owner != nullptr; n = n->next) {
      object_defer_delete(n->owner);
    }
  }
}

}  // namespace title

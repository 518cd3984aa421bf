// The harness's world step in the frame update's order: last frame's kill markers expire, the
// deletion queue empties, the live players step, then every other live object, the shots' hit
// pass, the gate crossings, the pickups, then the scene's script, then the world's frame (colour
// phase, grid and particles). Replaces the session's game update, which is not built yet.
#include "game/actors/blast.h"
#include "game/actors/bullet_hits.h"
#include "game/flow/game_flow.h"
#include "game/flow/session.h"
#include "game/objects/game_object.h"
#include "game/objects/gate_crossing.h"
#include "game/objects/kill_marker.h"
#include "game/objects/object_lists.h"
#include "game/objects/object_update.h"
#include "game/objects/pickup.h"
#include "render/device/render_tunables.h"
#include "tests/harness/harness_scenes.h"
#include "tests/harness/world_effects_scene.h"
#include "world/world_frame.h"

namespace title {

namespace {

// Steps every member of the list that carries none of `skip`. An object made during the walk is
// appended at the tail and steps this frame; a removed one stays listed, flagged dead, until the
// queue empties next frame.
void StepMembers(ObjectList& list, uint32_t skip) {
  for (ListNode* n = list.next; n->owner != nullptr; n = n->next) {
    if ((n->owner->flags & skip) == 0) object_update(*n->owner);
  }
}

}  // namespace

void game_frame_update() {
  // The harness shows the world alone: the front end's intro would draw over the scene. Set once,
  // so a later set_var can still show it.
  static bool front_end_hidden = false;
  if (!front_end_hidden) {
    show_front_end.value = 0;
    front_end_hidden = true;
  }
  harness::scenes_register();
  harness::world_scene_register();
  kill_markers_expire();
  objects_delete_deferred();
  blast_kills_this_frame = 0;
  StepMembers(object_lists[kListPlayers], kFlagDead);
  StepMembers(object_lists[kListAllObjects], kFlagDead | kFlagPlayer);
  bullets_update_all();
  gate_posts_update();
  pickups_update();
  harness::scene_step();
  harness::world_scene_step();
  // The world's share of the frame: colours, grid forces, particles, grid rows.
  if (session_input_blocked() == 0) world_frame_run();
}

}  // namespace title

// `scene_objects_one`: a shielded ship among a Darter pair, two FuseTargets, two WallBouncers,
// two ProximityShells and three PowerUps (a bomb, a life, an effect), as the spawn factory and the
// versus drops make them. The script lights the first FuseTarget's fuse at frame 90 (its inner
// outline then shrinks until it burns out) and kills one Darter at frame 150, which takes its
// partner with it. And `scene_edge_markers`: armed at start, it lights forty arena edge markers
// once a mode-4 game runs (`harness_mode_4` and a claim), so the look check sees them drawn.
#include "foundation/global_families.h"
#include "objects/player/player.h"
#include "objects/power_ups/power_up_hooks.h"
#include "objects/game_state.h"
#include "flow/session.h"
#include "objects/sides.h"
#include "objects/arena_edge_markers.h"
#include "objects/enemies/darter.h"
#include "objects/enemies/fuse_target.h"
#include "objects/power_ups/power_up.h"
#include "objects/enemies/proximity_shell.h"
#include "objects/enemies/wall_bouncer.h"
#include "tests/harness/harness_scenes.h"

namespace harness {

namespace {

using title::Point2;

bool running = false;
int32_t scene_frame = 0;
title::GameObject* fuse = nullptr;
title::GameObject* darter = nullptr;
bool edge_markers_armed = false;

constexpr int32_t kLightFuseFrame = 90;
constexpr int32_t kKillDarterFrame = 150;
// Like the other ship scenes' first ship: shielded through its first seconds.
constexpr float kFirstShipShieldItem = 8.0f;
constexpr int32_t kEdgeMarkersLit = 40;

// True while the object is one of the live objects (a freed one's memory may be reused).
bool Live(const title::GameObject* o) {
  const title::ObjectList& all = title::object_lists[title::kListAllObjects];
  for (const title::ListNode* n = all.next; n->owner != nullptr; n = n->next) {
    if (n->owner == o) return !o->dead();
  }
  return false;
}

void SpawnObjectsOne() {
  darter = title::darter_construct(Point2{-300.0f, -150.0f});
  title::darter_construct(Point2{-260.0f, -130.0f});
  fuse = title::fuse_target_construct(Point2{-150.0f, 200.0f});
  title::fuse_target_construct(Point2{-90.0f, 230.0f});
  title::wall_bouncer_construct(Point2{250.0f, -200.0f});
  title::wall_bouncer_construct(Point2{300.0f, 150.0f});
  title::proximity_shell_construct(Point2{120.0f, 60.0f});
  title::proximity_shell_construct(Point2{330.0f, -40.0f});
  title::power_up_construct(Point2{-60.0f, -220.0f}, title::kPowerUpBomb);
  title::power_up_construct(Point2{40.0f, -240.0f}, title::kPowerUpLife);
  title::power_up_construct(Point2{140.0f, -210.0f}, title::kPowerUpEffect);
}

void SceneObjectsOne(int32_t argument) {
  (void)argument;
  ResetForOneShip();
  if (title::Player* ship = SpawnShip()) ship->shield_item_time = kFirstShipShieldItem;
  SpawnObjectsOne();
  running = true;
  scene_frame = 0;
}

void SceneEdgeMarkers(int32_t argument) {
  (void)argument;
  edge_markers_armed = true;
}

// All of the top edge, then the left edge from its top, as a player sliding along them would.
void LightEdgeMarkers() {
  for (int32_t i = 0; i < kEdgeMarkersLit; ++i) {
    if (i < title::kEdgeMarkerColumns) {
      title::edge_markers_top[i] = 1;
    } else {
      title::edge_markers_left[i - title::kEdgeMarkerColumns] = 1;
    }
  }
  title::edge_marker_count = kEdgeMarkersLit;
}

title::CommandEntry scene_objects_one;
title::CommandEntry scene_edge_markers;

}  // namespace

void objects_one_scenes_register() {
  title::global_command_entry(scene_objects_one, "scene_objects_one", SceneObjectsOne, 0);
  title::global_command_entry(scene_edge_markers, "scene_edge_markers", SceneEdgeMarkers, 0);
}

void objects_one_scene_step() {
  if (edge_markers_armed && title::game_state.game_mode == title::kGameModeEdges && title::session_is_in_game() != 0) {
    edge_markers_armed = false;
    LightEdgeMarkers();
  }
  if (!running) return;
  ++scene_frame;
  CheckPositionsFinite("scene_objects_one");
  RespawnShipWhenDue();
  title::GameObject* ship = title::game_state.slots[0].player;
  if (scene_frame == kLightFuseFrame && Live(fuse)) {
    static_cast<title::Entity*>(fuse)->hit(title::KillInfo{ship, ship, title::kCauseProjectile});
  }
  if (scene_frame == kKillDarterFrame && Live(darter)) {
    static_cast<title::Entity*>(darter)->kill(
        title::KillInfo{ship, ship, title::kCauseProjectile});
  }
}

}  // namespace harness

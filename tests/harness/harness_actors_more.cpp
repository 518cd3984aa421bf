// The shielded-enemies scene: a real ship on slot 0 (pad 0) among two Chargers, two Inflaters,
// two ArcGuards, two KnockbackBlobs and a SpiralOrbiter (a second one joins later), placed as the
// spawn factory makes them (appearing). The script fires a few shots of its own so the look check sees an Inflater
// grow from shots into its back and die from one into its front, and a Charger flash from shots
// it deflects. A dead ship comes back after the respawn delay, the set comes back when every
// enemy is gone, and every frame it checks that no position went non-finite.
#include <cmath>

#include "foundation/global_families.h"
#include "objects/enemies/arc_guard.h"
#include "objects/player/bullet.h"
#include "objects/enemies/charger.h"
#include "objects/enemies/inflater.h"
#include "objects/enemies/knockback_blob.h"
#include "objects/player/player.h"
#include "objects/enemies/spiral_orbiter.h"
#include "objects/type_ids.h"
#include "objects/sides.h"
#include "objects/object_lists.h"
#include "tests/harness/harness_scenes.h"

namespace harness {

namespace {

using title::Point2;

bool running = false;
int32_t scene_frame = 0;

// Like the other ship scenes' first ship: shielded through its first seconds.
constexpr float kFirstShipShieldItem = 8.0f;
// The script's shots: from this far off their target (near, so a shot never starts beyond a
// wall), at a player shot's speed.
constexpr float kShotDistance = 50.0f;
constexpr float kShotSpeed = 800.0f;
// Shots into the Inflater's back (it grows) from this frame, one every kShotInterval frames,
// kGrowShots of them; then shots into its facing, which kill it (a few, as another enemy may
// pass in between and take one).
constexpr int32_t kFirstGrowShot = 150;
constexpr int32_t kShotInterval = 12;
constexpr int32_t kGrowShots = 8;
constexpr int32_t kFirstKillShot = kFirstGrowShot + kGrowShots * kShotInterval + 60;
constexpr int32_t kKillShots = 3;
// Shots into a Charger's face: it flashes and is knocked aside.
constexpr int32_t kFirstDeflectShot = 160;
constexpr int32_t kDeflectShots = 4;
// Orbiters of one age share one spiral: the second joins later, on a spiral of its own.
constexpr int32_t kSecondOrbiterFrame = 120;
const Point2 kSecondOrbiterAt{300.0f, 0.0f};

// The first live entity of the type, or null.
title::Entity* FirstOf(title::ObjectType type_id) {
  const title::ObjectList& entities = title::object_lists[title::kListEntities];
  for (const title::ListNode* n = entities.next; n->owner != nullptr; n = n->next) {
    if (n->owner->type_id == type_id && !n->owner->dead()) {
      return static_cast<title::Entity*>(n->owner);
    }
  }
  return nullptr;
}

// A player shot at `target` arriving from the direction `from_angle` (radians) of it.
void ShootAt(const title::Entity& target, float from_angle) {
  const double a = from_angle;
  const Point2 start{target.position.x + static_cast<float>(std::cos(a)) * kShotDistance,
                     target.position.y + static_cast<float>(std::sin(a)) * kShotDistance};
  const float heading = from_angle + 3.14159265f;
  if (title::Bullet* b = title::bullet_spawn(start, {0.0f, 0.0f}, title::kBulletSide, 1, heading,
                                             kShotSpeed)) {
    b->target = title::game_state.slots[0].player;
  }
}

void SceneActorsMore(int32_t argument) {
  (void)argument;
  ResetForOneShip();
  if (title::Player* ship = SpawnShip()) ship->shield_item_time = kFirstShipShieldItem;
  actors_more_spawn();
  running = true;
  scene_frame = 0;
}

title::CommandEntry scene_actors_more;

}  // namespace

void actors_more_spawn() {
  const Point2 chargers[2] = {{-380.0f, -220.0f}, {380.0f, 220.0f}};
  for (const Point2& p : chargers) title::charger_construct(p);
  const Point2 inflaters[2] = {{-200.0f, 120.0f}, {220.0f, -120.0f}};
  for (const Point2& p : inflaters) title::inflater_construct(p);
  const Point2 guards[2] = {{-380.0f, 220.0f}, {380.0f, -220.0f}};
  for (const Point2& p : guards) title::arc_guard_construct(p);
  const Point2 blobs[2] = {{0.0f, -250.0f}, {0.0f, 250.0f}};
  for (const Point2& p : blobs) title::knockback_blob_construct(p);
  title::spiral_orbiter_construct(Point2{-300.0f, 0.0f});
}

void actors_more_scene_register() {
  title::global_command_entry(scene_actors_more, "scene_actors_more", SceneActorsMore, 0);
}

void actors_more_scene_step() {
  if (!running) return;
  ++scene_frame;
  CheckPositionsFinite("scene_actors_more");
  RespawnShipWhenDue();
  if (scene_frame == kSecondOrbiterFrame) title::spiral_orbiter_construct(kSecondOrbiterAt);
  const int32_t grow = scene_frame - kFirstGrowShot;
  if (grow >= 0 && grow % kShotInterval == 0 && grow / kShotInterval < kGrowShots) {
    if (title::Entity* inflater = FirstOf(title::kTypeInflater)) {
      ShootAt(*inflater, inflater->angle + 3.14159265f);
    }
  }
  const int32_t kill = scene_frame - kFirstKillShot;
  if (kill >= 0 && kill % (2 * kShotInterval) == 0 && kill / (2 * kShotInterval) < kKillShots) {
    if (title::Entity* inflater = FirstOf(title::kTypeInflater)) ShootAt(*inflater, inflater->angle);
  }
  const int32_t deflect = scene_frame - kFirstDeflectShot;
  if (deflect >= 0 && deflect % kShotInterval == 0 && deflect / kShotInterval < kDeflectShots) {
    if (title::Entity* charger = FirstOf(title::kTypeCharger)) ShootAt(*charger, charger->angle);
  }
  if (!AnyEnemyAlive()) actors_more_spawn();
}

}  // namespace harness

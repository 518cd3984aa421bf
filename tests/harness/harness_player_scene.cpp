// The first-enemies scene: a real ship on slot 0, steered and fired by pad 0 (the keyboard, or a
// replayed timeline), among four WobbleChasers, two Wanderers and two Shooters. A dead ship comes
// back at its slot's spawn point after the respawn delay; when every enemy is gone the set comes
// back, so a long replay keeps playing; every frame it checks that no position went non-finite.
#include <cmath>
#include <cstdio>

#include "foundation/global_families.h"
#include "objects/player/player.h"
#include "objects/enemies/shooter.h"
#include "objects/enemies/wanderer.h"
#include "objects/enemies/wobble_chaser.h"
#include "objects/game_state.h"
#include "objects/sides.h"
#include "objects/object_lists.h"
#include "objects/world_alloc.h"
#include "foundation/frame_clock.h"
#include "tests/harness/harness_scenes.h"

namespace harness {

namespace {

using title::Point2;

bool running = false;

// The scene's first ship carries the shield power-up, so the look check sees it fly, fire and
// bomb through its first seven seconds; later ships come with the spawn shield only.
constexpr float kFirstShipShieldItem = 8.0f;

}  // namespace

title::Player* SpawnShip() {
  title::PlayerSlot& slot = title::game_state.slots[0];
  return title::player_spawn(slot.rest_position, slot.controller_a, slot.controller_b, 0,
                             0, slot.player_tag, slot.player_number);
}

bool AnyEnemyAlive() {
  const title::ObjectList& entities = title::object_lists[title::kListEntities];
  for (const title::ListNode* n = entities.next; n->owner != nullptr; n = n->next) {
    if (!n->owner->dead() && (n->owner->flags & title::kFlagPlayer) == 0) return true;
  }
  return false;
}

namespace {

void SpawnEnemies() {
  // The WobbleChasers fly out from the corners toward the middle, appearing as the spawn
  // factory makes them.
  const Point2 corners[4] = {{-380.0f, -230.0f}, {380.0f, -230.0f}, {-380.0f, 230.0f},
                             {380.0f, 230.0f}};
  for (const Point2& c : corners) {
    const float a = static_cast<float>(std::atan2(-c.y, -c.x));
    auto* w = title::world_alloc<title::WobbleChaser>(c, a, title::wobble_chaser_spawn_speed);
    if (w != nullptr) w->flags |= title::kFlagAppearing;
  }
  title::world_alloc<title::Wanderer>(Point2{-200.0f, 0.0f}, 1.5707964f);
  title::world_alloc<title::Wanderer>(Point2{200.0f, 0.0f}, 0.0f);
  title::world_alloc<title::Shooter>(Point2{0.0f, -250.0f});
  title::world_alloc<title::Shooter>(Point2{0.0f, 250.0f});
}

void SceneFirstEnemies(int32_t argument) {
  (void)argument;
  ResetForOneShip();
  if (title::Player* ship = SpawnShip()) ship->shield_item_time = kFirstShipShieldItem;
  SpawnEnemies();
  running = true;
}

title::CommandEntry scene_first_enemies;

}  // namespace

void ResetForOneShip() {
  title::objects_delete_all();
  single_side_reset(3, 3);
}

void player_scenes_register() {
  title::global_command_entry(scene_first_enemies, "scene_first_enemies", SceneFirstEnemies, 0);
}

void CheckPositionsFinite(const char* scene) {
  static bool reported = false;
  if (reported) return;
  const title::ObjectList& all = title::object_lists[title::kListAllObjects];
  for (const title::ListNode* n = all.next; n->owner != nullptr; n = n->next) {
    const title::GameObject& o = *n->owner;
    if (!std::isfinite(o.position.x) || !std::isfinite(o.position.y)) {
      std::fprintf(stderr, "%s: non-finite position of type %d\n", scene,
                   title::object_type_number(o.type_id));
      reported = true;
      return;
    }
  }
}

void RespawnShipWhenDue() {
  title::PlayerSlot& slot = title::game_state.slots[0];
  if (slot.player == nullptr || slot.player->dead()) {
    slot.respawn_wait -= title::frame_time;
    if (slot.player == nullptr && slot.respawn_wait <= 0.0f) SpawnShip();
  }
}

void player_scene_step() {
  if (!running) return;
  CheckPositionsFinite("scene_first_enemies");
  RespawnShipWhenDue();
  if (!AnyEnemyAlive()) SpawnEnemies();
}

}  // namespace harness

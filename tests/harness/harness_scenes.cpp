#include "frontend/game_flow_pages.h"
#include "tests/harness/harness_scenes.h"

#include <cmath>

#include "foundation/global_families.h"
#include "frontend/pages/ingame_page.h"
#include "objects/type_ids.h"
#include "objects/enemies/chaser.h"
#include "objects/sides.h"
#include "objects/entity.h"
#include "objects/player_base.h"
#include "objects/world_alloc.h"
#include "render/device/render_tunables.h"
#include "foundation/frame_clock.h"

namespace harness {

namespace {

using title::Point2;

// A stand-in player: an invincible Entity in the player list that circles the arena's centre.
class CirclingPlayer : public title::PlayerBase {
 public:
  CirclingPlayer() : PlayerBase(Point2{kOrbit, 0.0f}, "Player") { radius = 12.0f; }

  void update() override {
    phase_ += title::frame_time * kTurnRate;
    position = Point2{kOrbit * std::cos(phase_), kOrbit * std::sin(phase_)};
    angle = phase_ + 1.5707964f;
  }
  void harmful_touch(title::GameObject* object) override { (void)object; }

 private:
  static constexpr float kOrbit = 150.0f;
  static constexpr float kTurnRate = 0.8f;  // radians per second
  float phase_ = 0.0f;
};

enum class Scene { kNone, kChasers };

Scene scene = Scene::kNone;
int32_t scene_frame = 0;
CirclingPlayer* player = nullptr;

// Chasers die from this frame on, one every kKillInterval frames, the farthest from the player
// first, so their pickups have a way to home in.
constexpr int32_t kFirstKillFrame = 180;
constexpr int32_t kKillInterval = 15;

void KillFarthestChaser() {
  title::Entity* farthest = nullptr;
  float best = 0.0f;
  const title::ObjectList& entities = title::object_lists[title::kListEntities];
  for (const title::ListNode* n = entities.next; n->owner != nullptr; n = n->next) {
    title::GameObject* o = n->owner;
    if (o->dead() || o->type_id != title::kTypeChaser) continue;
    const float dx = o->position.x - player->position.x;
    const float dy = o->position.y - player->position.y;
    const float d = dx * dx + dy * dy;
    if (farthest == nullptr || d > best) {
      farthest = static_cast<title::Entity*>(o);
      best = d;
    }
  }
  if (farthest != nullptr) farthest->kill(title::KillInfo{player, player, title::kCauseProjectile});
}

// Twenty Chasers in two rows along the arena's long sides, appearing, and the circling player.
void SceneChasers(int32_t argument) {
  (void)argument;
  title::objects_delete_all();
  player = title::world_alloc<CirclingPlayer>();
  single_side_reset(3, 3);
  title::game_state.slots[0].player = player;
  constexpr int32_t kPerRow = 10;
  for (int32_t row = 0; row < 2; ++row) {
    for (int32_t i = 0; i < kPerRow; ++i) {
      const float x = -405.0f + 90.0f * static_cast<float>(i);
      const float y = row == 0 ? -250.0f : 250.0f;
      title::world_alloc<title::Chaser>(Point2{x, y});
    }
  }
  scene = Scene::kChasers;
  scene_frame = 0;
}

title::CommandEntry scene_chasers;

// The in-game scoreboard over whatever scene runs, as a game shows it: the front end shown again
// with the in-game page open.
void SceneScoreboard(int32_t /*argument*/) {
  title::show_front_end.value = 1;
  title::menu_open_ingame_page();
}
title::CommandEntry scene_scoreboard;

}  // namespace

void single_side_reset(int lives, int bombs) {
  for (title::PlayerSlot& s : title::game_state.slots) s = title::PlayerSlot{};
  for (title::SideRecord& s : title::game_state.sides) s = title::SideRecord{};
  title::game_state.slot_count = 1;
  title::game_state.side_count = 1;
  title::game_state.slots[0].in_play = 1;
  title::SideRecord& side = title::game_state.sides[0];
  side.member_count = 1;
  side.lives = lives;
  side.bombs = bombs;
  side.multiplier = 1;
  side.next_milestone = 10;
  side.next_life_score = 100000;
  side.next_bomb_score = 100000;
}

void scenes_register() {
  static bool registered = false;
  if (registered) return;
  registered = true;
  title::global_command_entry(scene_chasers, "scene_chasers", SceneChasers, 0);
  title::global_command_entry(scene_scoreboard, "scene_scoreboard", SceneScoreboard, 0);
  player_scenes_register();
  wave_scenes_register();
  attractor_chain_scene_register();
  score_scenes_register();
  actors_more_scene_register();
  objects_two_scene_register();
  objects_one_scenes_register();
  enemy_row_scene_register();
}

void scene_step() {
  player_scene_step();
  wave_scene_step();
  attractor_chain_scene_step();
  actors_more_scene_step();
  objects_two_scene_step();
  objects_one_scene_step();
  if (scene != Scene::kChasers || player == nullptr) return;
  ++scene_frame;
  if (scene_frame >= kFirstKillFrame && (scene_frame - kFirstKillFrame) % kKillInterval == 0) {
    KillFarthestChaser();
  }
}

}  // namespace harness

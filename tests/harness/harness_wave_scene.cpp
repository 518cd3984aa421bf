// The wave enemies' scenes. `scene_wave_enemies`: a real ship on pad 0 among every kind the timed
// mode's waves bring, each kind placed by its own spawn helper; the script wakes the Attractor
// with a hit at frame 200 (so it pulls, bends shots and dents the grid) and at frame 470 swings
// the gate onto the ship, which crosses it. `scene_attractor_chain`: a row of one-unit Attractors
// close enough that each one's Blast reaches the next, and a woken one pulling a swarm of Chasers;
// at frame 120 a hit on the first sets the chain off.
#include <cmath>

#include "foundation/global_families.h"
#include "game/actors/player.h"
#include "game/flow/sides.h"
#include "game/objects/attractor.h"
#include "game/objects/chaser.h"
#include "game/objects/gate_post.h"
#include "game/objects/tumbler.h"
#include "game/objects/world_alloc.h"
#include "tests/harness/harness_scenes.h"

namespace harness {

namespace {

using title::Point2;

enum class WaveScene { kNone, kWaveEnemies, kAttractorChain };
WaveScene running = WaveScene::kNone;
int32_t frame = 0;
title::Attractor* woken = nullptr;
title::GatePost* gate = nullptr;
title::Attractor* chain_head = nullptr;

constexpr int32_t kWakeFrame = 200;
constexpr int32_t kGateSwingFrame = 470;
constexpr int32_t kChainFrame = 120;

// The Attractor, a gate pair and two Tumblers, in the half of the arena the replayed ship keeps
// out of until the gate is swung onto it (its shield would break the gate on contact).
void SpawnMassAndGates() {
  woken = title::world_alloc<title::Attractor>(Point2{-220.0f, 130.0f});
  gate = title::gate_post_pair_create(Point2{200.0f, 220.0f});
  title::world_alloc<title::Tumbler>(Point2{-320.0f, -200.0f});
  title::world_alloc<title::Tumbler>(Point2{-340.0f, 240.0f});
}

void SceneWaveEnemies(int32_t argument) {
  (void)argument;
  scene_reset_with_ship();
  SpawnMassAndGates();
  running = WaveScene::kWaveEnemies;
  frame = 0;
}

void SceneAttractorChain(int32_t argument) {
  (void)argument;
  scene_reset_with_ship();
  woken = nullptr;
  gate = nullptr;
  constexpr int32_t kChain = 12;
  for (int32_t i = 0; i < kChain; ++i) {
    auto* a = title::world_alloc<title::Attractor>(
        Point2{-330.0f + 45.0f * static_cast<float>(i), -180.0f});
    if (a == nullptr) continue;
    a->mass = 1;
    if (i == 0) chain_head = a;
  }
  auto* pulling = title::world_alloc<title::Attractor>(Point2{0.0f, 120.0f});
  if (pulling != nullptr) title::attractor_make_attract(*pulling);
  for (int32_t i = 0; i < 16; ++i) {
    const float a = static_cast<float>(i) * 0.3927f;
    const float x = 220.0f * static_cast<float>(std::cos(a));
    const float y = 120.0f + 150.0f * static_cast<float>(std::sin(a));
    title::world_alloc<title::Chaser>(Point2{x, y});
  }
  running = WaveScene::kAttractorChain;
  frame = 0;
}

title::CommandEntry scene_wave_enemies;
title::CommandEntry scene_attractor_chain;

bool Alive(const title::GameObject* o) { return o != nullptr && !o->dead(); }

// Swings the gate so its beam lies across the ship, which then stands in the band.
void SwingGateOntoShip() {
  const title::GameObject* ship = title::player_slots[0].player;
  if (!Alive(gate) || gate->partner == nullptr || !Alive(ship)) return;
  const float half = 0.5f * title::gate_post_tether_length.value;
  gate->position = {ship->position.x - half, ship->position.y};
  gate->partner->position = {ship->position.x + half, ship->position.y};
}

}  // namespace

void wave_scenes_register() {
  title::global_command_entry(scene_wave_enemies, "scene_wave_enemies", SceneWaveEnemies, 0);
  title::global_command_entry(scene_attractor_chain, "scene_attractor_chain",
                              SceneAttractorChain, 0);
}

void wave_scene_step() {
  if (running == WaveScene::kNone) return;
  ++frame;
  scene_check_positions_finite(running == WaveScene::kWaveEnemies ? "scene_wave_enemies"
                                                                  : "scene_attractor_chain");
  scene_keep_ship();
  title::GameObject* ship = title::player_slots[0].player;
  if (running == WaveScene::kWaveEnemies) {
    if (frame == kWakeFrame && Alive(woken)) {
      woken->hit(title::KillInfo{ship, ship, title::kCauseProjectile});
    }
    if (frame == kGateSwingFrame) SwingGateOntoShip();
  } else if (frame == kChainFrame && Alive(chain_head)) {
    chain_head->hit(title::KillInfo{ship, ship, title::kCauseProjectile});
  }
}

}  // namespace harness

// The Attractor, the gate and the Tumblers in the harness. Their share of the wave-enemies scene:
// placed in the half of the arena the replayed ship keeps out of (its shield would break the gate
// on contact); the script wakes the Attractor with a hit at frame 200, so it pulls, bends shots and
// dents the grid, and at frame 470 swings the gate onto the ship, which crosses it. And
// `scene_attractor_chain`: a row of one-unit Attractors close enough that each one's Blast reaches
// the next, beside an attract-screen Attractor pulling a ring of Chasers; at frame 120 a hit on
// the first sets the chain off.
#include <cmath>

#include "foundation/global_families.h"
#include "objects/player/player.h"
#include "objects/sides.h"
#include "objects/enemies/attractor.h"
#include "objects/enemies/chaser.h"
#include "objects/enemies/gate_post.h"
#include "objects/enemies/tumbler.h"
#include "objects/world_alloc.h"
#include "tests/harness/harness_scenes.h"
#include "tests/harness/harness_wave_scene.h"

namespace harness {

namespace {

using title::Point2;

title::Attractor* woken = nullptr;
title::GatePost* gate = nullptr;
constexpr int32_t kWakeFrame = 200;
constexpr int32_t kGateSwingFrame = 470;

bool chain_running = false;
int32_t chain_frame = 0;
title::Attractor* chain_head = nullptr;
constexpr int32_t kChainFrame = 120;
constexpr int32_t kChainLength = 12;
constexpr int32_t kChainChasers = 16;
// Like the other ship scenes' first ship: shielded through its first seconds.
constexpr float kFirstShipShieldItem = 8.0f;

// True while the object is one of the live entities (a freed one's memory may be reused).
bool LiveEntity(const title::GameObject* o) {
  const title::ObjectList& entities = title::object_lists[title::kListEntities];
  for (const title::ListNode* n = entities.next; n->owner != nullptr; n = n->next) {
    if (n->owner == o) return !o->dead();
  }
  return false;
}

// Swings the gate so its beam lies across the ship, which then stands in the band.
void SwingGateOntoShip() {
  const title::GameObject* ship = title::game_state.slots[0].player;
  if (!LiveEntity(gate) || gate->partner == nullptr || !LiveEntity(ship)) return;
  const float half = 0.5f * title::gate_post_tether_length.value;
  gate->position = {ship->position.x - half, ship->position.y};
  gate->partner->position = {ship->position.x + half, ship->position.y};
}

void SceneAttractorChain(int32_t argument) {
  (void)argument;
  ResetForOneShip();
  if (title::Player* ship = SpawnShip()) ship->shield_item_time = kFirstShipShieldItem;
  chain_head = nullptr;
  for (int32_t i = 0; i < kChainLength; ++i) {
    auto* a = title::world_alloc<title::Attractor>(
        Point2{-330.0f + 45.0f * static_cast<float>(i), -180.0f});
    if (a == nullptr) continue;
    a->mass = 1;
    if (chain_head == nullptr) chain_head = a;
  }
  if (auto* pulling = title::world_alloc<title::Attractor>(Point2{0.0f, 120.0f})) {
    title::attractor_make_attract(*pulling);
  }
  for (int32_t i = 0; i < kChainChasers; ++i) {
    const float a = static_cast<float>(i) * 6.2831853f / static_cast<float>(kChainChasers);
    const float x = 220.0f * static_cast<float>(std::cos(a));
    const float y = 120.0f + 150.0f * static_cast<float>(std::sin(a));
    title::world_alloc<title::Chaser>(Point2{x, y});
  }
  chain_running = true;
  chain_frame = 0;
}

title::CommandEntry scene_attractor_chain;

}  // namespace

void wave_spawn_mass_and_gates() {
  woken = title::world_alloc<title::Attractor>(Point2{200.0f, 200.0f});
  gate = title::gate_post_pair_create(Point2{-60.0f, 230.0f});
  title::world_alloc<title::Tumbler>(Point2{-260.0f, -160.0f});
  title::world_alloc<title::Tumbler>(Point2{320.0f, -230.0f});
}

void wave_mass_gates_step(int32_t scene_frame) {
  title::GameObject* ship = title::game_state.slots[0].player;
  if (scene_frame == kWakeFrame && LiveEntity(woken)) {
    woken->hit(title::KillInfo{ship, ship, title::kCauseProjectile});
  }
  if (scene_frame == kGateSwingFrame) SwingGateOntoShip();
}

void attractor_chain_scene_register() {
  title::global_command_entry(scene_attractor_chain, "scene_attractor_chain", SceneAttractorChain,
                              0);
}

void attractor_chain_scene_step() {
  if (!chain_running) return;
  ++chain_frame;
  CheckPositionsFinite("scene_attractor_chain");
  RespawnShipWhenDue();
  if (chain_frame == kChainFrame && LiveEntity(chain_head)) {
    title::GameObject* ship = title::game_state.slots[0].player;
    chain_head->hit(title::KillInfo{ship, ship, title::kCauseProjectile});
  }
}

}  // namespace harness

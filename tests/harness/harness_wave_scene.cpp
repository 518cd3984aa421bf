// The wave-enemies scene: a real ship on slot 0, steered and fired by pad 0 (the keyboard, or a
// replayed timeline), among the enemies of the timed mode's waves, placed by each group's spawn
// helper. At a fixed frame the script shoots the TailLeader, so its tail is seen dying; a dead
// ship comes back after the respawn delay, and when every enemy is gone the set comes back, so a
// long replay keeps playing. Every frame it checks that no position went non-finite.
#include "foundation/global_families.h"
#include "objects/player/player.h"
#include "objects/enemies/tail_leader.h"
#include "objects/sides.h"
#include "objects/kill_info.h"
#include "tests/harness/harness_scenes.h"
#include "tests/harness/harness_wave_scene.h"

namespace harness {

namespace {

bool running = false;
int32_t scene_frame = 0;

// The frame on which the script shoots the TailLeader: its 23 segments then die one by one over
// the following seconds.
constexpr int32_t kTailKillFrame = 420;
// The ship's first volleys often kill the head before its tail has spread: by this frame a lost
// head is replaced in the far corner, so the look check sees a spread tail and then its death.
constexpr int32_t kTailReplaceFrame = 150;
// Like the first-enemies scene's first ship: shielded through its first seconds.
constexpr float kFirstShipShieldItem = 8.0f;

void SpawnWave() {
  wave_spawn_chasers();
  wave_spawn_mass_and_gates();
}

void SceneWaveEnemies(int32_t argument) {
  (void)argument;
  ResetForOneShip();
  if (title::Player* ship = SpawnShip()) ship->shield_item_time = kFirstShipShieldItem;
  SpawnWave();
  running = true;
  scene_frame = 0;
}

title::CommandEntry scene_wave_enemies;

}  // namespace

void wave_scenes_register() {
  title::global_command_entry(scene_wave_enemies, "scene_wave_enemies", SceneWaveEnemies, 0);
}

void wave_scene_step() {
  if (!running) return;
  ++scene_frame;
  CheckPositionsFinite("scene_wave_enemies");
  RespawnShipWhenDue();
  wave_mass_gates_step(scene_frame);
  if (scene_frame == kTailReplaceFrame && wave_tail_leader() == nullptr) wave_replace_tail_leader();
  if (scene_frame == kTailKillFrame) {
    if (title::TailLeader* head = wave_tail_leader()) {
      title::GameObject* ship = title::game_state.slots[0].player;
      head->kill(title::KillInfo{ship != nullptr ? ship : head, ship, title::kCauseProjectile});
    }
  }
  if (!AnyEnemyAlive()) SpawnWave();
}

}  // namespace harness

// The game flow's globals in the title's construction sequence: the input-blocking switches and
// the progress cap, the game state, the switches of the view and the attract screen, the wave
// script's tunables, records and state, the spawning switches and the debug command entries.
#pragma once

#include <cstdint>

#include "foundation/global_construction.h"
#include "foundation/named_var.h"

namespace title {

// `input_block_switch`, `free_look_play_switch`, `progress_max`: session.h.
extern TunableFlag view_follow;          // the in-game view update runs (default set)
extern TunableFlag attract_attractors;   // the attract screen adds Attractors
extern TunableFlag attract_screen;       // the attract screen runs
extern TunableFloat flow_spare_a;        // no reader
extern TunableFloat flow_spare_b;        // no reader
extern TunableFlag view_debug_draw;      // the view's tracking boxes drawn as glow lines
extern TunableFlag view_shake_enabled;   // the shake offset is computed
extern TunableInt script_override;       // -1, or the script key every stage loads
extern TunableInt start_stage;           // the stage a scripted game starts at
extern TunableFloat slide_stiffness;
extern TunableFloat slide_damping;
extern TunableFloat sway_stiffness;
extern TunableFloat sway_damping;
extern TunableFlag attractor_spawn_block;  // unforced Attractor spawns make nothing
extern TunableFlag spawning_disabled;      // no director and no wave script runs
extern NamedVarRefInt test_spawn_code;     // the spawn code of the test actions (19)
extern TunableInt test_spawn_count;        // how many a test action makes (1, 1..250)
inline constexpr int32_t kTestSpawnCountMin = 1;
inline constexpr int32_t kTestSpawnCountMax = 250;

// The stage records of the scripted mode: scripted_mode.h.

// The game generator's seed before the wave script's state is first reset: a fixed seed, so two
// start-ups draw the same numbers there (main seeds the generator again from the clock).
inline constexpr uint32_t kConstructionSeed = 5489;

// Construction indexes 8 to 11 and 30 to 63.
InitializerBlock game_flow_initializers();

}  // namespace title

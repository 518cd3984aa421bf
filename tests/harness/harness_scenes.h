// The harness's scenes: named commands (`run_command`) that clear the arena and set up objects,
// and the per-frame script of the scene that runs.
#pragma once

namespace title {
class Player;
}  // namespace title

namespace harness {

// Registers the scene commands with the named-variable registry (once; later calls do nothing).
void scenes_register();
// One frame of the running scene's script, after the objects have stepped.
void scene_step();

// One player on one side, as a single-player game starts: slot 0 in play on side 0 with the
// given lives and bombs, multiplier 1 and the first extra life and bomb at 100,000.
void single_side_reset(int lives, int bombs);

// The first-enemies scene (harness_player_scene.cpp): its command and its per-frame script.
void player_scenes_register();
void player_scene_step();

// What the ship scenes share (harness_player_scene.cpp): an empty arena with one side and a real
// ship on slot 0 (steered by pad 0, shielded for its first seconds); the ship's respawn after its
// delay; a once-only report of the first non-finite position, naming the scene.
title::Player* scene_spawn_ship();
void scene_reset_with_ship();
void scene_keep_ship();
void scene_check_positions_finite(const char* scene);

// The wave enemies' scenes (harness_wave_scene.cpp): their commands and per-frame script.
void wave_scenes_register();
void wave_scene_step();

}  // namespace harness

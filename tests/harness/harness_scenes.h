// The harness's scenes: named commands (`run_command`) that clear the arena and set up objects,
// and the per-frame script of the scene that runs.
#pragma once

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

}  // namespace harness

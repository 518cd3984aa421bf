// The harness's scenes: named commands (`run_command`) that clear the arena and set up objects,
// and the per-frame script of the scene that runs.
#pragma once

namespace harness {

// Hooks the harness into the game update (harness_front_end.cpp): its test front end, the scene
// registration and the scenes' per-frame scripts.
void front_end_install();

// Registers the scene commands with the named-variable registry (once; later calls do nothing).
void scenes_register();
// One frame of the running scene's script, after the objects have stepped.
void scene_step();

// The first-enemies scene (harness_player_scene.cpp): its command and its per-frame script.
void player_scenes_register();
void player_scene_step();

}  // namespace harness

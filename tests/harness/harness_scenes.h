// The harness's scenes: named commands (`run_command`) that clear the arena and set up objects,
// and the per-frame script of the scene that runs.
#pragma once

namespace harness {

// Registers the scene commands with the named-variable registry (once; later calls do nothing).
void scenes_register();
// One frame of the running scene's script, after the objects have stepped.
void scene_step();

}  // namespace harness

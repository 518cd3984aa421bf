// The world's look scene (`scene_world_effects`): shots streaming across the grid, kills that
// leave markers, bursts, tumbling debris and floating scores, and a blast that blows the grid out.
#pragma once

namespace harness {

// Registers the scene command (once).
void world_scene_register();
// One frame of the scene's script, after the objects have stepped.
void world_scene_step();

}  // namespace harness

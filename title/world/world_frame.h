// The world's share of one unpaused frame, and its orderly end.
#pragma once

namespace title {

// At the end of the game update, once the objects have filled `world_sources`: the colour phase,
// the grid's frame opened, the particle workers released and waited for, the grid's frame closed. Main thread,
// only while the session's input is not blocked.
void world_frame_run();
// The orderly shutdown: the particle workers released with the quit flag and joined. Runs before
// the globals, the buffers and the device go; harmless when the world never started.
void world_shutdown();

}  // namespace title

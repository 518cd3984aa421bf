// Lockstep audio, a test hook: under the virtual clock with a capture file the engine runs
// without its output thread, and the title's thread renders, once per frame, exactly the passes
// the frame's time owes (the runtime's offline stack captures each into the WAV). Two runs of one
// pad timeline then give the same samples.
#pragma once

namespace title {

// Set by audio_engine_startup when the runtime asks for lockstep.
void audio_engine_set_lockstep(bool lockstep);
// Renders the passes owed by now: for each, the engine's next frame (the streamer's reads
// finished before and after it, so no read depends on thread timing), then the stack's pass.
// Nothing outside lockstep or without an engine.
void audio_engine_lockstep_frame();

}  // namespace title

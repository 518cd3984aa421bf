// The engine's place in the title's start-up and orderly shutdown.
#pragma once

namespace title {

// Opens the audio stack (the device the audio_output flag names, else the null clock), creates
// the engine from the title's parameter block and starts it. False (logged) when the engine
// cannot be created; the title then runs silent.
bool audio_engine_startup();
// Destroys the engine (joining every audio thread), then closes the audio stack. Safe without a
// start-up. False when an audio thread did not end within the join limit: the engine and the
// stack's voices are then kept, and the caller must keep what the threads read (graphs' data).
bool audio_engine_shutdown();

}  // namespace title

// The audio cue manager as the title's main function sees it: start-up, the per-frame update and
// the orderly shutdown.
#pragma once

namespace title {

// Start-up: the audio engine and its banks; then plays cue 38, then cue 0.
void audio_init();
// Per frame: feeds the engine (reads `title_music_control` once).
void audio_update();
// Orderly shutdown: stops and joins every audio thread and closes the audio stack.
void audio_shutdown();

}  // namespace title

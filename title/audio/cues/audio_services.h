// The audio cue manager as the title's main function sees it: start-up and the per-frame update.
#pragma once

namespace title {

// Start-up: the audio engine and its banks; then plays cue 38, then cue 0.
void audio_init();
// Per frame: feeds the engine (reads `title_music_control` once).
void audio_update();

}  // namespace title

// The audio cue manager as the title's main function sees it: start-up, the per-frame update and
// the orderly shutdown.
#pragma once

#include <cstdint>

namespace title {

// Start-up: the audio engine and its banks; then plays cue 38, then cue 0.
void audio_init();
// Per frame: feeds the engine (reads `title_music_control` once).
void audio_update();
// Orderly shutdown: stops and joins every audio thread and closes the audio stack.
void audio_shutdown();

// Plays the cue on every loaded bank that defines it, fire and forget; nothing happens when there
// is no engine or no bank has the id. Main thread.
void audio_play_cue(int32_t cue_id);

// Per frame: clears the level slots not refreshed since the last frame and sets controls 3 to 7.
void audio_update_level_controls();

// Pauses (non-zero) or resumes the game's sounds; resuming plays cue 28 and sets control 16.
void audio_set_paused(int32_t paused);

}  // namespace title

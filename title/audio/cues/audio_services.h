// The audio cue manager as the title's main function sees it: start-up, the per-frame update and
// the orderly shutdown.
#pragma once

#include <cstdint>

namespace title {

// Start-up: the audio engine and its banks; then plays cue 38, then cue 0.
void audio_init();
// Per frame after the game update: the controls from the game state, then the engine's work.
void audio_update();
// Orderly shutdown: stops and joins every audio thread and closes the audio stack.
void audio_shutdown();

// Records the cue (cue_record.h), then plays it on banks A, B and 1 to 6, each that defines it,
// fire and forget; nothing sounds when there is no engine or no bank has the id. Main thread.
void audio_play_cue(int32_t cue_id);

// A game starts (1: the mode's music cue and control 16) or ends or is left (0: cue 28); the
// numbered banks' pause is re-synced first.
void audio_set_in_game(uint8_t in_game);

// Per frame: clears the level slots not refreshed since the last frame and sets controls 3 to 7.
void audio_update_level_controls();

}  // namespace title

// The audio cue manager as the title's main function sees it: start-up, the orderly shutdown and
// playing a cue. The per-frame update and the in-game switch read the game and live with the
// flow (flow/audio_controls/audio_control_update.h).
#pragma once

#include <cstdint>

#include "audio/cues/cue_ids.h"

namespace title {

// Start-up: the audio engine and its banks; then plays cue 38, then cue 0.
void audio_init();
// Orderly shutdown: stops and joins every audio thread and closes the audio stack.
void audio_shutdown();

// Records the cue (cue_record.h), then plays it on banks A, B and 1 to 6, each that defines it,
// fire and forget; nothing sounds when there is no engine or no bank has the id. Main thread.
void audio_play_cue(CueId cue_id);
// Where the next cue's sound happens across the arena (x from -500 at the left wall to 500 at the
// right): the banks whose sounds follow the `event_x` control place it there.
void audio_place_next_cue(float x);
// Both: the cue played at x.
void audio_play_cue_at(CueId cue_id, float x);

// The title's frame starts at this moment (seconds of the steady clock; 0 when frames are not
// paced). What the frame asks of the audio is placed in time from that moment plus
// kFrameStampAllowanceSeconds (or from when it is asked, if later), so a ship that fires every n
// frames is heard every n frame periods whatever the frame did before its shot. Main thread.
void audio_frame_begins(double paced_start_seconds);
// The frame's work before its cues that the placing absorbs: a cue asked for later than this into
// its frame is placed when it is asked for, as without a paced start.
inline constexpr double kFrameStampAllowanceSeconds = 0.004;

}  // namespace title

// The in-game switch: a game starting plays its mode's music cue and sets control 16 to the
// mode's value; a game ending or left plays the leave cue (28) and sets the leave value. The
// routine the game calls (`audio_set_in_game`, audio_services.h) re-syncs the banks' pause from
// the session first; this is what it does to the banks.
#pragma once

#include <cstdint>

#include "foundation/game_modes.h"

namespace title {

// Flag 0: the leave cue and value. Otherwise, for game modes 0..7, the mode's cue then its
// value; modes 8 and above change nothing.
void audio_in_game_cues(uint8_t in_game, GameMode game_mode);

}  // namespace title

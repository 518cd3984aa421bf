#include "audio/cues/in_game_switch.h"

#include "audio/cues/audio_control_levels.h"
#include "audio/cues/audio_services.h"
#include "audio/cues/cue_interface.h"

namespace title {

namespace {

struct ModeMusic {
  int32_t cue;
  float value;
};

// Modes 3 and 4 play cues 33 and 32 (in that order, not the reverse).
constexpr ModeMusic kModeMusic[8] = {
    {29, 1.0f}, {30, 2.0f}, {31, 3.0f}, {33, 4.0f}, {32, 5.0f}, {34, 6.0f}, {29, 1.0f}, {29, 1.0f},
};

}  // namespace

void audio_in_game_cues(uint8_t in_game, int32_t game_mode) {
  if (!in_game) {
    audio_play_cue(kAudioLeaveCue);
    audio_set_control(kAudioInGameControl, kAudioLeaveValue);
    return;
  }
  if (game_mode < 0 || game_mode >= 8) return;
  audio_play_cue(kModeMusic[game_mode].cue);
  audio_set_control(kAudioInGameControl, kModeMusic[game_mode].value);
}

}  // namespace title

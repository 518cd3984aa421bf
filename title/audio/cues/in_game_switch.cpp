#include "audio/cues/in_game_switch.h"

#include "audio/cues/audio_control_levels.h"
#include "audio/cues/audio_services.h"
#include "audio/cues/cue_ids.h"
#include "audio/cues/cue_interface.h"

namespace title {

namespace {

struct ModeMusic {
  int32_t cue;
  float value;
};

// Modes 6 and 7 play mode 0's music. (Mode 3's music has id 33 and mode 4's id 32.)
constexpr ModeMusic kModeMusic[8] = {
    {kCueMusicMode0, 1.0f}, {kCueMusicMode1, 2.0f}, {kCueMusicMode2, 3.0f},
    {kCueMusicMode3, 4.0f}, {kCueMusicMode4, 5.0f}, {kCueMusicMode5, 6.0f},
    {kCueMusicMode0, 1.0f}, {kCueMusicMode0, 1.0f},
};

}  // namespace

void audio_in_game_cues(uint8_t in_game, int32_t game_mode) {
  if (!in_game) {
    audio_play_cue(kCueGameLeave);
    audio_set_control(kAudioInGameControl, kAudioLeaveValue);
    return;
  }
  if (game_mode < 0 || game_mode >= 8) return;
  audio_play_cue(kModeMusic[game_mode].cue);
  audio_set_control(kAudioInGameControl, kModeMusic[game_mode].value);
}

}  // namespace title

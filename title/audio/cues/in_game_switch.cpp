#include "audio/cues/in_game_switch.h"

#include "audio/cues/audio_control_levels.h"
#include "audio/cues/audio_services.h"
#include "audio/cues/cue_ids.h"
#include "audio/cues/cue_interface.h"
#include "foundation/game_modes.h"

namespace title {

namespace {

struct ModeMusic {
  CueId cue;
  float value;
};

// The two-player modes play the timed mode's music. (Mode 3's music has id 33 and mode 4's id 32.)
constexpr ModeMusic kModeMusic[kGameModeCount] = {
    {kCueMusicMode0, 1.0f},  // kGameModeTimed
    {kCueMusicMode1, 2.0f},  // kGameModeLives
    {kCueMusicMode2, 3.0f},  // kGameModeStages
    {kCueMusicMode3, 4.0f},  // kGameModeCalmRush
    {kCueMusicMode4, 5.0f},  // kGameModeEdges
    {kCueMusicMode5, 6.0f},  // kGameModeZones
    {kCueMusicMode0, 1.0f},  // kGameModePairShared
    {kCueMusicMode0, 1.0f},  // kGameModePairSpinners
};

}  // namespace

void audio_in_game_cues(uint8_t in_game, GameMode game_mode) {
  if (!in_game) {
    audio_play_cue(kCueGameLeave);
    audio_set_control(kAudioInGameControl, kAudioLeaveValue);
    return;
  }
  if (!game_mode_known(game_mode)) return;
  const ModeMusic& music = kModeMusic[game_mode_number(game_mode)];
  audio_play_cue(music.cue);
  audio_set_control(kAudioInGameControl, music.value);
}

}  // namespace title

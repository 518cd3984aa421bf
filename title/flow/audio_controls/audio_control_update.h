// The per-frame audio step: the game's state turned into control values for the banks, in a
// fixed order every frame, then the engine's per-frame work. Also the level controls (run by the
// game's frame update) and the game's in-game switch. Main thread.
#pragma once

#include <cstdint>

namespace title {

// The control ids set from the game state.
enum AudioControlId : int32_t {
  kControlAverageSpeed = 0,
  kControlPaused = 1,
  kControlDarters = 2,
  kControlSfxVolume = 8,
  kControlMusicVolume = 9,
  kControlBestSecondStat = 10,
  kControlBestScore = 11,
  kControlActiveEnemies = 12,
  kControlGameTimeLeft = 13,
  kControlZoneDistance = 14,
  kControlScriptedValue = 15,
  kControlPlayerX = 17,
  kControlPlayerY = 18,
  kControlWaveTimeLeft = 19,
  kControlBlastHits = 20,
  kControlPowerUpActive = 21,
};

// Per frame after the game update: the controls from the game state, in their fixed order.
void audio_update();
// Per frame: clears the level slots not refreshed since the last frame and sets controls 3 to 7.
void audio_update_level_controls();
// A game starts (1: the mode's music cue and control 16) or ends or is left (0: cue 28); the
// numbered banks' pause is re-synced first.
void audio_set_in_game(uint8_t in_game);
// The numbered banks' pause brought in line with the session's input block.
void audio_banks_sync_pause();

// Seconds left of a (limit, clock) pair: both truncated toward zero (saturating), 0 when the
// clock is past the limit, else the smaller of the limit and what remains.
float audio_time_left(float limit, float clock);
// The distance from the nearest live player to the edge of the nearest live capture zone (the
// off level inside a zone, the distance ceiling without zones or players).
float audio_capture_zone_distance();

}  // namespace title

/*
 * Gathers the state of players, sides, zones, clocks and settings once a frame and hands it to the
 * audio banks as numbered control values. The helpers reduce lists and arrays to single numbers,
 * which audio_update sends before it runs the engine. The music level takes two paths, one as a
 * control and one straight to the engine for music the player chose. The level controls and the
 * in-game switch are separate entry points, and the pause sync is shared by the switch and the
 * frame update.
 */
#include "flow/audio_controls/audio_control_update.h"

#include <algorithm>
#include <cmath>

#include "audio/cues/audio_bank_record.h"
#include "audio/cues/audio_control_levels.h"
#include "audio/cues/audio_level_slots.h"
#include "audio/cues/audio_services.h"
#include "audio/cues/bank_loading.h"
#include "audio/cues/cue_interface.h"
#include "audio/cues/cue_manager_globals.h"
#include "audio/cues/in_game_switch.h"
#include "audio/cues/master_reverb.h"
#include "foundation/saturating_convert.h"
#include "objects/player/blast.h"
#include "objects/player/player.h"
#include "objects/enemy_count.h"
#include "objects/game_state.h"
#include "flow/music_control.h"
#include "flow/scripted_mode.h"
#include "flow/session.h"
#include "objects/enemies/attractor.h"
#include "objects/enemies/darter.h"
#include "objects/object_lists.h"
#include "online/settings_record.h"

namespace title {

namespace {

// Calls f for every member of the list not marked for deletion, in list order.
template <typename F>
void ForLive(ObjectList& list, F f) {
  // The next link is read after f returns, so f must not unlink or free the node it is given.
  for (ListNode* node = list.next; node->owner; node = node->next) {
    if (!node->owner->dead()) f(node->owner);
  }
}

// These defaults are what the controls receive when no live ship exists.
struct PlayerSummary {
  float average_speed = kAudioOffLevel;
  float power_up_active = kAudioOffLevel;
  float x = kAudioOffLevel;
  float y = kAudioOffLevel;
};

// Position comes from the first live ship in list order, while the speed is averaged over all of
// them and one slowing ship is enough to turn the power-up value on.
PlayerSummary SummarisePlayers() {
  PlayerSummary out;
  int32_t count = 0;
  float sum = kAudioOffLevel;
  ForLive(object_lists[kListPlayers], [&](GameObject* o) {
    // Only a ship steers; other player objects (stand-ins in scenes and benchmarks) have no throttle.
    const auto* player = dynamic_cast<const Player*>(as_player(o));
    if (!player) return;
    if (count == 0) {
      out.x = player->position.x;
      out.y = player->position.y;
    }
    ++count;
    sum += player->throttle;
    // Power-up kind 3 is the slow-down it sets on rivals.
    if (player->slow_time > kAudioOffLevel) out.power_up_active = kAudioOnLevel;
  });
  // The check avoids dividing by zero; without ships the average stays at the off level.
  if (count >= 1) out.average_speed = sum / static_cast<float>(count);
  return out;
}

struct SideBests {
  int64_t score = 0;
  int32_t second_stat = 0;
};

// The second statistic is the word the high-score table keeps with the score (the multiplier).
SideBests BestOfSides() {
  // The two maxima are independent and may come from different sides: (score 900, multiplier 3)
  // and (500, 7) give 900 and 7. Both start at 0, so negative values never show.
  SideBests best;
  for (int32_t i = 0; i < std::min(game_state.side_count, static_cast<int32_t>(kMaxSides)); ++i) {
    const auto score = static_cast<int64_t>(game_state.sides[i].score);
    if (score > best.score) best.score = score;
    const int32_t multiplier = game_state.sides[i].multiplier;
    if (multiplier > best.second_stat) best.second_stat = multiplier;
  }
  return best;
}

// Applied to the volume settings, it makes the low end finer: a setting of 0.5 becomes a level of
// 0.25.
float Squared(float v) { return v * v; }

// Music a player chooses plays at the level the title's own music has; sent on a change only
// (each send takes the audio stack's lock), and afresh to every new engine.
void SetMusicPlayerLevel(float level) {
  // Lies outside the clamped range 0 to 1, so the first call that finds an engine always sends.
  static float sent = -1.0f;
  static uint32_t sent_to = 0;  // the engine generation the level was sent to
  level = std::clamp(level, 0.0f, 1.0f);
  CueEngine* engine = audio_cue_engine();
  // Leaves before anything is remembered, so a level set while there is no engine still goes out
  // once one exists.
  if (!engine) return;
  const uint32_t generation = audio_cue_engine_generation();
  if (level == sent && generation == sent_to) return;
  sent = level;
  sent_to = generation;
  engine->set_music_level(level);
}

}  // namespace

// Limit 90.9 and clock 30.2 become 90 and 30, giving 60. A clock of -5 would leave 95, which the
// minimum holds at the limit of 90.
float audio_time_left(float limit, float clock) {
  const int64_t l = float_to_int32_saturating(limit);
  const int64_t c = float_to_int32_saturating(clock);
  const int64_t r = l - c;  // 64 bits: saturated ends cannot overflow
  return r < 0 ? 0.0f : static_cast<float>(std::min(l, r));
}

// Tries every pair of live zone and live player. The search starts at the ceiling, so a greater
// distance is never reported.
float audio_capture_zone_distance() {
  float d = kAudioDistanceCeiling;
  ForLive(object_lists[kListCaptureZones], [&](GameObject* zone) {
    ForLive(object_lists[kListPlayers], [&](GameObject* player) {
      const float dx = zone->position.x - player->position.x;
      const float dy = zone->position.y - player->position.y;
      float e = std::sqrt(dx * dx + dy * dy) - zone->radius;
      // The distance is measured to the rim: a player 30 from the centre of a zone of radius 50
      // gets -20, which is raised to the off level.
      if (e < 0.0f) e = kAudioOffLevel;
      if (e < d) d = e;
    });
  });
  return d;
}

void audio_banks_sync_pause() { audio_banks_apply_pause(session_input_blocked() ? 1 : 0); }

void audio_set_in_game(uint8_t in_game) {
  audio_banks_sync_pause();
  audio_in_game_cues(in_game, game_state.game_mode);
}

void audio_update_level_controls() { audio_level_controls_apply(attractor_mass_limit.value); }

void audio_update() {
  // During a game the volumes follow the session's owner, otherwise the current user.
  const int32_t user = session_is_in_game() ? session_get_owner() : session_get_current_user();
  const UserSettingsRecord* settings = settings_for_user(user);
  audio_banks_sync_pause();
  const bool blocked = session_input_blocked() != 0;
  audio_set_control(kControlPaused, blocked ? kAudioOnLevel : kAudioOffLevel);
  audio_set_control(kControlSfxVolume, Squared(settings->volume_a));
  audio_set_control(kControlDarters, static_cast<float>(darter_live_count));
  const float zone_distance = audio_capture_zone_distance();
  audio_reverb_update(&audio_banks().master);
  audio_set_control(kControlZoneDistance, zone_distance);
  // Music needs both a non-zero title control and the mute off. Failing either sends the off level
  // to the control and to the chosen music alike, whatever the volume setting is.
  const bool music = title_music_control.load() != 0 && !audio_music_mute.value;
  const float music_level = music ? Squared(settings->volume_b) : kAudioOffLevel;
  audio_set_control(kControlMusicVolume, music_level);
  SetMusicPlayerLevel(music_level);
  const SideBests bests = BestOfSides();
  const PlayerSummary players = SummarisePlayers();
  audio_set_control(kControlAverageSpeed, players.average_speed);
  audio_set_control(kControlPlayerX, players.x);
  audio_set_control(kControlPlayerY, players.y);
  audio_set_control(kControlScriptedValue, static_cast<float>(scripted_mode_get_value()));
  audio_set_control(kControlBestSecondStat, static_cast<float>(bests.second_stat));
  // A float holds whole numbers exactly only up to 16,777,216, so a higher score may reach the
  // control rounded.
  audio_set_control(kControlBestScore, static_cast<float>(bests.score));
  audio_set_control(kControlActiveEnemies, static_cast<float>(active_enemy_count));
  // The value moves in whole steps because both inputs are truncated first.
  audio_set_control(kControlGameTimeLeft, audio_time_left(game_state.time_limit, game_state.game_clock));
  audio_set_control(kControlWaveTimeLeft,
                    audio_time_left(game_state.stage_time_limit, game_state.stage_clock));
  audio_set_control(kControlBlastHits, static_cast<float>(blast_kills_this_frame));
  audio_set_control(kControlPowerUpActive, players.power_up_active);
  // Runs after the controls are set, so the engine works with this frame's values; without an
  // engine the step is skipped.
  if (CueEngine* engine = audio_cue_engine()) engine->update();
}

}  // namespace title

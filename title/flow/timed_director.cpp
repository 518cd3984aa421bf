// The timed mode's director: when the pacing timers run out, the kills and pickups since the last
// wave set a new level, which is spent as points on groups of enemies. Each pair of codes
// alternates within a wave; a big slot brings a TailLeader and, the next time, a triple of
// groups, so the large waves mix their kinds.
#include <cmath>
#include <cstdio>

#include "audio/cues/audio_services.h"
#include "audio/cues/cue_ids.h"
#include "foundation/random.h"
#include "objects/enemy_count.h"
#include "objects/game_log.h"
#include "objects/game_state.h"
#include "flow/scripted_mode.h"
#include "flow/session_state_log.h"
#include "flow/spawn_constants.h"
#include "flow/spawn_factory.h"
#include "flow/spawn_pacing.h"
#include "flow/spawn_placement.h"
#include "foundation/frame_clock.h"
#include "runtime/kernel/crt.h"
#include "runtime/kernel/log.h"

namespace title {

namespace {

// The codes of one wave in spawn order, for the trace (a wave of level L spends at most about L
// points, one code each; the record stops at its end).
struct WaveTrace {
  static constexpr int32_t kCapacity = 96;
  SpawnCode codes[kCapacity];
  int32_t count = 0;
  void add(SpawnCode code) {
    if (count < kCapacity) codes[count++] = code;
  }
};

// A pair of codes taken in turn, the first member first.
struct Alternation {
  SpawnCode first;
  SpawnCode second;
  bool next_second = false;
  SpawnCode take() {
    const SpawnCode code = next_second ? second : first;
    next_second = !next_second;
    return code;
  }
};

struct Wave {
  NearLeadBudget budget{0, 1};
  Alternation mid{kSpawnDodger, kSpawnSplitter};
  Alternation small{kSpawnWanderer, kSpawnChaser};
  Alternation tiny{kSpawnSpinHomer, kSpawnTumbler};
  bool big_group = false;
  WaveTrace trace;

  void group(Alternation& pair) {
    const SpawnCode code = pair.take();
    trace.add(code);
    timed_wave_spawn(budget, code);
  }
  void at_random(SpawnCode code) {
    trace.add(code);
    spawn_at_random_position(code, kSpawnClearance);
  }
};

int32_t NewLevel() {
  const SpawnPacing& p = spawn_pacing;
  const int32_t discount = zev::kernel::crt::ToInt32Saturating(
      static_cast<double>(kCollectDiscount * static_cast<float>(p.collected)));
  const int32_t target =
      saturating_add(saturating_sub(p.kill_weight, discount), kWaveBaseTarget);
  // One fused multiply-add, rounded once to single precision.
  const float capf = std::fma(static_cast<float>(p.level), kLevelGrowth, kWaveInterval);
  const int32_t cap = zev::kernel::crt::ToInt32Saturating(static_cast<double>(capf));
  if (p.level > target) return p.level;
  return target < cap ? target : cap;
}

void Specials(Wave& wave, int32_t level) {
  SpawnPacing& p = spawn_pacing;
  if (p.attractor_cooldown > 0) {
    --p.attractor_cooldown;
  } else if (level >= kAttractorLevel) {
    wave.at_random(kSpawnAttractor);
    p.attractor_cooldown = kAttractorCooldown;
  }
  if (p.gate_cooldown > 0) {
    --p.gate_cooldown;
  } else if (level >= kGateLevel) {
    wave.at_random(kSpawnGatePair);
    p.gate_cooldown = kGateCooldown;
  }
}

// A TailLeader next to the lead player while the budget and a toss allow, else at random.
void TailLeaderGroup(Wave& wave) {
  if (wave.budget.near_lead > 0 && rng_float(game_rng, 1.0f) < kNearLeadChance) {
    Placement place;
    wall_placement_near_lead(place);
    Point2 p{place.x, place.y};
    wave.trace.add(kSpawnTailLeader);
    spawn_entity_by_type(kSpawnTailLeader, p, place.heading, 0);
    --wave.budget.near_lead;
  } else {
    wave.at_random(kSpawnTailLeader);
  }
}

int32_t SpendPoints(Wave& wave, int32_t level) {
  int32_t spent = 0;
  do {
    const int32_t r = (level - spent) % kWaveSlotSpan;
    if (r >= kBigSlotMin) {
      if (wave.big_group) {
        wave.group(wave.mid);
        wave.group(wave.small);
        wave.group(wave.tiny);
      } else {
        TailLeaderGroup(wave);
      }
      wave.big_group = !wave.big_group;
      spent += kBigSlotCost;
    } else if (r >= kMidSlotMin) {
      wave.group(wave.mid);
      spent += kMidSlotCost;
    } else if (r >= kSmallSlotMin) {
      wave.group(wave.small);
      spent += kSmallSlotCost;
    } else {
      wave.group(wave.tiny);
      spent += kTinySlotCost;
    }
  } while (spent < level);
  return spent;
}

void TraceWave(int32_t level, int32_t spent, const Wave& wave) {
  if (!zev::kernel::LogEnabled(game_log_category(), zev::kernel::LogLevel::kDebug)) return;
  char codes[WaveTrace::kCapacity * 4 + 1];
  int32_t at = 0;
  codes[0] = '\0';
  for (int32_t i = 0; i < wave.trace.count; ++i) {
    at += std::snprintf(codes + at, sizeof(codes) - static_cast<size_t>(at), i == 0 ? "%d" : " %d",
                        spawn_code_number(wave.trace.codes[i]));
  }
  TITLE_LOG_DEBUG(game_log_category(),
                  "frame %u: wave level %d, spent %d, codes [%s], near lead %d",
                  session_frame_count, level, spent, codes, 1 - wave.budget.near_lead);
}

}  // namespace

void timed_director_update() {
  SpawnPacing& p = spawn_pacing;
  if (!(game_state.game_clock < game_state.time_limit)) return;
  p.resume_delay -= frame_time;
  if (p.resume_delay > kTimerRest) return;
  float t = p.wave_timer;
  if (t > kEmptyArenaWait && active_enemy_count_get() <= 1) t = kEmptyArenaWait;
  p.wave_timer = static_cast<float>(static_cast<double>(t) - static_cast<double>(frame_time));
  if (p.wave_timer > kTimerRest) return;

  const int32_t level = NewLevel();
  Wave wave;
  Specials(wave, level);
  const int32_t spent = level > 0 ? SpendPoints(wave, level) : 0;
  p.wave_timer = kWaveInterval;
  p.kill_weight = 0;
  p.collected = 0;
  // A target driven below 0 by pickups must not hold the next waves down: the level stays >= 0.
  p.level = level < 0 ? 0 : level;
  audio_play_cue(kCueWaveStart);
  TraceWave(level, spent, wave);
}

}  // namespace title

// Spawn pacing. Kills and pickups raise the tallies between waves; bombs, power-up blasts and
// deaths lower the level and restart the pause before the next wave. The tallies and every
// truncation saturate: a long game or an extreme tunable must not overflow them.
#include "flow/spawn_pacing.h"

#include <limits>

#include "objects/enemies/dodger.h"
#include "objects/enemies/spin_homer.h"
#include "objects/enemies/splitter.h"
#include "objects/enemies/tail_segment.h"
#include "objects/type_ids.h"
#include "flow/director.h"
#include "flow/game_rules.h"
#include "objects/game_state.h"
#include "flow/scripted_mode.h"
#include "flow/spawn_constants.h"
#include "flow/spawn_factory.h"
#include "objects/enemies/chaser.h"
#include "objects/game_object.h"
#include "objects/player_base.h"
#include "objects/enemies/tumbler.h"
#include "runtime/kernel/crt.h"

namespace title {

SpawnPacing spawn_pacing = {kTimerRest, kStartDelay, 0, 0, 0, kAttractorCooldownStart,
                            kGateCooldownStart};

namespace {

// The level less d, never below 0.
int32_t Lowered(int32_t level, int32_t d) {
  const int32_t lowered = saturating_sub(level, d);
  return lowered < 0 ? 0 : lowered;
}

// True when some slot holds a live player (the first found ends the walk).
bool SomeoneAlive() {
  for (int32_t s = 0; s < game_state.slot_count && s < kMaxPlayerSlots; ++s) {
    const GameObject* p = game_state.slots[s].player;
    if (p != nullptr && (p->flags & kFlagDead) == 0) return true;
  }
  return false;
}

}  // namespace

namespace {

int32_t Saturated(int64_t v) {
  if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

}  // namespace

int32_t saturating_add(int32_t a, int32_t b) { return Saturated(static_cast<int64_t>(a) + b); }
int32_t saturating_sub(int32_t a, int32_t b) { return Saturated(static_cast<int64_t>(a) - b); }

void spawn_state_reset() {
  spawn_seen_reset();
  director_state_reset();
  scripted_mode_reset();
  spawn_pacing_reset();
}

void spawn_pacing_reset() {
  SpawnPacing& p = spawn_pacing;
  p.wave_timer = kTimerRest;
  p.kill_weight = 0;
  p.resume_delay = kStartDelay;
  p.collected = 0;
  p.level = 0;
}

int32_t spawn_kill_weight(const GameObject* victim) {
  if (victim == nullptr) return 0;
  switch (victim->type_id) {
    case kTypeChaser:
    case kTypeWanderer: return 2;
    case kTypeDodger:
    case kTypeSplitter: return 4;
    case kTypeTailLeader: return 8;
    case kTypeSpinHomer:
    case kTypeTumbler: return 1;
    default: return 0;
  }
}

void gameplay_add_kill_weight(const GameObject* victim) {
  spawn_pacing.kill_weight = saturating_add(spawn_pacing.kill_weight, spawn_kill_weight(victim));
}

void gameplay_counter_add(int32_t n) {
  spawn_pacing.collected = saturating_add(spawn_pacing.collected, n);
}

void spawn_pacing_relief() {
  SpawnPacing& p = spawn_pacing;
  p.wave_timer = kTimerRest;
  p.resume_delay = kBombDelay;
  p.kill_weight = 0;
  p.collected = 0;
  const int32_t cut = zev::kernel::crt::ToInt32Saturating(
      static_cast<double>(static_cast<float>(p.level) * kBombCut));
  p.level = Lowered(p.level, cut <= kBombCutMax ? cut : kBombCutMax);
}

void spawn_pacing_on_player_death() {
  SpawnPacing& p = spawn_pacing;
  if (game_state.multiplayer != 0 && SomeoneAlive()) {
    // A team-mate plays on: only the level drops, by at least a fixed amount.
    const int32_t cut = zev::kernel::crt::ToInt32Saturating(
        static_cast<double>(static_cast<float>(p.level) * kVersusCut));
    p.level = Lowered(p.level, cut >= kVersusCutMin ? cut : kVersusCutMin);
    return;
  }
  const float remaining = game_state.time_limit - game_state.game_clock;
  p.kill_weight = 0;
  p.wave_timer = kTimerRest;
  p.collected = 0;
  p.resume_delay = kDeathDelay;
  float f;
  if (remaining > kRemainHigh) {
    f = kDeathCut1;
  } else if (remaining > kRemainMid) {
    f = kDeathCut2;
  } else if (remaining > kRemainLow) {
    f = kVersusCut;
  } else {
    f = kDeathCut4;
  }
  // The product in double precision, rounded to single before the truncation.
  const float product = static_cast<float>(static_cast<double>(static_cast<float>(p.level)) *
                                           static_cast<double>(f));
  const int32_t cut = zev::kernel::crt::ToInt32Saturating(static_cast<double>(product));
  p.level = Lowered(p.level, cut <= kDeathCutMax ? cut : kDeathCutMax);
}

}  // namespace title

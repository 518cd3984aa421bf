// The other modes' director: its reset, the per-frame countdown with the all-down pause and the
// empty-arena shortcuts, the side order and the dispatch to each mode's event.
#include "flow/director.h"

#include <cassert>
#include <cmath>
#include <utility>

#include "foundation/random.h"
#include "objects/enemies/splitter.h"
#include "objects/enemies/tail_segment.h"
#include "objects/type_ids.h"
#include "flow/achievement_award.h"
#include "flow/director_constants.h"
#include "objects/game_log.h"
#include "objects/game_state.h"
#include "objects/game_words.h"
#include "flow/scripted_mode.h"
#include "flow/session_state_log.h"
#include "flow/spawn_factory.h"
#include "objects/enemies/chaser.h"
#include "objects/game_object.h"
#include "objects/object_lists.h"
#include "objects/world_alloc.h"
#include "foundation/frame_clock.h"
#include "runtime/kernel/crt.h"
#include "runtime/kernel/log.h"

namespace title {

DirectorState director_state;

namespace {

constexpr int32_t kAllDownFresh = 1;   // every player went down since the last frame
constexpr int32_t kAllDownWaiting = 2; // the long pause after it runs

const char* trace_label = "";

// The mode-1 handler of each phase; another phase runs nothing.
void RunPhase(int32_t phase) {
  switch (phase) {
    case 0: mix_phase_step(); return;
    case 1: corner_phase_step(); return;
    case 2: ring_phase_step(); return;
    case 3: triple_phase_step(); return;
    case 4: wall_phase_step(); return;
    default: director_trace_label("no phase"); return;
  }
}

void RunEvent(GameMode mode) {
  switch (mode) {
    case kGameModePairShared: director_mode6_event(); return;
    case kGameModePairSpinners: director_mode7_event(); return;
    case kGameModeZones: director_mode5_event(); return;
    case kGameModeCalmRush: director_mode3_event(); return;
    case kGameModeEdges: director_mode4_event(); return;
    default: RunPhase(director_state.phase); return;
  }
}

void TraceEvent(uint64_t allocations_before) {
  if (!zev::kernel::LogEnabled(game_log_category(), zev::kernel::LogLevel::kDebug)) return;
  const DirectorState& d = director_state;
  TITLE_LOG_DEBUG(game_log_category(),
                  "frame %u: director mode %d %s, progress %.2f, pause %.2f, phase %d, "
                  "made %llu, active %d",
                  session_frame_count, game_mode_number(game_state.game_mode), trace_label,
                  static_cast<double>(d.progress), static_cast<double>(d.pause), d.phase,
                  static_cast<unsigned long long>(world_alloc_count() - allocations_before),
                  active_enemy_count_get());
}

void Swap(int32_t* a, int32_t i, int32_t j) { std::swap(a[i], a[j]); }
void Swap(uint8_t* a, int32_t i, int32_t j) { std::swap(a[i], a[j]); }

// Three fresh words: position 0 with 0 + r mod 4, 1 with 1 + r mod 3, 2 with 2 + r mod 2.
template <class T>
void Shuffle(T* a) {
  for (int32_t i = 0; i < kEdgeSides - 1; ++i) {
    const uint32_t r = rng_next_u32(game_rng);
    Swap(a, i, i + static_cast<int32_t>(r % static_cast<uint32_t>(kEdgeSides - i)));
  }
}

bool CoinFromWord() { return rng_next_u32(game_rng) % 100u < 50u; }

}  // namespace

void director_trace_label(const char* label) { trace_label = label; }

float director_random_fraction() {
  return static_cast<float>(static_cast<double>(rng_next_u32(game_rng)) * kWordScale);
}

float director_ramp(const DirectorRamp& ramp, float progress) {
  // One fused multiply-add, rounded once to single precision.
  const float v = std::fma(-ramp.slope, progress, ramp.base);
  float out = v;
  if (v <= ramp.floor_threshold) out = static_cast<float>(ramp.floor_value);
  if (v >= ramp.ceiling_threshold) out = static_cast<float>(ramp.ceiling_value);
  return out;
}

void director_state_reset() {
  DirectorState& d = director_state;
  d.edge_index = kEdgeIndexUnbuilt;
  d.phase_code = kSpawnChaser;
  d.phase = 0;
  d.phase_count = 0;
  d.progress = kTimerRest;
  d.pause = kStartPause;
  d.edge_alternate = static_cast<uint8_t>(rng_next_u32(game_rng) & 1u);
  director_build_edge_order();
}

void director_build_edge_order() {
  DirectorState& d = director_state;
  d.edge_alternate = static_cast<uint8_t>(1 - d.edge_alternate);
  const bool rebuilt = d.edge_index < kEdgeIndexUnbuilt;
  const int32_t previous = rebuilt ? d.edge_order[kEdgeSides - 1] : -1;
  for (int32_t i = 0; i < kEdgeSides; ++i) {
    d.edge_order[i] = i;
    d.edge_flags[i] = 0;
  }
  // Truncated toward zero, then divided toward zero: sums from -4 up to 4.99 flag nothing.
  int32_t flagged =
      zev::kernel::crt::ToInt32Saturating(static_cast<double>(d.progress + kBombDelay)) /
      kEdgeFlagStep;
  if (flagged < 0) flagged = 0;
  if (flagged > kEdgeSides) flagged = kEdgeSides;
  for (int32_t i = 0; i < flagged; ++i) d.edge_flags[i] = 1;
  Shuffle(d.edge_order);
  Shuffle(d.edge_flags);
  if (rebuilt) {
    if (d.edge_order[0] == previous) {
      const uint32_t r = rng_next_u32(game_rng);
      Swap(d.edge_order, 0, 1 + static_cast<int32_t>(r % 3u));
    }
  } else {
    // A game's first order: one of 2 and 3, one of 0 and 1, then the other of each pair.
    const bool a = CoinFromWord();
    const bool b = CoinFromWord();
    d.edge_order[0] = a ? 2 : 3;
    d.edge_order[1] = b ? 0 : 1;
    d.edge_order[2] = a ? 3 : 2;
    d.edge_order[3] = b ? 1 : 0;
  }
  d.edge_index = 0;
}

int32_t director_next_edge() {
  DirectorState& d = director_state;
  if (d.edge_index >= kEdgeSides) {
    // A player who has neither fired nor been hit keeps the same order, so the pattern can be
    // learnt; anything else gets a fresh one.
    if (game_state.multiplayer != 0 || !side_untouched(game_state.sides[0])) {
      director_build_edge_order();
    } else {
      d.edge_index = 0;
    }
  }
  game_state.edge_wave_count += 1;
  assert(d.edge_index >= 0 && d.edge_index < kEdgeSides && "edge order index out of range");
  const int32_t side = d.edge_order[d.edge_index];
  d.edge_flag = d.edge_flags[d.edge_index];
  d.edge_index += 1;
  return side;
}

int32_t director_count_chasers() {
  int32_t count = 0;
  const ObjectList& list = object_lists[kListEntities];
  for (const ListNode* n = list.next; n->owner != nullptr; n = n->next) {
    const GameObject* o = n->owner;
    if ((o->flags & kFlagHarmful) == 0) continue;
    const ObjectType t = o->type_id;
    if (t == kTypeChaser || t == kTypeWobbleChaser || t == kTypeSplitter || t == kTypeTailLeader) {
      ++count;
    }
  }
  return count;
}

float director_progress_advance() {
  director_state.progress += kCalmGateFrom;
  return director_state.progress;
}

float director_progress_get() { return director_state.progress; }

void director_debug_bump(int32_t /*argument*/) { director_progress_advance(); }

void director_update() {
  DirectorState& d = director_state;
  if (all_players_down == kAllDownFresh) {
    d.pause = kDeathDelay;
    all_players_down = kAllDownWaiting;
  }
  if (game_state.game_mode == kGameModeZones) {
    // Mode 5 waits only while something of the batch can still chase.
    if (d.pause > kTimerRest && all_players_down == 0 && director_count_chasers() == 0) {
      d.pause = kTimerRest;
    }
  } else if (d.pause > kEmptyArenaWait && all_players_down == 0 && active_enemy_count_get() == 0) {
    d.pause = d.progress < kLateProgress ? kEmptyArenaWait : kTimerRest;
  }
  d.pause -= frame_time;
  if (d.pause <= kTimerRest && all_players_down == kAllDownWaiting) all_players_down = 0;
  if (!(d.pause < kTimerRest)) return;
  const uint64_t before = world_alloc_count();
  trace_label = "";
  RunEvent(game_state.game_mode);
  TraceEvent(before);
}

}  // namespace title

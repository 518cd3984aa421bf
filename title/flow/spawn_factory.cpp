// The spawn factory. The first-spawn cue comes before every other test, so a request that makes
// nothing still announces its code once per game; the spawn cue plays after the objects, also
// when their allocation failed.
#include "flow/spawn_factory.h"

#include <cmath>

#include "audio/cues/audio_services.h"
#include "audio/cues/cue_ids.h"
#include "foundation/random.h"
#include "objects/enemy_count.h"
#include "flow/flow_globals.h"
#include "objects/game_log.h"
#include "objects/game_object.h"
#include "objects/world_alloc.h"
#include "runtime/kernel/log.h"
#include "world/arena.h"

namespace title {

uint8_t spawn_seen_flags[kSpawnCodeCount];

namespace {

constexpr CueId kNoCue = cue_from_number(-1);
// The spawn cue of each code (none for the quiet ones).
constexpr CueId kSpawnCues[kSpawnCodeCount] = {
    kNoCue, kCueSpawnSpinHomer, kCueSpawnChaser, kCueSpawnDodger, kCueSpawnSplitter,
    kCueSpawnAttractor, kCueSpawnCharger, kNoCue, kCueSpawnTailLeader, kNoCue, kNoCue,
    kCueSpawnChildSpawner, kCueSpawnWanderer, kNoCue, kCueSpawnWobbleChaser, kNoCue,
    kCueSpawnGatePair, kNoCue, kCueSpawnShooter, kNoCue, kCueSpawnProximityShell, kNoCue,
    kCueSpawnTumbler, kNoCue, kNoCue, kNoCue};

constexpr int32_t kDartersPerCode = 2;

const SpawnMakers* makers = nullptr;
// A code whose class made nothing is logged once per game.
uint8_t spawn_empty_logged[kSpawnCodeCount];

const SpawnMakers& Makers() { return makers != nullptr ? *makers : spawn_makers_real(); }

bool Finite(const Point2& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// One object of the code at p: refused when p or the heading is not finite, logged once per game
// when the class made nothing.
GameObject* MakeAt(SpawnCode code, const Point2& p, float heading) {
  if (!Finite(p) || !std::isfinite(heading)) {
    TITLE_LOG_WARN(game_log_category(),
                   "spawn code %d refused: position (%g, %g) or heading %g is not finite",
                   spawn_code_number(code),
                   static_cast<double>(p.x), static_cast<double>(p.y),
                   static_cast<double>(heading));
    return nullptr;
  }
  const int32_t n = spawn_code_number(code);
  GameObject* (*make)(const Point2&, float) = Makers().make[n];
  GameObject* o = make != nullptr ? make(p, heading) : nullptr;
  if (o == nullptr && spawn_empty_logged[n] == 0) {
    spawn_empty_logged[n] = 1;
    TITLE_LOG_WARN(game_log_category(), "spawn code %d made nothing (no class or no memory)", n);
  }
  return o;
}

// The allocation is decided before the offset is drawn: a failed one draws nothing.
GameObject* MakeWithOffset(SpawnCode code, const Point2& p, float spread) {
  if (!world_alloc_decide_next()) return nullptr;
  Point2 offset;
  rng_point_in_square(offset, game_rng, spread);
  GameObject* o = MakeAt(code, Point2{p.x + offset.x, p.y + offset.y}, kOrigin);
  world_alloc_forget_decision();
  return o;
}

void Link(SpawnCode code, GameObject* first, GameObject* second) {
  if (void (*link)(GameObject*, GameObject*) = Makers().link[spawn_code_number(code)]) {
    link(first, second);
  }
}

GameObject* MakeDarters(const Point2& p) {
  GameObject* last = nullptr;
  for (int32_t i = 0; i < kDartersPerCode; ++i) {
    last = MakeWithOffset(kSpawnDarters, p, kDarterSpread);
  }
  return last;
}

GameObject* MakeDividingPair(const Point2& p) {
  GameObject* first = MakeAt(kSpawnDividingPair, p, kOrigin);
  GameObject* second = MakeWithOffset(kSpawnDividingPair, p, kPairSpread);
  Link(kSpawnDividingPair, first, second);
  if (first != nullptr) first->flags |= kFlagAppearing;
  if (second != nullptr) second->flags |= kFlagAppearing;
  return first;
}

GameObject* MakeGatePair(const Point2& p) {
  Point2 a;
  Point2 b;
  gate_post_pair_place(p, a, b);
  GameObject* first = MakeAt(kSpawnGatePair, a, kOrigin);
  GameObject* second = MakeAt(kSpawnGatePair, b, kOrigin);
  Link(kSpawnGatePair, first, second);
  return first;
}

// Onto the wall the point is relatively nearest (a y wall on equal ratios), facing inward; the
// moved point goes back to the caller.
GameObject* MakeChainRoot(Point2& p) {
  const float rx = p.x / arena_extent_x;
  const float ry = p.y / arena_extent_y;
  float heading;
  if (std::fabs(rx) > std::fabs(ry)) {
    if (rx < kOrigin) {
      p.x = -arena_extent_x;
      heading = kHeadingInFromNegX;
    } else {
      p.x = arena_extent_x;
      heading = kHeadingInFromPosX;
    }
  } else if (ry < kOrigin) {
    p.y = -arena_extent_y;
    heading = kHeadingInFromNegY;
  } else {
    p.y = arena_extent_y;
    heading = kHeadingInFromPosY;
  }
  return MakeAt(kSpawnChainRoot, p, heading);
}

}  // namespace

GameObject* spawn_entity_by_type(SpawnCode code, Point2& position, float heading, uint8_t force) {
  // The range first: the flags have entries for 0..25 only.
  const int32_t n = spawn_code_number(code);
  if (n < 0 || n >= kSpawnCodeCount) {
    TITLE_LOG_WARN(game_log_category(), "spawn code %d is outside 0..%d: nothing made", n,
                   spawn_code_number(kSpawnCodeLast));
    return nullptr;
  }
  if (spawn_seen_flags[n] == 0) {
    audio_play_cue(kCueEnemyKindFirstSeen);
    spawn_seen_flags[n] = 1;
  }
  if (code < kSpawnCodeFirst) return nullptr;
  if (code == kSpawnAttractor && attractor_spawn_block.value != 0 && force == 0) return nullptr;

  GameObject* result;
  switch (code) {
    case kSpawnDarters: result = MakeDarters(position); break;
    case kSpawnDividingPair: result = MakeDividingPair(position); break;
    case kSpawnGatePair: result = MakeGatePair(position); break;
    case kSpawnChainRoot: result = MakeChainRoot(position); break;
    case kSpawnWobbleChaser:
      result = MakeAt(code, position, heading);
      if (result != nullptr) result->flags |= kFlagAppearing;
      break;
    default:
      // Only the Wanderers take the caller's heading; the others face as their class says.
      result = MakeAt(code, position, code == kSpawnWanderer || code == kSpawnWandererQuiet
                                          ? heading
                                          : kOrigin);
      break;
  }
  if (kSpawnCues[n] != kNoCue) audio_play_cue_at(kSpawnCues[n], position.x);
  return result;
}

void spawn_seen_reset() {
  for (int32_t c = 0; c < kSpawnCodeCount; ++c) {
    spawn_seen_flags[c] = 0;
    spawn_empty_logged[c] = 0;
  }
}

int32_t active_enemy_count_get() { return active_enemy_count; }

void spawn_makers_install(const SpawnMakers* fakes) { makers = fakes; }

}  // namespace title

// The events of modes 3 to 7: walls of Wanderers (calm, or a rush when pickups come fast),
// Chaser clusters with gate pairs, batches, single Chasers and the Spinners of mode 7. Each event
// of modes 3 to 6 raises the progress by 1 and sets the next pause from the progress it
// found.
#include <cstdint>

#include "audio/cues/audio_services.h"
#include "audio/cues/cue_ids.h"
#include "foundation/random.h"
#include "flow/director.h"
#include "flow/director_constants.h"
#include "objects/game_state.h"
#include "flow/spawn_formations.h"
#include "flow/spawn_pacing.h"
#include "flow/spawn_placement.h"
#include "objects/player_base.h"
#include "objects/player_queries.h"
#include "objects/enemies/spinner.h"
#include "objects/world_alloc.h"
#include "runtime/kernel/crt.h"
#include "world/arena.h"

namespace title {

namespace {

// director_update runs one of these events on a frame where the pause has run below rest. An event
// in modes 3 to 6 picks its spawns from the progress it finds and ends in Advance, which puts that
// progress through a ramp to set the next pause. Advance must therefore come after every progress
// gate. Mode 7 leaves progress alone and paces itself by the live Spinner count.
constexpr DirectorRamp kCalmRamp{kEdgeBase,  kEdgeSlope, kEdgeFloor, kEdgeFloorValue,
                                 kEdgeBase,  kEdgeCeilingValue};
// The ceiling holds 2 s up to progress 10; at 11 the wait rises to 2.45 s, then shrinks to 1.5 s
// at 30.
constexpr DirectorRamp kRushRamp{kEdgeRushBase, kEdgeSlope,   kEdgeFloor, kEdgeFloorValue,
                                 kRampCeiling,  kRampCeilingValue};
// Progress 0 to 4 gives 2, 2, 2, 1.5 and 1.75 s: the floor value lies above its threshold, so the
// shortest wait comes just before the floor.
constexpr DirectorRamp kMode4Ramp{kDeathDelay,  kEmptyArenaWait, 1.0f, kRampFloorValue,
                                  kRampCeiling, kRampCeilingValue};
// The wait drops from 1.55 s at progress 29 to 0.75 s at 30.
constexpr DirectorRamp kMode6Ramp{kDeathDelay, kChaserSlope, kBombDelay, kChaserFloorValue,
                                  kDeathDelay, kChaserCeilingValue};

int32_t Trunc(float v) { return zev::kernel::crt::ToInt32Saturating(static_cast<double>(v)); }

// progress += 1; the pause from the progress before it.
void Advance(const DirectorRamp& ramp, float multiplier) {
  DirectorState& d = director_state;
  const float p = d.progress;
  // Progress goes up even when the event's spawns made nothing.
  d.progress = p + 1.0f;
  d.pause = director_ramp(ramp, p) * multiplier;
}

// One object within kRushSpread of the corner nearest the lead player (asked anew each time).
void ClusterAtLeadCorner(SpawnCode code) {
  Point2 corner;
  arena_corner_nearest_lead(corner);
  spawn_cluster(code, corner, kRushSpread, 1);
}

// True when the corner lies across kOrigin from the player in x, or else in y.
bool AcrossFrom(const Point2& corner, const Point2& player) {
  // Only a point in the player's own quadrant fails both tests; a coordinate equal to kOrigin
  // counts as the lower side.
  if ((corner.x > kOrigin) != (player.x > kOrigin)) return true;
  return (corner.y > kOrigin) != (player.y > kOrigin);
}

Point2 ClusterCentre() {
  Point2 centre{kOrigin, kOrigin};
  if (director_state.progress >= kCornerFreeFrom || game_state.multiplayer != 0) {
    arena_edge_point(centre, rng_next_u32(game_rng) & 3u);
    return centre;
  }
  const PlayerBase* lead = player_find_highest();
  if (lead == nullptr) return centre;
  // When every try lands in the lead's quadrant, the last point drawn is kept, so the loop always
  // ends with a usable centre.
  for (int32_t t = 0; t < kCornerTries; ++t) {
    arena_edge_point(centre, rng_next_u32(game_rng) & 3u);
    if (AcrossFrom(centre, lead->position)) break;
  }
  return centre;
}

}  // namespace

void director_mode6_event() {
  director_trace_label("chaser");
  spawn_at_random_position(kSpawnChaser, kTumblerClearance);
  Advance(kMode6Ramp, 1.0f);
}

void director_mode7_event() {
  DirectorState& d = director_state;
  if (spinner_count > 0) {
    director_trace_label("spinners live");
    d.pause = kStartPause;
    return;
  }
  director_trace_label("spinners");
  // The pause is not set here, so the event runs again next frame and the live count above then
  // starts the wait. A refused allocation uses up its turn in the batch.
  for (int32_t i = 0; i < game_state.spinner_batch; ++i) {
    // The position is drawn only for an allocation that succeeds.
    if (!world_alloc_decide_next()) continue;
    Point2 p;
    rng_point_in_square(p, game_rng, kTumblerClearance);
    p.x += kOrigin;
    p.y += kOrigin;
    spinner_construct(p);
    world_alloc_forget_decision();
  }
}

void director_mode5_event() {
  director_trace_label("batches");
  const DirectorState& d = director_state;
  // Truncation toward zero keeps k at 0 through progress 19 (-0.95); at 20 it is -1, giving 2 + 1
  // = 3 batches.
  const int32_t k = Trunc(kBatchFactor * d.progress);
  if (k < kBatchBase) {
    int32_t batches = kBatchBase - k;
    if (batches > kBatchCountMax) batches = kBatchCountMax;
    for (int32_t b = 0; b < batches; ++b) {
      spawn_at_random_position(kSpawnSpinHomer, kSpawnClearance);
      spawn_at_random_position(kSpawnSpinHomer, kSpawnClearance);
      spawn_at_random_position(kSpawnChaser, kSpawnClearance);
      spawn_at_random_position(kSpawnChaser, kSpawnClearance);
      if (d.progress > kLateProgress) spawn_at_random_position(kSpawnTailLeader, kSpawnClearance);
      if (d.progress > kRushRatio) spawn_at_random_position(kSpawnWobbleChaser, kSpawnClearance);
    }
  }
  // This stretches mode 4's ramp; director_update cuts the wait short once director_count_chasers
  // finds none, and SpinHomers are not in that count.
  Advance(kMode4Ramp, kWaveInterval);
}

void director_mode3_event() {
  DirectorState& d = director_state;
  // The added 1 keeps the first event from dividing by zero. With 45 collected at progress 3 the
  // ratio is 11.25, a rush; exactly 10 stays calm.
  const float ratio = static_cast<float>(spawn_pacing.collected) / (d.progress + 1.0f);
  // This has to run before edge_flag and edge_alternate are read, as it sets the first and may
  // toggle the second.
  const int32_t side = director_next_edge();
  if (ratio <= kRushRatio) {
    director_trace_label(d.edge_flag == 0 ? "calm half wall" : "calm wall");
    if (d.edge_flag == 0) {
      spawn_half_line_along_edge(kSpawnWanderer, side, d.edge_alternate);
    } else {
      spawn_line_along_edge(kSpawnWandererQuiet, side, 0);
    }
    if (d.progress > kWaveInterval) spawn_at_random_position(kSpawnTumbler, kSpawnClearance);
    if (d.progress > kCalmChaserFrom) spawn_at_random_position(kSpawnChaser, kSpawnClearance);
    if (d.progress > kCalmDodgerFrom) spawn_at_random_position(kSpawnDodger, kSpawnClearance);
    if (d.progress > kCalmGateFrom) spawn_at_random_position(kSpawnGatePair, kTumblerClearance);
    Advance(kCalmRamp, 1.0f);
  } else {
    director_trace_label("rush");
    spawn_line_along_edge(kSpawnWandererQuiet, side, 0);
    ClusterAtLeadCorner(kSpawnTumbler);
    if (d.progress > kRushChaserFrom) ClusterAtLeadCorner(kSpawnChaser);
    if (d.progress > kRushDodgerFrom) ClusterAtLeadCorner(kSpawnDodger);
    if (d.progress > kRushGateFrom) spawn_at_random_position(kSpawnGatePair, kTumblerClearance);
    Advance(kRushRamp, 1.0f);
  }
  audio_play_cue(kCueSidesRush);
}

void director_mode4_event() {
  director_trace_label("cluster");
  DirectorState& d = director_state;
  const Point2 centre = ClusterCentre();
  // Subtracting a negative adds: at progress 40 the term is -2, so 3 becomes 5; the cap is reached
  // at 180.
  int32_t count = kClusterBase - Trunc(kClusterFactor * d.progress);
  if (count > kClusterCountMax) count = kClusterCountMax;
  if (count >= 1) spawn_cluster(kSpawnChaser, centre, kClusterSpread, count);
  // Progress 0 and 1 bring a pair, 2 does not, 3 does again.
  if (Trunc(d.progress) % kGateEvery < kGateEventsWithPair) {
    spawn_at_random_position(kSpawnGatePair, kTumblerClearance);
  }
  Advance(kMode4Ramp, 1.0f);
}

}  // namespace title

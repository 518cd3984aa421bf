// Mode 1's special phases. Each repeats one formation at every pause until its count is used up
// (corners, triple corners) or runs once (rings, wall), then hands back to the mixed waves of
// phase 0. They never raise the progress.
#include <cstdint>

#include "flow/director.h"
#include "flow/director_constants.h"
#include "flow/spawn_formations.h"
#include "flow/spawn_placement.h"
#include "runtime/kernel/crt.h"

namespace title {

namespace {

constexpr DirectorRamp kCornerRamp{kCornerPhaseBase,       kCornerPhaseSlope,
                                   kCornerPhaseFloor,      kCornerPhaseFloorValue,
                                   kCornerPhaseBase,       kCornerPhaseCeilingValue};
constexpr DirectorRamp kRingRamp{kRingPhaseBase, kPhaseSlope,   kRingPhaseFloor,
                                 kRingPhaseFloorValue, kRingPhaseBase, kRingPhaseCeilingValue};
constexpr DirectorRamp kTripleRamp{kTriplePhaseBase,       kPhaseSlope,
                                   kRingPhaseFloor,        kTriplePhaseFloorValue,
                                   kTriplePhaseBase,       kTriplePhaseCeilingValue};

void Extra(SpawnCode code, int32_t count) {
  for (int32_t i = 0; i < count; ++i) spawn_at_random_position(code, kSpawnClearance);
}

// The phase is over: back to the mixed waves after a breather.
void HandBack() {
  director_state.phase = 0;
  director_state.pause *= kPhaseEndFactor;
}

}  // namespace

void corner_phase_step() {
  director_trace_label("corner phase");
  DirectorState& d = director_state;
  const SpawnCode code = d.phase_code;
  d.pause = kCornerPhaseScale * director_ramp(kCornerRamp, d.progress);
  if (d.phase_code == kSpawnSplitter) d.pause *= kSplitterPauseFactor;
  d.phase_count -= 1;
  if (d.phase_count <= 0) {
    d.pause *= kLateProgress;
    d.phase = 0;
  }
  spawn_at_four_corners(code);
  if (d.progress > kPhaseChaserFrom) Extra(kSpawnChaser, 1);
  if (d.progress > kPhaseDodgerFrom) Extra(kSpawnDodger, 1);
  if (d.progress > kPhaseSplitterFrom && director_random_fraction() < kEmptyArenaWait) {
    Extra(kSpawnSplitter, 1);
  }
  if (d.progress > kPhaseLateFrom && director_random_fraction() < kBombCut) {
    Extra(kSpawnCharger, 1);
  }
}

void ring_phase_step() {
  director_trace_label("ring phase");
  DirectorState& d = director_state;
  const float scale = d.phase_code == kSpawnSplitter ? kSplitterPauseFactor : 1.0f;
  d.pause = director_ramp(kRingRamp, d.progress);
  spawn_ring_around_lead(d.phase_code, d.phase_count, kInnerRingRadius * scale);
  spawn_ring_around_lead(d.phase_code, 2 * d.phase_count, kOuterRingRadius * scale);
  if (d.progress > kPhaseChaserFrom) Extra(kSpawnChaser, 2);
  if (d.progress > kPhaseDodgerFrom) Extra(kSpawnDodger, 2);
  if (d.progress > kPhaseLateFrom) Extra(kSpawnSplitter, 3);
  if (d.progress > kThirdRingFrom) {
    const int32_t third = zev::kernel::crt::ToInt32Saturating(
        static_cast<double>(kThirdRingFactor * static_cast<float>(d.phase_count)));
    spawn_ring_around_lead(d.phase_code, third, kThirdRingRadius * scale);
  }
  HandBack();
}

void triple_phase_step() {
  director_trace_label("triple phase");
  DirectorState& d = director_state;
  d.pause = director_ramp(kTripleRamp, d.progress);
  spawn_at_four_corners(kSpawnChaser);
  spawn_at_four_corners(kSpawnSplitter);
  spawn_at_four_corners(kSpawnDodger);
  if (d.progress > kPhaseChaserFrom) Extra(kSpawnChaser, 2);
  if (d.progress > kPhaseDodgerFrom) Extra(kSpawnDodger, 2);
  if (d.progress > kPhaseLateFrom) Extra(kSpawnSplitter, 3);
  if (d.progress > kTripleChargerFrom) Extra(kSpawnCharger, 3);
  d.phase_count -= 1;
  if (d.phase_count <= 0) {
    spawn_at_four_corners(kSpawnAttractor);
    HandBack();
  }
}

void wall_phase_step() {
  director_trace_label("wall phase");
  DirectorState& d = director_state;
  if (d.progress < kTumblerClearance) {
    // The facing wall is chosen by the alternation as it stood before the side was handed out
    // (handing out may build a new order, which toggles it).
    const uint8_t opposite = d.edge_alternate;
    const int32_t side = director_next_edge();
    spawn_half_line_along_edge(kSpawnWanderer, side, opposite);
  } else {
    const int32_t side = director_next_edge();
    spawn_line_along_edge(kSpawnWanderer, side, 0);
  }
  // The pause that just ran out is scaled, not recomputed: the next mixed wave follows at once.
  HandBack();
}

}  // namespace title

// Mode 1's mixed waves (phase 0). Every wave raises the progress by kPhaseStep and picks its
// make-up by the band the progress has reached: two fixed openings, an early mix, a middle mix
// that may start a corner or wall phase, and a late mix with corner attacks, Chargers, fixed
// extras and all four phase starts. Random draws: r is a fresh rng_float(kUnit) unless one draw
// is said to serve several tests; corner indices come from the C runtime's rand.
#include <cstdint>

#include "audio/cues/audio_services.h"
#include "audio/cues/cue_ids.h"
#include "foundation/random.h"
#include "game/flow/director.h"
#include "game/flow/director_constants.h"
#include "game/flow/spawn_factory.h"
#include "game/flow/spawn_formations.h"
#include "game/flow/spawn_placement.h"
#include "runtime/kernel/crt.h"
#include "world/arena.h"

namespace title {

namespace {

constexpr int32_t kCodeSpinHomer = 1;
constexpr int32_t kCodeChaser = 2;
constexpr int32_t kCodeDodger = 3;
constexpr int32_t kCodeSplitter = 4;
constexpr int32_t kCodeAttractor = 5;
constexpr int32_t kCodeCharger = 6;
constexpr int32_t kCodeTailLeader = 8;
constexpr int32_t kCodeWanderer = 12;
constexpr int32_t kCodeGatePair = 16;
constexpr int32_t kCodeTumbler = 22;
constexpr int32_t kTailLeadersPerCorner = 3;
constexpr uint32_t kCornerCount = 4;

constexpr DirectorRamp kMixRamp{kStartPause, kPhaseSlope, kMixFloor,
                                kMixFloorValue, kStartPause, kMixCeilingValue};

// Each call consumes a number from game_random, so adding, dropping or reordering calls shifts the
// draws that later tests see.
float R() { return rng_float(game_random, kUnit); }

// Near and Far differ only in the clearance they pass, so swapping one for the other changes
// placement and not what is spawned.
void Near(int32_t code) { spawn_at_random_position(code, kTumblerClearance); }
void Far(int32_t code) { spawn_at_random_position(code, kSpawnClearance); }

uint32_t RandomCorner() {
  // The cast to unsigned comes before the remainder, which keeps the index in 0 to 3.
  return static_cast<uint32_t>(zev::kernel::crt::rand()) % kCornerCount;
}

void FirstOpening() {
  director_trace_label("first opening");
  Near(kCodeSpinHomer);
  Near(kCodeTumbler);
  // A draw at or above the threshold gives the Wanderer, so raising kWandererChance makes
  // Wanderers rarer here.
  Near(director_random_fraction() >= kWandererChance ? kCodeWanderer : kCodeTumbler);
  // Adds to the pause mix_phase_step has just taken from the ramp, so that assignment has to come
  // before this call.
  director_state.pause += kDeathDelay;
}

void SecondOpening() {
  director_trace_label("second opening");
  Near(kCodeTumbler);
  Near(kCodeTumbler);
  Near(kCodeTumbler);
  Near(director_random_fraction() >= kChanceMid ? kCodeWanderer : kCodeTumbler);
  Far(kCodeChaser);
  Far(kCodeSpinHomer);
  Far(kCodeSpinHomer);
  director_state.pause += kBombDelay;
}

void EarlyMix() {
  director_trace_label("early mix");
  const float r = R();
  // The tests share one draw, so the Dodger's share is the gap between kChanceMid and
  // kDodgerChance, and the Splitter takes the rest.
  Far(r < kChanceMid ? kCodeChaser : r < kDodgerChance ? kCodeDodger : kCodeSplitter);
  Far(kCodeSpinHomer);
  Near(kCodeTumbler);
}

// One draw selects one of five sets of three spawns. The bounds are cumulative and must rise from
// kTrioA to kTrioD; a bound at or below the one before it makes its set unreachable.
void Trio() {
  const float r = R();
  if (r < kTrioA) {
    Near(kCodeTumbler);
    Near(kCodeSpinHomer);
    Far(kCodeChaser);
  } else if (r < kPhaseStep) {
    Near(kCodeSpinHomer);
    Near(kCodeSpinHomer);
    Far(kCodeWanderer);
  } else if (r < kWandererChance) {
    Near(kCodeChaser);
    Near(kCodeChaser);
    Far(kCodeGatePair);
  } else if (r < kTrioD) {
    Near(kCodeTumbler);
    Far(kCodeWanderer);
    Far(kCodeSplitter);
  } else {
    Near(kCodeTumbler);
    Near(kCodeTumbler);
    Far(kCodeAttractor);
  }
}

// The two extras are independent, so a wave gets none, one or both. The inner draw happens only
// when the outer test passes, so a call consumes two to four numbers.
void ExtraPairs() {
  if (R() < kExtraChanceA) Near(R() < kChanceMid ? kCodeDodger : kCodeWanderer);
  if (R() < kExtraChanceB) Far(R() < kChanceMid ? kCodeSpinHomer : kCodeTumbler);
}

void MiddleMix() {
  director_trace_label("middle mix");
  DirectorState& d = director_state;
  Trio();
  ExtraPairs();
  // At or below the bound the wave ends here without taking the phase draw, and the next step
  // stays in the mix.
  if (!(d.progress > kPhaseStartFrom)) return;
  // One draw serves both starts; the pause stays as the ramp set it.
  const float r = R();
  if (r < kExtraChanceA) {
    d.phase = 1;
    // A second draw sets the make-up: 5 Dodgers or 10 Chasers. These counts are not scaled by
    // progress, unlike those of StartCornerPhase.
    if (R() < kChanceMid) {
      d.phase_code = kCodeDodger;
      d.phase_count = 5;
    } else {
      d.phase_code = kCodeChaser;
      d.phase_count = 10;
    }
    audio_play_cue(kCueWavePhaseStart);
    director_trace_label("middle mix, corner phase starts");
  } else if (r < kWallPhaseChance) {
    // Only the phase number changes; phase_code and phase_count keep their earlier values. A draw
    // at or above kWallPhaseChance starts nothing.
    d.phase = 4;
    director_trace_label("middle mix, wall phase starts");
  }
}

// The count factor of a corner phase started past kCountScaleFrom, by the progress.
float CountFactor(float progress) {
  // The first match wins, so the bounds must ascend, and a progress equal to a bound falls into
  // the next band. kBombDelay and kStartPause act as plain multipliers here but also serve as a
  // pause and a progress bound elsewhere, so retuning either affects both uses.
  if (progress < kCountScaleA) return kCountFactorA;
  if (progress < kChargerFromB) return kBombDelay;
  if (progress < kLateSplitterFrom) return kStartPause;
  if (progress < kCountScaleE) return kCountFactorD;
  return kCountFactorE;
}

void StartCornerPhase() {
  DirectorState& d = director_state;
  // Replaces the ramp's pause, where the openings add to it and MiddleMix leaves it alone.
  d.pause = kUnit;
  d.phase = 1;
  const float kind = R();
  int32_t count = 0;
  if (kind < kKindDodger) {
    d.phase_code = kCodeDodger;
    count = 10;
  } else if (kind < kKindSplitter) {
    d.phase_code = kCodeSplitter;
    count = 8;
  } else if (kind < kKindThird) {
    d.phase_code = kCodeTailLeader;
    count = 6;
  } else {
    d.phase_code = kCodeChaser;
    count = 20;
  }
  if (d.progress > kCountScaleFrom) {
    // The product in double precision, rounded to single before the truncation.
    const double product =
        static_cast<double>(count) * static_cast<double>(CountFactor(d.progress));
    // The rounding to single can decide the result: a count of 10 with a single-precision factor
    // of 1.3 gives 12.9999995 in double, which rounds to 13 and stays 13, where truncating the
    // double would give 12.
    count = zev::kernel::crt::ToInt32Saturating(static_cast<double>(static_cast<float>(product)));
  }
  d.phase_count = count;
  audio_play_cue(kCueWavePhaseStart);
  director_trace_label("late mix, corner phase starts");
}

// Like the corner start, one draw picks the code and its count, but the counts here are fixed
// whatever the progress.
void StartRingPhase() {
  DirectorState& d = director_state;
  d.pause = kUnit;
  d.phase = 2;
  const float kind = R();
  if (kind < kKindDodger) {
    d.phase_code = kCodeDodger;
    d.phase_count = 7;
  } else if (kind < kKindSplitter) {
    d.phase_code = kCodeSplitter;
    d.phase_count = 4;
  } else if (kind < kKindThird) {
    d.phase_code = kCodeChaser;
    d.phase_count = 12;
  } else {
    d.phase_count = 8;
    // Reuses the same draw: from kKindThird up to kWandererChance gives the Wanderer, and the rest
    // gives the TailLeader. Both take the count of 8.
    d.phase_code = kind < kWandererChance ? kCodeWanderer : kCodeTailLeader;
  }
  director_trace_label("late mix, ring phase starts");
}

void StartTriplePhase() {
  DirectorState& d = director_state;
  d.phase = 3;
  d.pause = kUnit;
  // The count stays 1 up to and including kCountScaleFrom, then climbs from 2 to 5 as progress
  // passes each bound. No phase_code is set for this phase.
  int32_t count = 1;
  if (d.progress > kCountScaleFrom) {
    count = d.progress < kTripleTwoBelow     ? 2
            : d.progress < kTripleThreeBelow ? 3
            : d.progress < kTripleFourBelow  ? 4
                                             : 5;
  }
  d.phase_count = count;
  director_trace_label("late mix, triple phase starts");
}

void TailLeaderCorner() {
  Point2 corner;
  arena_edge_point(corner, RandomCorner());
  for (int32_t i = 0; i < kTailLeadersPerCorner; ++i) {
    // A fresh copy each pass keeps corner unchanged whatever the spawn does with its argument, so
    // all three leaders start from the same point.
    Point2 at = corner;
    spawn_entity_by_type(kCodeTailLeader, at, kOrigin, 0);
  }
}

void LateMix() {
  director_trace_label("late mix");
  DirectorState& d = director_state;
  Trio();
  ExtraPairs();
  if (R() < kExtraChanceB) {
    spawn_at_four_corners(R() < kWandererChance ? kCodeDodger : kCodeTailLeader);
  }
  // Past the bound this spawn is certain; the draw only chooses between the two codes.
  if (d.progress > kMixPairFrom) Far(R() < kChanceMid ? kCodeChaser : kCodeDodger);
  // The progress test comes first, so no number is drawn before the bound is passed. The three
  // Charger tests are independent: one late wave can bring up to three, each at its own random
  // corner.
  if (d.progress > kChargerFromA && R() < kExtraChanceA) {
    spawn_at_corner(kCodeCharger, static_cast<int32_t>(RandomCorner()));
  }
  if (d.progress > kChargerFromB && R() < kExtraChanceB) {
    spawn_at_corner(kCodeCharger, static_cast<int32_t>(RandomCorner()));
  }
  if (d.progress > kChargerFromC && R() < kWallPhaseChance) {
    spawn_at_corner(kCodeCharger, static_cast<int32_t>(RandomCorner()));
  }
  // These five spawns depend on progress alone, so the wave grows by one entity as each bound is
  // passed.
  if (d.progress > kLateChaserFrom) Far(kCodeChaser);
  if (d.progress > kChargerFromB) Far(kCodeDodger);
  if (d.progress > kLateSplitterFrom) Far(kCodeSplitter);
  if (d.progress > kLateChaser2From) Far(kCodeChaser);
  if (d.progress > kChargerFromC) Far(kCodeDodger);
  if (R() < kTailCornerChance) {
    // Two triples, each at a corner of its own draw: both may land at the same corner.
    TailLeaderCorner();
    TailLeaderCorner();
  }
  // One draw decides among all four starts.
  const float r = R();
  // The bounds are cumulative, and a draw at or above kStartWallPhase leaves the mix running. The
  // wall start keeps the ramp's pause, while the other three set it to kUnit.
  if (r < kStartCornerPhase) {
    StartCornerPhase();
  } else if (r < kStartRingPhase) {
    StartRingPhase();
  } else if (r < kStartTriplePhase) {
    StartTriplePhase();
  } else if (r < kStartWallPhase) {
    d.phase = 4;
    director_trace_label("late mix, wall phase starts");
  }
}

}  // namespace

void mix_phase_step() {
  DirectorState& d = director_state;
  const float p0 = d.progress;
  d.progress = p0 + kPhaseStep;
  const float p = d.progress;
  // The ramp reads the progress from before the step, while the bands below test the raised value.
  // The pause must be set before a wave is picked, because the waves add to it or replace it.
  d.pause = director_ramp(kMixRamp, p0);
  if (p < kStartPause) {
    FirstOpening();
  } else if (p < kWaveInterval) {
    SecondOpening();
  } else if (p < kLateProgress) {
    EarlyMix();
  } else if (p < kMixFrom) {
    MiddleMix();
  } else {
    LateMix();
  }
}

}  // namespace title

// Mode 1's mixed waves (phase 0). Every wave raises the progress by kPhaseStep and picks its
// make-up by the band the progress has reached: two fixed openings, an early mix, a middle mix
// that may start a corner or wall phase, and a late mix with corner attacks, Chargers, fixed
// extras and all four phase starts. Random draws: r is a fresh rng_float(1) unless one draw
// is said to serve several tests; corner indices come from the C runtime's rand.
#include <cstdint>

#include "audio/cues/audio_services.h"
#include "audio/cues/cue_ids.h"
#include "flow/director.h"
#include "flow/director_constants.h"
#include "flow/spawn_factory.h"
#include "flow/spawn_formations.h"
#include "flow/spawn_placement.h"
#include "foundation/random.h"
#include "runtime/kernel/crt.h"
#include "world/arena.h"

namespace title {

namespace {

constexpr int32_t kTailLeadersPerCorner = 3;
constexpr uint32_t kCornerCount = 4;

constexpr DirectorRamp kMixRamp{kStartPause, kPhaseSlope, kMixFloor,
                                kMixFloorValue, kStartPause, kMixCeilingValue};

float R() { return rng_float(game_rng, 1.0f); }

void Near(SpawnCode code) { spawn_at_random_position(code, kTumblerClearance); }
void Far(SpawnCode code) { spawn_at_random_position(code, kSpawnClearance); }

uint32_t RandomCorner() {
  return static_cast<uint32_t>(zev::kernel::crt::rand()) % kCornerCount;
}

void FirstOpening() {
  director_trace_label("first opening");
  Near(kSpawnSpinHomer);
  Near(kSpawnTumbler);
  Near(director_random_fraction() >= kWandererChance ? kSpawnWanderer : kSpawnTumbler);
  director_state.pause += kDeathDelay;
}

void SecondOpening() {
  director_trace_label("second opening");
  Near(kSpawnTumbler);
  Near(kSpawnTumbler);
  Near(kSpawnTumbler);
  Near(director_random_fraction() >= kChanceMid ? kSpawnWanderer : kSpawnTumbler);
  Far(kSpawnChaser);
  Far(kSpawnSpinHomer);
  Far(kSpawnSpinHomer);
  director_state.pause += kBombDelay;
}

void EarlyMix() {
  director_trace_label("early mix");
  const float r = R();
  Far(r < kChanceMid ? kSpawnChaser : r < kDodgerChance ? kSpawnDodger : kSpawnSplitter);
  Far(kSpawnSpinHomer);
  Near(kSpawnTumbler);
}

void Trio() {
  const float r = R();
  if (r < kTrioA) {
    Near(kSpawnTumbler);
    Near(kSpawnSpinHomer);
    Far(kSpawnChaser);
  } else if (r < kPhaseStep) {
    Near(kSpawnSpinHomer);
    Near(kSpawnSpinHomer);
    Far(kSpawnWanderer);
  } else if (r < kWandererChance) {
    Near(kSpawnChaser);
    Near(kSpawnChaser);
    Far(kSpawnGatePair);
  } else if (r < kTrioD) {
    Near(kSpawnTumbler);
    Far(kSpawnWanderer);
    Far(kSpawnSplitter);
  } else {
    Near(kSpawnTumbler);
    Near(kSpawnTumbler);
    Far(kSpawnAttractor);
  }
}

void ExtraPairs() {
  if (R() < kExtraChanceA) Near(R() < kChanceMid ? kSpawnDodger : kSpawnWanderer);
  if (R() < kExtraChanceB) Far(R() < kChanceMid ? kSpawnSpinHomer : kSpawnTumbler);
}

void MiddleMix() {
  director_trace_label("middle mix");
  DirectorState& d = director_state;
  Trio();
  ExtraPairs();
  if (!(d.progress > kPhaseStartFrom)) return;
  // One draw serves both starts; the pause stays as the ramp set it.
  const float r = R();
  if (r < kExtraChanceA) {
    d.phase = 1;
    if (R() < kChanceMid) {
      d.phase_code = kSpawnDodger;
      d.phase_count = 5;
    } else {
      d.phase_code = kSpawnChaser;
      d.phase_count = 10;
    }
    audio_play_cue(kCueWavePhaseStart);
    director_trace_label("middle mix, corner phase starts");
  } else if (r < kWallPhaseChance) {
    d.phase = 4;
    director_trace_label("middle mix, wall phase starts");
  }
}

// The count factor of a corner phase started past kCountScaleFrom, by the progress.
float CountFactor(float progress) {
  if (progress < kCountScaleA) return kCountFactorA;
  if (progress < kChargerFromB) return kBombDelay;
  if (progress < kLateSplitterFrom) return kStartPause;
  if (progress < kCountScaleE) return kCountFactorD;
  return kCountFactorE;
}

void StartCornerPhase() {
  DirectorState& d = director_state;
  d.pause = 1.0f;
  d.phase = 1;
  const float kind = R();
  int32_t count = 0;
  if (kind < kKindDodger) {
    d.phase_code = kSpawnDodger;
    count = 10;
  } else if (kind < kKindSplitter) {
    d.phase_code = kSpawnSplitter;
    count = 8;
  } else if (kind < kKindThird) {
    d.phase_code = kSpawnTailLeader;
    count = 6;
  } else {
    d.phase_code = kSpawnChaser;
    count = 20;
  }
  if (d.progress > kCountScaleFrom) {
    // The product in double precision, rounded to single before the truncation.
    const double product =
        static_cast<double>(count) * static_cast<double>(CountFactor(d.progress));
    count = zev::kernel::crt::ToInt32Saturating(static_cast<double>(static_cast<float>(product)));
  }
  d.phase_count = count;
  audio_play_cue(kCueWavePhaseStart);
  director_trace_label("late mix, corner phase starts");
}

void StartRingPhase() {
  DirectorState& d = director_state;
  d.pause = 1.0f;
  d.phase = 2;
  const float kind = R();
  if (kind < kKindDodger) {
    d.phase_code = kSpawnDodger;
    d.phase_count = 7;
  } else if (kind < kKindSplitter) {
    d.phase_code = kSpawnSplitter;
    d.phase_count = 4;
  } else if (kind < kKindThird) {
    d.phase_code = kSpawnChaser;
    d.phase_count = 12;
  } else {
    d.phase_count = 8;
    d.phase_code = kind < kWandererChance ? kSpawnWanderer : kSpawnTailLeader;
  }
  director_trace_label("late mix, ring phase starts");
}

void StartTriplePhase() {
  DirectorState& d = director_state;
  d.phase = 3;
  d.pause = 1.0f;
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
    Point2 at = corner;
    spawn_entity_by_type(kSpawnTailLeader, at, kOrigin, 0);
  }
}

void LateMix() {
  director_trace_label("late mix");
  DirectorState& d = director_state;
  Trio();
  ExtraPairs();
  if (R() < kExtraChanceB) {
    spawn_at_four_corners(R() < kWandererChance ? kSpawnDodger : kSpawnTailLeader);
  }
  if (d.progress > kMixPairFrom) Far(R() < kChanceMid ? kSpawnChaser : kSpawnDodger);
  if (d.progress > kChargerFromA && R() < kExtraChanceA) {
    spawn_at_corner(kSpawnCharger, static_cast<int32_t>(RandomCorner()));
  }
  if (d.progress > kChargerFromB && R() < kExtraChanceB) {
    spawn_at_corner(kSpawnCharger, static_cast<int32_t>(RandomCorner()));
  }
  if (d.progress > kChargerFromC && R() < kWallPhaseChance) {
    spawn_at_corner(kSpawnCharger, static_cast<int32_t>(RandomCorner()));
  }
  if (d.progress > kLateChaserFrom) Far(kSpawnChaser);
  if (d.progress > kChargerFromB) Far(kSpawnDodger);
  if (d.progress > kLateSplitterFrom) Far(kSpawnSplitter);
  if (d.progress > kLateChaser2From) Far(kSpawnChaser);
  if (d.progress > kChargerFromC) Far(kSpawnDodger);
  if (R() < kTailCornerChance) {
    // Two triples, each at a corner of its own draw: both may land at the same corner.
    TailLeaderCorner();
    TailLeaderCorner();
  }
  // One draw decides among all four starts.
  const float r = R();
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

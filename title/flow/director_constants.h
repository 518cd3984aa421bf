// The constants of the other modes' director (modes 1 and 3 to 7), of game mode 1's phase machine
// and of its wave picker, by role, each with its own value. Progress counts events: one per
// event in modes 3 to 6, kPhaseStep per mixed wave in mode 1, so mode 1's gates sit on a scale
// of about two waves per unit.
#pragma once

#include <cstdint>

#include "flow/flow_constants.h"
#include "flow/spawn_constants.h"

namespace title {

// --- Shared by every mode of the director --------------------------------------------------------
// The first event's wait after a reset; the wait while mode 7's Spinners live; the base of mode
// 1's pause ramp and its first opening's limit; and the third count factor of late corner phases.
inline constexpr float kStartPause = 2.0f;
// Progress from which an empty arena ends a pause at once; mode 5's TailLeader gate; the end of
// mode 1's early mix; and the factor of the pause after the last wave of a corner phase.
inline constexpr float kLateProgress = 8.0f;
// Mode 3: collected value per event above which the rush event comes; mode 5: the WobbleChaser
// gate; mode 1: the progress from which its middle mix may start a special phase.
inline constexpr float kRushRatio = 10.0f;
inline constexpr float kPhaseStartFrom = 10.0f;

// --- Mode 3 (walls of Wanderers) ----------------------------------------------------------------
inline constexpr float kCalmChaserFrom = 5.0f;
inline constexpr float kCalmDodgerFrom = 12.0f;
// Also what the director's debug bump adds to the progress.
inline constexpr float kCalmGateFrom = 20.0f;
inline constexpr float kRushChaserFrom = 3.0f;
inline constexpr float kRushDodgerFrom = 8.0f;
inline constexpr float kRushGateFrom = 15.0f;
inline constexpr float kRushSpread = 120.0f;  // half-size of the square around the corner
// The calm ramp: 4 s falling by 0.05 s an event to 1.5 s; the very first event waits 3 s. A wall
// of Wanderers keeps sweeping the arena, so walls must not come much faster than one in 3 s.
inline constexpr float kEdgeBase = 4.0f;
inline constexpr float kEdgeSlope = 0.05f;
inline constexpr float kEdgeFloor = 1.5f;
inline constexpr double kEdgeFloorValue = 1.5;
inline constexpr double kEdgeCeilingValue = 3.0;
inline constexpr float kEdgeRushBase = 3.0f;

// --- Modes 3 (rush), 4 and 5: the shared ramp ----------------------------------------------------
// Base kDeathDelay, slope kEmptyArenaWait: 3 s less half a second an event; at 1 s or less it
// holds kRampFloorValue, and the first two events (3 s and 2.5 s unclamped) wait kRampCeilingValue.
inline constexpr float kRampCeiling = 2.5f;
inline constexpr double kRampCeilingValue = 2.0;
inline constexpr double kRampFloorValue = 1.75;

// --- Mode 4 (Chaser clusters and gates) ----------------------------------------------------------
// Until this progress the cluster comes from a corner across the arena from the lead player.
inline constexpr float kCornerFreeFrom = 30.0f;
// Negative, so the cluster grows by one Chaser every twenty events (3 at the start).
inline constexpr float kClusterFactor = -0.05f;
inline constexpr float kClusterSpread = 60.0f;
// A cluster never holds more than this, however far a debug bump pushes the progress.
inline constexpr int32_t kClusterCountMax = 12;
inline constexpr int32_t kClusterBase = 3;
inline constexpr int32_t kCornerTries = 10;
inline constexpr int32_t kGateEvery = 3;  // gate pairs come at two of every three events
inline constexpr int32_t kGateEventsWithPair = 2;

// --- Mode 5 (batches) ---------------------------------------------------------------------------
// Negative, so a third batch joins at progress 20 and a fourth at 40.
inline constexpr float kBatchFactor = -0.05f;
inline constexpr int32_t kBatchBase = 2;
inline constexpr int32_t kBatchCountMax = 8;

// --- Mode 6 (Chasers) ----------------------------------------------------------------------------
// 3 s less 0.05 s an event; at 1.5 s or less it holds the floor value; the first waits 2 s.
inline constexpr float kChaserSlope = 0.05f;
inline constexpr double kChaserFloorValue = 0.75;
inline constexpr double kChaserCeilingValue = 2.0;

// --- Side order ----------------------------------------------------------------------------------
inline constexpr int32_t kEdgeSides = 4;
inline constexpr int32_t kEdgeIndexUnbuilt = 5;  // after a reset: no order built yet
inline constexpr int32_t kEdgeFlagStep = 5;       // progress per flagged (full-wall) position

// --- Mode 1: wave picker -------------------------------------------------------------------------
// The progress step of a mixed wave; also the second of the trio's thresholds, which rise in
// steps of a quarter or less so all five trios come.
inline constexpr float kPhaseStep = 0.5f;
inline constexpr float kTrioA = 0.25f;
inline constexpr float kWandererChance = 0.75f;
inline constexpr float kTrioD = 0.9f;
// The mixed waves' pause: kStartPause less 0.06 s a unit of progress, 0.7 s from progress 21.7
// on; the first wave of a game waits kMixCeilingValue (plus the opening's kDeathDelay).
inline constexpr float kPhaseSlope = 0.06f;
inline constexpr float kMixFloor = 0.7f;
inline constexpr double kMixFloorValue = 0.7;
inline constexpr double kMixCeilingValue = 1.5;
inline constexpr float kMixFrom = 20.0f;  // the late mix from here
inline constexpr float kDodgerChance = 0.8f;
inline constexpr float kExtraChanceA = 0.12f;
inline constexpr float kExtraChanceB = 0.3f;
inline constexpr float kWallPhaseChance = 0.2f;
inline constexpr float kTailCornerChance = 0.08f;
// Late-mix gates, in the order the extras join.
inline constexpr float kMixPairFrom = 30.0f;
inline constexpr float kChargerFromA = 40.0f;
inline constexpr float kLateChaserFrom = 50.0f;
inline constexpr float kChargerFromC = 60.0f;
inline constexpr float kLateChaser2From = 80.0f;
inline constexpr float kChargerFromB = 140.0f;
inline constexpr float kLateSplitterFrom = 160.0f;
// Late phase starts by one draw: corner, ring, triple, wall, else none.
inline constexpr float kStartCornerPhase = 0.07f;
inline constexpr float kStartRingPhase = 0.12f;
inline constexpr float kStartTriplePhase = 0.15f;
inline constexpr float kStartWallPhase = 0.2f;
// The second draw of a phase start picks its enemy.
inline constexpr float kKindDodger = 0.3f;
inline constexpr float kKindSplitter = 0.5f;
inline constexpr float kKindThird = 0.65f;
// Past this progress a new corner or triple phase runs longer.
inline constexpr float kCountScaleFrom = 100.0f;
inline constexpr float kCountScaleA = 120.0f;
inline constexpr float kCountScaleE = 190.0f;
inline constexpr float kCountFactorA = 1.2f;
inline constexpr float kCountFactorD = 2.5f;
inline constexpr float kCountFactorE = 3.0f;
inline constexpr float kTripleTwoBelow = 120.0f;
inline constexpr float kTripleThreeBelow = 150.0f;
inline constexpr float kTripleFourBelow = 180.0f;
// A random word to a fraction in [0, 1].
inline constexpr double kWordScale = 1.0 / 4294967296.0;

// --- Mode 1: phase machine -----------------------------------------------------------------------
// Corner phase: kCornerPhaseScale x (0.65 s less 0.004 s a unit of progress, at least 0.3 s).
inline constexpr float kCornerPhaseBase = 0.65f;
inline constexpr float kCornerPhaseSlope = 0.004f;
inline constexpr float kCornerPhaseFloor = 0.12f;
inline constexpr double kCornerPhaseFloorValue = 0.3;
inline constexpr double kCornerPhaseCeilingValue = 0.65;
inline constexpr float kCornerPhaseScale = 1.2f;
// Splitters are larger: longer corner pauses, wider rings.
inline constexpr float kSplitterPauseFactor = 1.4f;
// The phases that hand back scale their pause by kPhaseEndFactor (30), so their own ramps hold
// a thirtieth of the breather that follows: 0.1 s gives 3 s.
inline constexpr float kPhaseEndFactor = 30.0f;
inline constexpr float kRingPhaseBase = 0.75f;
inline constexpr float kRingPhaseFloor = 0.3f;
inline constexpr double kRingPhaseFloorValue = 0.1;
inline constexpr double kRingPhaseCeilingValue = 0.1;
inline constexpr float kTriplePhaseBase = 0.5f;
inline constexpr double kTriplePhaseFloorValue = 0.1;
inline constexpr double kTriplePhaseCeilingValue = 0.1;
inline constexpr float kInnerRingRadius = 160.0f;
inline constexpr float kOuterRingRadius = 260.0f;
inline constexpr float kThirdRingRadius = 360.0f;
inline constexpr float kThirdRingFrom = 50.0f;
inline constexpr float kThirdRingFactor = 2.5f;
inline constexpr float kPhaseChaserFrom = 15.0f;
inline constexpr float kPhaseDodgerFrom = 25.0f;
inline constexpr float kPhaseSplitterFrom = 60.0f;
inline constexpr float kPhaseLateFrom = 45.0f;
inline constexpr float kTripleChargerFrom = 70.0f;

// Every trio, kind and phase-start outcome can come: the thresholds rise within [0, 1).
static_assert(0.0f < kTrioA && kTrioA < kPhaseStep && kPhaseStep < kWandererChance &&
              kWandererChance < kTrioD && kTrioD < 1.0f);
static_assert(kKindDodger < kKindSplitter && kKindSplitter < kKindThird &&
              kKindThird < kWandererChance);
static_assert(kStartCornerPhase < kStartRingPhase && kStartRingPhase < kStartTriplePhase &&
              kStartTriplePhase < kStartWallPhase && kStartWallPhase < 1.0f);
static_assert(kExtraChanceA < kWallPhaseChance && kChanceMid < kDodgerChance);
// The bands come in order: two openings, then the early, middle and late mixes.
static_assert(kTimerRest + kPhaseStep < kStartPause && kStartPause < kWaveInterval &&
              kWaveInterval < kLateProgress && kLateProgress < kMixFrom);
// Each count factor band of a late corner phase can come, and the factors rise.
static_assert(kCountScaleFrom < kCountScaleA && kCountScaleA < kChargerFromB &&
              kChargerFromB < kLateSplitterFrom && kLateSplitterFrom < kCountScaleE);
static_assert(kCountFactorA < kBombDelay && kBombDelay < kStartPause &&
              kStartPause < kCountFactorD && kCountFactorD < kCountFactorE);
static_assert(kCountScaleFrom < kTripleTwoBelow && kTripleTwoBelow < kTripleThreeBelow &&
              kTripleThreeBelow < kTripleFourBelow);
// The ring and triple phases start late, where their ramps already sit on the floor, so the
// breather after them is the floor value times kPhaseEndFactor.
static_assert(kRingPhaseBase - kPhaseSlope * kMixFrom <= kRingPhaseFloor);
static_assert(kTriplePhaseBase - kPhaseSlope * kMixFrom <= kRingPhaseFloor);

}  // namespace title

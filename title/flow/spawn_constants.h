// The spawning's constants, by role: the factory's offsets and headings, the placements'
// clearances and corner points, the formations' spacing, the pacing's delays and cuts and the
// timed director's wave rules, each with its own value.
#pragma once

#include <cstdint>
#include <numbers>

#include "flow/flow_constants.h"
#include "objects/enemies/gate_post.h"
#include "wave_script/spawn_codes.h"
#include "world/arena.h"

namespace title {

// --- Pacing shares ------------------------------------------------------------------------------
// The chance of a near-lead placement and the share of the level a versus death removes.
inline constexpr float kNearLeadChance = 0.5f;
inline constexpr float kVersusCut = 0.5f;
// The pause after a bomb, in seconds, and the factor of the old level in the level cap.
inline constexpr float kBombDelay = 1.5f;
inline constexpr float kLevelGrowth = 1.5f;

// --- Headings -----------------------------------------------------------------------------------
// Objects move along (cos a, sin a): facing into the arena from each wall.
inline constexpr float kHeadingInFromNegX = 0.0f;
inline constexpr float kHeadingInFromPosX = std::numbers::pi_v<float>;
inline constexpr float kHeadingInFromNegY = std::numbers::pi_v<float> / 2.0f;
inline constexpr float kHeadingInFromPosY = -std::numbers::pi_v<float> / 2.0f;
// Half a turn: kAxisTurn x kCentring is the quarter turn between the axis headings, and a ring
// object turned by it faces the ring's centre.
inline constexpr float kAxisTurn = std::numbers::pi_v<float>;
inline constexpr double kTurnPeriod = 2.0 * std::numbers::pi;
inline constexpr double kInvTurnPeriod = 0.15915494309189535;
// Row objects face across their row, toward the centre line.
inline constexpr float kSideTurn = std::numbers::pi_v<float> / 2.0f;
// Every ring shares out one full turn.
inline constexpr float ring_angle_span = 2.0f * std::numbers::pi_v<float>;

// --- Factory ------------------------------------------------------------------------------------
inline constexpr float kDarterSpread = 24.0f;
inline constexpr float kPairSpread = 16.0f;
// The gate pair's geometry is the GatePost class's own.
inline constexpr float kGateSpread = gate_pair_spread;
inline constexpr float kGateMinHalfGap = gate_pair_min_spread;
static_assert(kCentring == gate_half_factor);
inline constexpr float kWobbleStartSpeed = 1.0f;

// --- Placement ----------------------------------------------------------------------------------
inline constexpr float kSpawnClearance = 150.0f;
inline constexpr float kTumblerClearance = 100.0f;
// The corner points are the arena's edge points; wall placements stay between them.
inline constexpr float kCornerNegX = edge_point_x0;
inline constexpr float kCornerPosX = edge_point_x1;
inline constexpr float kCornerNegY = edge_point_y0;
inline constexpr float kCornerPosY = edge_point_y1;
inline constexpr double kWallClampNegX = kCornerNegX;
inline constexpr double kWallClampPosX = kCornerPosX;
inline constexpr double kWallClampNegY = kCornerNegY;
inline constexpr double kWallClampPosY = kCornerPosY;

// --- Formations and test spawns -----------------------------------------------------------------
inline constexpr float kEdgeStart = 17.5f;
inline constexpr float kEdgeStep = 35.0f;
// How far inside the walls a formation's objects are made: clear of the wall for the largest
// enemy outline (about 20 units from its centre).
inline constexpr float kWallInset = 24.0f;
inline constexpr float kTestClearance = 100.0f;
inline constexpr float kTestRowStart = 40.0f;
inline constexpr float kTestRowSpacing = 30.0f;
inline constexpr float kTestInnerRadius = 100.0f;
inline constexpr float kTestOuterRadius = 180.0f;

// Places on a wall line from `start` while below `end` (the formations' loop, at compile time).
constexpr int32_t edge_line_places(float start, float end) {
  int32_t n = 0;
  for (float t = start; t < end; t += kEdgeStep) ++n;
  return n;
}
// The wave scripts count on 29 and 14 places on the long walls, 19 and 9 on the short ones.
static_assert(edge_line_places(kEdgeStart - kArenaExtentX, kArenaExtentX) == 29);
static_assert(edge_line_places(kEdgeStart - kArenaExtentX, kOrigin) == 14);
static_assert(edge_line_places(kEdgeStart - kArenaExtentY, kArenaExtentY) == 19);
static_assert(edge_line_places(kEdgeStart - kArenaExtentY, kOrigin) == 9);
// A clearance near the half height would leave no room to place anything.
static_assert(kSpawnClearance < kArenaExtentY * 0.5f && kTumblerClearance < kArenaExtentY * 0.5f);

// --- Pacing -------------------------------------------------------------------------------------
inline constexpr float kDeathDelay = 3.0f;    // seconds without waves after a death
inline constexpr float kBombCut = 0.3f;       // share of the level a bomb removes (at most 10)
inline constexpr int32_t kBombCutMax = 10;
inline constexpr int32_t kVersusCutMin = 20;
inline constexpr int32_t kDeathCutMax = 30;
// Time left (seconds) that picks the share of the level a death removes: later deaths cost more.
inline constexpr float kRemainHigh = 120.0f;
inline constexpr float kRemainMid = 60.0f;
inline constexpr float kRemainLow = 30.0f;
inline constexpr float kDeathCut1 = 0.2f;
inline constexpr float kDeathCut2 = 0.35f;
inline constexpr float kDeathCut4 = 0.7f;

// --- Timed director -----------------------------------------------------------------------------
inline constexpr float kWaveInterval = 6.0f;     // seconds between waves; the cap's constant term
inline constexpr float kCollectDiscount = 0.25f;  // a pickup's value against the next level
inline constexpr int32_t kWaveBaseTarget = 2;
inline constexpr int32_t kWaveSlotSpan = 80;       // the remaining points are taken modulo this
inline constexpr int32_t kBigSlotMin = 46;
inline constexpr int32_t kMidSlotMin = 16;
inline constexpr int32_t kSmallSlotMin = 6;
inline constexpr int32_t kBigSlotCost = 8;
inline constexpr int32_t kMidSlotCost = 4;
inline constexpr int32_t kSmallSlotCost = 2;
inline constexpr int32_t kTinySlotCost = 1;
inline constexpr int32_t kAttractorLevel = 46;
inline constexpr int32_t kAttractorCooldown = 4;
inline constexpr int32_t kGateLevel = 26;
inline constexpr int32_t kGateCooldown = 2;
// The cooldowns at program start: the first qualifying wave brings its special at once.
inline constexpr int32_t kAttractorCooldownStart = 0;
inline constexpr int32_t kGateCooldownStart = 0;

}  // namespace title

// The game flow's constants, by role, each with its own value.
#pragma once

#include <cstdint>
#include <numbers>

#include "foundation/title_constants.h"

namespace title {

// --- Shared values -------------------------------------------------------------------------
// kTimerRest = kOrigin = 0 comes from foundation/title_constants.h.
// The longest wait for a wave while the arena is (nearly) empty, in seconds; an even chance; the
// midpoint factor of a box sum.
inline constexpr float kEmptyArenaWait = 0.5f;
inline constexpr float kChanceMid = 0.5f;
inline constexpr float kCentring = 0.5f;
// Box sum (min + max) to the single-player centre target. At the standard zoom the scene camera
// shows 1280 x 720 units around its centre, a little more than the arena's 1000 x 660: leaning
// 2 x 0.03 of the way toward the player keeps the far walls on screen (the y axis binds:
// 330 + 0.06 x 330 = 350 < 360, the wall band's half width to spare) while the view still drifts
// with the ship. A half put the ship at the centre and, in a corner, half the screen past the walls.
inline constexpr float kMidScale = 0.03f;
inline constexpr float kStartDelay = 1.0f;

// Frame time of the video mode: 1/60 s, or 1/50 s in a 50 Hz mode (the renderer picks one).
inline constexpr float kFrameTime60Hz = 1.0f / 60.0f;
inline constexpr float kFrameTime50Hz = 1.0f / 50.0f;

// --- Arena -----------------------------------------------------------------------------------
// Half extents set by world_reset. With wall lines of 35-unit steps from 17.5 they give 29 and 14
// places on the long walls and 19 and 9 on the short ones, which the wave scripts count on.
inline constexpr float kArenaExtentX = 500.0f;
inline constexpr float kArenaExtentY = 330.0f;

// --- Session input ---------------------------------------------------------------------------
inline constexpr float kPressThreshold = 0.5f;     // above +: pressed one way; below -: the other
inline constexpr float kDeadZone = 0.25f;          // smaller magnitudes read 0
inline constexpr float kClampHigh = 0.95f;         // at or above: becomes kClampHighValue
inline constexpr float kClampHighValue = 1.0f;
inline constexpr float kClampLow = -0.95f;         // at or below: becomes kClampLowValue
inline constexpr float kClampLowValue = -1.0f;
inline constexpr int32_t kDirectionBlockFrames = 6;

// --- Mode rules ------------------------------------------------------------------------------
inline constexpr float kTimeLimitMode0 = 180.0f;   // seconds of a timed game
inline constexpr float kStageTimeLimit = 60.0f;    // seconds of a scripted stage
inline constexpr int32_t kDefaultLives = 3;
inline constexpr int32_t kDefaultBombs = 3;
inline constexpr int32_t kTimedModeLives = 0;
inline constexpr float kRespawnDelay = 1.0f;           // reset value of respawn_delay
inline constexpr float kRespawnDelayScripted = 2.0f;    // multiplayer in mode 2
inline constexpr float kRespawnDelayMultiplayer = 1.5f; // multiplayer in every other mode
inline constexpr float kSlotRespawnWait = kTimerRest;   // a slot's first join comes at once
inline constexpr float kSlotSpareFloat = kTimerRest;
inline constexpr float kPowerUpDropFirst = 10.0f;       // seconds to the first versus drop
// Multiplayer start offsets: one slot at the centre, two side by side, more in a square.
inline constexpr float kStartOffsetP = 150.0f;
inline constexpr float kStartOffsetQ = -150.0f;
inline constexpr uint64_t kFirstExtraScore = 100000;
inline constexpr int32_t kSideSpareReset = 10;
// Points of a multiplayer game by side count (row) and rank (column).
inline constexpr int32_t kPointsByRank[4][4] = {
    {1, 0, 0, 0}, {3, 1, 0, 0}, {4, 2, 1, 0}, {5, 3, 2, 1}};

// --- End of game -----------------------------------------------------------------------------
inline constexpr float kGameOverHold = 3.0f;  // seconds the last picture holds
// A cleared high-score entry's name, and the prefix of the first name of a joined co-op name.
// Empty, so the score page shows a cleared row as its placeholder.
inline constexpr const char* kEmptyName = "";
// A high-score entry's name from the gamer name (one string argument).
inline constexpr const char* kNameFormat = "%s";
// One piece of a joined co-op name: a prefix (kEmptyName or kJoinSeparator), then a gamer name.
inline constexpr const char* kJoinFormat = "%s%s";
inline constexpr const char* kJoinSeparator = " & ";

// --- Frame update ----------------------------------------------------------------------------
inline constexpr float kFlashDecay = 0.95f;   // per frame, not scaled by the frame time

// --- Versus drops ----------------------------------------------------------------------------
inline constexpr float kDropInterval = 20.0f;
inline constexpr float kDropClearance = 150.0f;
inline constexpr float kDropChance = 0.5f;
inline constexpr float kDropRadius = 120.0f;
inline constexpr float kDropAngle = std::numbers::pi_v<float>;  // a signed random to a full turn either way

// --- View --------------------------------------------------------------------------------------
inline constexpr float kZoomRate = 0.05f;
inline constexpr float kCentreRate = 0.1f;
inline constexpr float kCentreRateMulti = 0.05f;
inline constexpr float kMidScaleMulti = 0.70710678f;  // applied twice: a half
inline constexpr float kTrackRateA = 0.2f;
inline constexpr float kTrackRateB = 0.1f;
inline constexpr float kTrackRateC = 0.05f;
inline constexpr float kSpanScale = 2.0f;
// The scene view shows kViewHalfX x kViewHalfY around its centre at zoom 1 (the scene camera's
// 1280 x 720 units, render_constants.h; the debug rectangle's size).
inline constexpr float kViewHalfX = 640.0f;
inline constexpr float kViewHalfY = 360.0f;
// The whole-arena zoom S = the larger of extent x kSpanScale x kFit per axis. The view at zoom 1
// already shows the whole 1000 x 660 arena (it fills 92% of the screen's height), so S is 1 for
// it: players spread to the corners see the arena fill the height as together they see the
// single-player view, and only a larger arena zooms out (S = its half height over 330).
inline constexpr float kFitX = 1.0f / (kSpanScale * 500.0f);
inline constexpr float kFitY = 1.0f / (kSpanScale * 330.0f);
// The spread ratio is 0 (the single-player view) while the players' box stays within the
// margins and reaches 1 (the whole-arena zoom) when they are within 60 units of opposite walls:
// (880 - 400) / ((500 - 260) x 2) and (540 - 200) / ((330 - 160) x 2).
inline constexpr float kSpreadMarginX = 400.0f;
inline constexpr float kSpreadMarginY = 200.0f;
inline constexpr float kArenaMarginX = 260.0f;
inline constexpr float kArenaMarginY = 160.0f;
// In a game the scoreboard keeps the top kHudBandShare of the screen: its three lines end 108
// pixels down at 720 lines (54 layout units), its first two 67 down. The scene view is fitted
// between the top kSceneTopShare and the bottom kSceneBottomShare of the screen: at rest the
// walls' reach (kWallReach units past the extent, the grown outline and its glow band) begins at
// the band's edge, so what lies under the band is always outside the arena, and the walls stand
// as far above the screen's bottom as below the scoreboard's two lines (about 50 pixels each).
// The view's top edge may come no further into the arena than the walls reach, nor lower than
// at rest (so the bottom margin never shrinks below the top one).
inline constexpr float kHudBandShare = 0.16f;
inline constexpr float kSceneTopShare = 0.147f;
inline constexpr float kSceneBottomShare = 0.052f;
inline constexpr float kWallReach = 18.0f;
inline constexpr double kRatioLow = 0.0;
inline constexpr double kRatioHigh = 1.0;
inline constexpr float kPhaseRatio = 1.618034f;
inline constexpr double kPhaseWrapIn = 0.15915494309189535;  // 1 / (2 pi): angle to turns
inline constexpr double kPhaseWrapOut = 2.0 * std::numbers::pi;   // 2 pi: turns to angle
// A bomb's shake weight rises to 1 at the knee (kShakeKnee of its growth) and falls back to 0 as
// the blast reaches its full radius.
inline constexpr float kShakeKnee = 0.19f;
inline constexpr float kBlastRise = 1.0f / kShakeKnee;
inline constexpr float kBlastFall = 1.0f / (1.0f - kShakeKnee);
inline constexpr float kShakeScale = 8.0f;
inline constexpr float kShakeRate = 40.0f;  // initial shake_rate, radians per second

// --- Appear burst and attract screen -------------------------------------------------------------
inline constexpr int32_t kBurstRounds = 40;
inline constexpr int32_t kBurstRoundLarge = 64;
inline constexpr int32_t kBurstRoundSmall = 8;
inline constexpr float kBurstColourA = 0.5f;
inline constexpr float kBurstColourB = 1.0f;
inline constexpr float kBurstRadiusA = 12.0f;  // per-frame speeds, as every particle's
inline constexpr float kBurstRadiusB = 6.0f;
inline constexpr float kAttractSpread = 0.8f;
inline constexpr float kFireworkSpeed = 8.0f;
inline constexpr int32_t kAttractCycle = 300;
inline constexpr int32_t kAttractBursts = 10;
inline constexpr int32_t kAttractBurstParticles = 20;

}  // namespace title

// Step 14 of the frame update: the view's zoom and centre follow the players in a game and drift
// back to the arena's centre out of one; a bomb Blast shakes the view.
#include <algorithm>
#include <cmath>

#include "objects/player/blast.h"
#include "flow/flow_constants.h"
#include "flow/flow_globals.h"
#include "flow/frame_steps.h"
#include "objects/game_state.h"
#include "flow/session.h"
#include "objects/game_object.h"
#include "objects/object_lists.h"
#include "render/batch/glow_line_queue.h"
#include "foundation/frame_clock.h"
#include "render/view/views.h"
#include "world/arena.h"

namespace title {

float attract_timer = kTimerRest;
float shake_phase_a = kTimerRest;
float shake_phase_b = kTimerRest;
float shake_rate = kShakeRate;

namespace {

void Ease(float& v, float target, float rate) { v += (target - v) * rate; }
void Ease(Point2& v, const Point2& target, float rate) {
  Ease(v.x, target.x, rate);
  Ease(v.y, target.y, rate);
}

void DebugSquare(const Point2& c, float half, const Vec4& colour) {
  glow_rect_queue_add(Point2{c.x - half, c.y - half}, Point2{c.x + half, c.y + half}, colour);
}

// A spread ratio limited to kRatioLow..kRatioHigh; 0, negative and NaN take kRatioLow.
double ClampRatio(double r) {
  if (!(r > 0.0)) r = kRatioLow;
  if (!(r - static_cast<double>(1.0f) < 0.0)) r = kRatioHigh;
  return r;
}

void OutOfGame() {
  attract_timer += frame_time;
  Ease(view_zoom, 1.0f, kZoomRate);
  Ease(view_fit_top, kTimerRest, kZoomRate);
  Ease(view_fit_bottom, kTimerRest, kZoomRate);
  double ramp = attract_timer <= 0.0f ? kRatioLow : static_cast<double>(attract_timer);
  if (!(attract_timer - 1.0f < 0.0f)) ramp = kRatioHigh;
  const float k = static_cast<float>(ramp) * kCentreRate;
  view_centre.x -= view_centre.x * k;
  view_centre.y -= view_centre.y * k;
}

void InGame() {
  const GameState& g = game_state;
  Point2 lo{arena_extent_x, arena_extent_y};
  Point2 hi{-arena_extent_x, -arena_extent_y};
  if (g.view_track_slots != 0) {
    for (int32_t s = 0; s < g.slot_count && s < kMaxPlayerSlots; ++s) {
      PlayerSlot& slot = game_state.slots[s];
      const Point2 p = slot.player != nullptr ? slot.player->position : slot.rest_position;
      Point2* t = slot.track_points;
      if (g.multiplayer == 0) {
        t[0] = t[1] = t[2] = p;
      } else {
        Ease(t[0], p, kTrackRateA);
        Ease(t[1], t[0], kTrackRateB);
        Ease(t[2], t[1], kTrackRateC);
      }
      for (int32_t k = 0; k < 3; ++k) {
        if (view_debug_draw.value != 0) {
          DebugSquare(t[k], kSpanScale, Vec4{1.0f, 1.0f, kTimerRest, 1.0f});
        }
        lo = {std::min(lo.x, t[k].x), std::min(lo.y, t[k].y)};
        hi = {std::max(hi.x, t[k].x), std::max(hi.y, t[k].y)};
      }
    }
  }
  if (g.multiplayer == 0) {
    Ease(view_zoom, 1.0f, kZoomRate);
    Ease(view_centre, Point2{kMidScale * (lo.x + hi.x), kMidScale * (lo.y + hi.y)}, kCentreRate);
  } else {
    const float m = kMidScaleMulti * kMidScaleMulti;
    const Point2 target{m * (lo.x + hi.x), m * (lo.y + hi.y)};
    Ease(view_centre, target, kCentreRateMulti);
    const float sx = arena_extent_x * kSpanScale * kFitX;
    const float sy = arena_extent_y * kSpanScale * kFitY;
    const float whole = sx >= sy ? sx : sy;
    const double rx = ClampRatio(static_cast<double>(((hi.x - lo.x) - kSpreadMarginX) /
                                                     ((arena_extent_x - kArenaMarginX) * kSpanScale)));
    const double ry = ClampRatio(static_cast<double>(((hi.y - lo.y) - kSpreadMarginY) /
                                                     ((arena_extent_y - kArenaMarginY) * kSpanScale)));
    const double r = rx >= ry ? rx : ry;
    Ease(view_zoom, 1.0f + (whole - 1.0f) * static_cast<float>(r), kZoomRate);
    if (view_debug_draw.value != 0) {
      DebugSquare(target, kSpanScale, Vec4{1.0f, 1.0f, 1.0f, 1.0f});
      glow_rect_queue_add(lo, hi, Vec4{kTimerRest, 1.0f, kTimerRest, 1.0f});
      const float hx = std::min(view_zoom * kViewHalfX, arena_extent_x);
      const float hy = std::min(view_zoom * kViewHalfY, arena_extent_y);
      glow_rect_queue_add(Point2{view_centre.x - hx, view_centre.y - hy},
                          Point2{view_centre.x + hx, view_centre.y + hy},
                          Vec4{1.0f, kTimerRest, kTimerRest, 1.0f});
    }
  }
  attract_timer = kTimerRest;
}

// Keeps the band above the arena clear from a game's first frame (the grid fades in then, so the
// jump does not show): the view's top edge (centre - kViewHalfY x zoom, the world's y grows down
// the screen) stays at or above the walls' outer reach, and the view never rises above the
// arena's centre, which would lower the arena toward the screen's bottom. Out of a game the fit
// eases away.
void FitBelowHud() {
  view_fit_top = kSceneTopShare;
  view_fit_bottom = kSceneBottomShare;
  const float lowest = kViewHalfY * view_zoom - (arena_extent_y + kWallReach);
  if (view_centre.y > lowest) view_centre.y = lowest;
  if (view_centre.y < kTimerRest) view_centre.y = kTimerRest;
}

float WrapAngle(float angle) {
  const double q = static_cast<double>(angle) * kPhaseWrapIn;
  return static_cast<float>((q - std::nearbyint(q)) * kPhaseWrapOut);
}

void Shake() {
  const float u = shake_rate * frame_time;
  shake_phase_b = WrapAngle(shake_phase_b + u);
  shake_phase_a = WrapAngle(shake_phase_a + u * kPhaseRatio);
  float m = kTimerRest;
  for (const ListNode* n = object_lists[kListBlasts].next; n->owner != nullptr; n = n->next) {
    const auto* blast = static_cast<const Blast*>(n->owner);
    if (blast->kind != 0 || !(blast->max_radius > 0.0f)) continue;
    const float ratio = blast->blast_radius / blast->max_radius;
    const float w =
        ratio < kShakeKnee ? ratio * kBlastRise : 1.0f - (ratio - kShakeKnee) * kBlastFall;
    m = std::max(m, w);
  }
  const float amplitude = m * m;
  const double a = shake_phase_a;
  const double b = shake_phase_b;
  view_offset.x = kShakeScale * amplitude * static_cast<float>(std::cos(a)) *
                  static_cast<float>(std::cos(b));
  view_offset.y = kShakeScale * amplitude * static_cast<float>(std::cos(a)) *
                  static_cast<float>(std::sin(b));
}

}  // namespace

void view_update_step() {
  if (session_is_in_game() == 0) {
    OutOfGame();
  } else if (view_follow.value == 0) {
    attract_timer = kTimerRest;
  } else {
    InGame();
  }
  if (session_is_in_game() != 0) FitBelowHud();
  if (view_shake_enabled.value != 0) Shake();
}

}  // namespace title

#include "frontend/pages/ingame_page.h"

#include <algorithm>

#include "foundation/saturating_convert.h"
#include "frontend/game_flow_pages.h"
#include "frontend/menu/frontend_colours.h"
#include "frontend/menu/menu_state.h"
#include "frontend/menu/ui_panels.h"
#include "frontend/pages/hud_helpers.h"
#include "strings/fixed_texts.h"
#include "strings/string_slots.h"
#include "objects/game_state.h"
#include "objects/game_words.h"
#include "flow/session.h"
#include "objects/sides.h"
#include "online/friends_board.h"
#include "online/settings_record.h"
#include "online/user_slots.h"
#include "render/text/stroke_text.h"
#include "render/text/text_box.h"

namespace title {

namespace {

// Layout (layout units, 640 x 360): two lines near the top of the screen, inside the area the
// bent screen never crops; the score at the left, the timer, counter and icon rows in the
// centre, the comparison value at the right. In versus the rows of even sides start at the left,
// of odd sides end at the right. A third line (the wave counter, the award line) ends at 54, in
// the band the scene view leaves free above the arena (kHudBandShare of the height, 57.6), so no
// text of the scoreboard ever lies over the play.
constexpr float HUD_X_MID = 320.0f;
constexpr float HUD_Y_TOP = 18.0f;
constexpr float HUD_Y_VALUES = 30.0f;
constexpr float HUD_X_SCORE = 48.0f;
constexpr float HUD_X_BEST = 592.0f;
constexpr float HUD_BEST_LABEL_WIDTH = 150.0f;
constexpr float HUD_TEXT_SCALE_X = 8.0f;
constexpr float HUD_TEXT_SCALE_Y = 8.0f;
constexpr float TIMER_SCALE_Y = 12.0f;
constexpr float TIMER_MAX_WIDTH = 80.0f;
constexpr float COUNTER_SCALE = 7.0f;
constexpr float COUNTER_Y_LIVES = 32.0f;
constexpr float COUNTER_Y_WAVE = 44.0f;
constexpr float ICON_X_A = 250.0f;
constexpr float ICON_X_B = 390.0f;
constexpr float ICON_SCALE_SMALL = 0.8f;
constexpr float LIVES_X = 300.0f;
constexpr float BOMBS_X = 340.0f;
constexpr float HINT_Y = 44.0f;
// Award lines and versus rows at 10 units (20 pixels at 720 lines): read at a glance in play.
constexpr float HINT_SCALE = 10.0f;
constexpr float ROW_X_LEFT = 48.0f;
constexpr float ROW_X_RIGHT = 592.0f;
constexpr float ROW_SCALE_X = 10.0f;
constexpr float ROW_MAX_WIDTH = 250.0f;
constexpr float MARK_GAP = 6.0f;
// The game-over caption: large, centred over the arena's upper middle while the last picture holds.
constexpr float kGameOverY = 120.0f;
constexpr float kGameOverScale = 28.0f;
constexpr float kGameOverMaxWidth = 420.0f;
// The caption stands on a dark panel this far round its letters, so no object crosses them and
// most of the letters' glow falls on the panel, not the arena round it.
constexpr float kGameOverBackingMargin = 16.0f;
// The backing sinks what lies behind it further than a panel's fill (a panel's own halving and
// two more, an eighth), and the caption shines at half the warning colour: its glow spreads over
// the whole backing, and at full colour on a tighter panel it lit the backing brighter than the
// arena round it.
constexpr int kGameOverBackingHalvings = 2;
constexpr float kGameOverCaptionLevel = 0.5f;
constexpr float K_HUNDRED = 100.0f;
constexpr float FADE_FULL = 1.0f;
// Versus timers never show more than four minutes.
constexpr int32_t kVersusTimerCap = 240;
constexpr int32_t kWarningSeconds = 10;
constexpr int32_t kEndConditionClock = 2;
constexpr int32_t kSignedInOnline = 2;
constexpr uint8_t kGlyphLife = 12;
constexpr uint8_t kGlyphBomb = 2;

// Award bits of the held-awards word the mode 0 and mode 4 lines read.
constexpr uint32_t kAwardMode0 = 0x200;
constexpr uint32_t kAwardMode4First = 0x400;
constexpr uint32_t kAwardMode4Second = 0x800;

Vec4 Warning() {
  const Vec4& c = *frontend_colour(kColourSelected);
  return {c.x * HUD_FACTOR, c.y * HUD_FACTOR, c.z * HUD_FACTOR, c.w * HUD_FACTOR};
}
const Vec4& Normal() { return *frontend_colour(kColourText); }

void DrawTimer(int32_t remaining, const Vec4& colour) {
  text_printf_fit_centred(HUD_X_MID, HUD_Y_TOP, HUD_SCALE, TIMER_SCALE_Y, TIMER_MAX_WIDTH, colour,
                          F_TIME, remaining / 60, remaining % 60);
}

// Whole seconds left of a time-limited game, within 0..cap.
int32_t ClockRemaining(int32_t cap) {
  const int32_t remaining =
      float_to_int32_saturating(game_state.time_limit) - float_to_int32_saturating(game_state.game_clock);
  return std::clamp(remaining, 0, std::max(cap, 0));
}

void DrawWaveTimer() {
  const float remaining = std::clamp(game_state.stage_time_limit - game_state.stage_clock, 0.0f,
                                     std::max(game_state.stage_time_limit, 0.0f));
  const int32_t seconds = float_to_int32_saturating(remaining);
  const int32_t hundredths = float_to_int32_saturating(remaining * K_HUNDRED) % 100;
  text_printf_fit_centred(HUD_X_MID, HUD_Y_TOP, HUD_SCALE, TIMER_SCALE_Y, TIMER_MAX_WIDTH,
                          seconds < kWarningSeconds ? Warning() : Normal(), F_TIME_WAVE, seconds,
                          hundredths);
}

void DrawCounter(const SideRecord& side, float x, float y, float scale, bool centred) {
  const char* text = number_to_text_grouped(side.multiplier);
  if (centred) {
    text_printf_centred(x, y, scale, scale, Normal(), F_COUNTER, text);
  } else {
    text_printf(x, y, scale, scale, Normal(), F_COUNTER, text);
  }
}

void DrawStatusBlock(const SideRecord& side) {
  if (game_state.game_mode == kGameModeStages) {
    DrawWaveTimer();
    hud_draw_icon_count(ICON_X_A, HUD_Y_TOP, side.lives_flash, ICON_SCALE_SMALL, 2, side.lives,
                        kGlyphLife, 0);
    hud_draw_icon_count(ICON_X_B, HUD_Y_TOP, side.bombs_flash, ICON_SCALE_SMALL, 2, side.bombs,
                        kGlyphBomb, 0);
    DrawCounter(side, HUD_X_SCORE, COUNTER_Y_WAVE, HUD_TEXT_SCALE_Y, false);
  } else if (game_state.end_condition == kEndConditionClock) {
    const int32_t remaining = ClockRemaining(float_to_int32_saturating(game_state.time_limit));
    DrawTimer(remaining, remaining < kWarningSeconds ? Warning() : Normal());
    DrawCounter(side, ICON_X_A, HUD_Y_TOP, HUD_TEXT_SCALE_Y, true);
    hud_draw_icon_count(ICON_X_B, HUD_Y_TOP, side.bombs_flash, ICON_SCALE_SMALL, 2, side.bombs,
                        kGlyphBomb, 0);
  } else if (game_state.default_lives == 0) {
    DrawCounter(side, HUD_X_MID, HUD_Y_TOP, COUNTER_SCALE, true);
  } else {
    hud_draw_icon_count(LIVES_X, HUD_Y_TOP, side.lives_flash, K_ONE, 1, side.lives, kGlyphLife, 0);
    hud_draw_icon_count(BOMBS_X, HUD_Y_TOP, side.bombs_flash, K_ONE, 0, side.bombs, kGlyphBomb, 0);
    DrawCounter(side, HUD_X_MID, COUNTER_Y_LIVES, COUNTER_SCALE, true);
  }
}

struct Comparison {
  const char* label;
  int64_t value;
};

// The nearest friend above the player on the board whose score the player has not yet passed;
// -1 when there is none (the player leads the board, or has passed every friend). The own row
// is never chosen: the local board holds the player's own profile too, and comparing the score
// with itself says nothing.
int32_t FriendRowAhead(const FriendsBoardTable& t, int64_t score) {
  const int32_t rows = std::clamp(t.row_count, 0, kFriendsBoardRows);
  const int32_t above = t.own_row >= 0 && t.own_row < rows ? t.own_row : rows;
  const int64_t threshold = std::max<int64_t>(score, 1);
  for (int32_t k = above - 1; k >= 0; --k) {
    if (t.rows[k].score >= threshold) return k;
  }
  return -1;
}

// The best local score, the next friend ahead, or (with choice 1) the own board score. Whatever
// the source, the value is one the score has not passed and the label never names the player:
// once no friend is ahead the best score (at least the current one) stands in.
Comparison ComparisonValue(int64_t score) {
  Comparison c{strings_get(StringId::kBest), 0};
  const int32_t mode = game_mode_known(game_state.game_mode) ? game_mode_number(game_state.game_mode) : 0;
  const HighScoreTable& table = game_state.multiplayer != 0 ? game_state.coop_high_scores[mode]
                                                            : game_state.high_scores[mode];
  c.value = std::max(table.entries[kHighScoreBest].score, score);
  if (game_state.multiplayer != 0) return c;
  const int32_t owner = session_get_owner();
  const UserSlot& user = *user_slot_get(owner);
  const int32_t board = mode_to_board_index(game_state.game_mode);
  if (user.signin_state != kSignedInOnline || !friends_board_has_rows(&friends_board, board)) {
    return c;
  }
  const FriendsBoardTable& t = friends_board.tables[board];
  if (settings_for_user(owner)->choice == 1) {
    c.value = std::max(t.own_score, score);
    return c;
  }
  const int32_t ahead = FriendRowAhead(t, score);
  if (ahead < 0) return c;
  return {t.rows[ahead].name, t.rows[ahead].score};
}

int32_t Percent(int32_t count, int32_t threshold) {
  if (threshold == 0) return 100;  // no division by zero: any count has reached it
  const float p = float(count) / float(threshold) * K_HUNDRED;
  return std::clamp(float_to_int32_saturating(p), 0, 100);
}

void DrawAwardLine(const SideRecord& side) {
  const uint32_t held = user_slot_get(session_get_owner())->awarded_achievements;
  const bool clean = side.weapon_used == 0 && side.shield_used == 0;
  const auto line = [](const Vec4& colour, const char* format, auto... args) {
    text_printf_centred(HUD_X_MID, HINT_Y, HINT_SCALE, HINT_SCALE, colour, format, args...);
  };
  switch (game_state.game_mode) {
    case kGameModeZones:
      if (!clean || side.zones_captured < 10) return;
      if (side.zones_captured < 30) {
        line(Normal(), F_PROGRESS, strings_get(StringId::kZonesWithoutShot), side.zones_captured,
             30);
      } else {
        line(Normal(), F_DONE, strings_get(StringId::kZonesCaptured), side.zones_captured);
      }
      return;
    case kGameModeCalmRush:
      if (!clean || game_state.edge_wave_count < 4) return;
      if (game_state.edge_wave_count < 8) {
        line(Normal(), F_PROGRESS, strings_get(StringId::kRoundsWithoutShot),
             game_state.edge_wave_count, 8);
      } else {
        line(Normal(), F_DONE, strings_get(StringId::kRoundsSurvived), game_state.edge_wave_count);
      }
      return;
    case kGameModeTimed: {
      const PlayerSlot& first = game_state.slots[0];
      if ((held & kAwardMode0) != 0 || !(first.count_display_timer > UI_K0)) return;
      const float fade = first.count_display_timer < K_ONE ? first.count_display_timer : FADE_FULL;
      const Vec4& n = Normal();
      line(Vec4{n.x * fade, n.y * fade, n.z * fade, n.w}, F_PROGRESS,
           strings_get(StringId::kShardsCollected), std::clamp(first.award_count, 0, 75), 75);
      return;
    }
    case kGameModeEdges:
      if ((held & kAwardMode4First) == 0 && edge_marker_count > 24) {
        line(Normal(), F_PERCENT, strings_get(StringId::kGatesToFirstAward),
             Percent(edge_marker_count, edge_marker_threshold));
      } else if ((held & kAwardMode4Second) == 0 && edge_marker_count >= 25) {
        line(Normal(), F_PERCENT, strings_get(StringId::kGatesToSecondAward),
             Percent(edge_marker_count, 2 * edge_marker_threshold));
      }
      return;
    default:
      return;
  }
}

void DrawSingleSide() {
  const SideRecord& side = game_state.sides[0];
  DrawStatusBlock(side);
  const int64_t score = int64_t(side.score);
  text_printf(HUD_X_SCORE, HUD_Y_TOP, HUD_TEXT_SCALE_X, HUD_TEXT_SCALE_Y, Normal(), "%s",
              strings_get(StringId::kScore));
  text_printf(HUD_X_SCORE, HUD_Y_VALUES, HUD_TEXT_SCALE_X, HUD_SCALE, Normal(), LABEL_FORMAT,
              number_to_text_grouped(score));
  const Comparison c = ComparisonValue(score);
  // The label may be a friend's name: printed as text, never as a format.
  text_printf_fit_right(HUD_X_BEST, HUD_Y_TOP, HUD_TEXT_SCALE_X, HUD_TEXT_SCALE_Y,
                        HUD_BEST_LABEL_WIDTH, Normal(), "%s", c.label);
  text_printf_right(HUD_X_BEST, HUD_Y_VALUES, HUD_TEXT_SCALE_X, HUD_SCALE, Normal(), LABEL_FORMAT,
                    number_to_text_grouped(c.value));
  if (game_state.multiplayer == 0 && session_input_blocked() == 0) DrawAwardLine(side);
}

void DrawSideRow(int32_t i, int32_t leader, int64_t best, bool show_lives) {
  const SideRecord& side = game_state.sides[i];
  Vec4 colour;
  side_colour_get(&colour, side);
  const bool odd = (i & 1) != 0;
  const float x = odd ? ROW_X_RIGHT : ROW_X_LEFT;
  const float y = (i & 2) != 0 ? HUD_Y_VALUES : HUD_Y_TOP;
  const bool tied = leader < 0 && int64_t(side.score) == best;
  const auto add_mark = [&](TextBox* box) -> TextBoxLine* {
    if (i == leader) return side_row_add_leader_mark(side, box, colour);
    if (tied) return side_row_add_tied_mark(side, box);
    return nullptr;
  };
  TextBox box;
  text_box_init(&box);
  if (!odd) {
    TextBoxLine* marks = side_row_add_marks(side, &box, colour);
    TextBoxLine* lives = show_lives ? side_row_add_lives(side, &box, colour) : nullptr;
    if (TextBoxLine* sep = lives != nullptr ? lives : marks) sep->gap_after += HUD_SCALE;
    if (TextBoxLine* counter = side_row_add_collected(side, &box, colour)) {
      counter->gap_after += HUD_SCALE;
      counter->align = kTextItemLeft;
    }
    if (TextBoxLine* score = side_row_add_score(side, &box, colour)) score->align = kTextItemRight;
    if (TextBoxLine* mark = add_mark(&box)) mark->gap_before = MARK_GAP;
  } else {
    if (TextBoxLine* mark = add_mark(&box)) mark->gap_after = MARK_GAP;
    if (TextBoxLine* score = side_row_add_score(side, &box, colour)) {
      score->gap_after += HUD_SCALE;
      score->align = kTextItemLeft;
    }
    if (TextBoxLine* counter = side_row_add_collected(side, &box, colour)) {
      counter->gap_after += HUD_SCALE;
      counter->align = kTextItemRight;
    }
    side_row_add_marks(side, &box, colour);
    if (show_lives) side_row_add_lives(side, &box, colour);
  }
  text_box_draw_row(&box, x, y, ROW_SCALE_X, HINT_SCALE, odd ? kTextRowEnd : kTextRowStart,
                    ROW_MAX_WIDTH);
}

void DrawSeveralSides() {
  const int32_t n = std::min(game_state.side_count, kMaxSides);
  int32_t leader = -1;
  int64_t best = INT64_MIN;
  for (int32_t i = 0; i < n; ++i) {
    const int64_t score = int64_t(game_state.sides[i].score);
    if (score > best) {
      best = score;
      leader = i;
    } else if (score == best) {
      leader = -1;
    }
  }
  const bool show_lives = !(game_state.default_lives <= 0 && (game_state.mode_flags & 1u) != 0);
  for (int32_t i = 0; i < n; ++i) DrawSideRow(i, leader, best, show_lives);
  if (game_state.end_condition == kEndConditionClock) DrawTimer(ClockRemaining(kVersusTimerCap), Normal());
  if (game_state.game_mode == kGameModeStages) DrawWaveTimer();
}

}  // namespace

void menu_open_ingame_page() { menu_open({.draw = ingame_page_draw}); }

void ingame_page_draw() {
  if (game_state.side_count <= 1) {
    DrawSingleSide();
  } else {
    DrawSeveralSides();
  }
  // From the frame a game ends until the results: whatever ended it (the last touch, the clock,
  // the command), the arena says so while it holds its last picture.
  if (session_gameplay_held()) {
    const char* caption = strings_get(StringId::kGameOver);
    const float half =
        std::min(text_measure(caption) * kGameOverScale, kGameOverMaxWidth) * 0.5f +
        kGameOverBackingMargin;
    const float x0 = HUD_X_MID - half, x1 = HUD_X_MID + half;
    const float y0 = kGameOverY - kGameOverBackingMargin;
    const float y1 = kGameOverY + kGameOverScale + kGameOverBackingMargin;
    ui_draw_dark_fill(x0, y0, x1, y1, kGameOverBackingHalvings);
    ui_draw_panel(x0, y0, x1, y1, frontend_colour(kColourPanel), PANEL_NO_GRID);
    text_printf_fit_centred(HUD_X_MID, kGameOverY, kGameOverScale, kGameOverScale,
                            kGameOverMaxWidth, vec4_scaled(Warning(), kGameOverCaptionLevel),
                            "%s", caption);
  }
}

void ingame_backdrop_draw() { ingame_page_draw(); }

}  // namespace title

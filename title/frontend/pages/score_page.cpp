#include "frontend/pages/score_page.h"

#include <algorithm>
#include <cstring>

#include "frontend/menu/frontend_colours.h"
#include "frontend/menu/menu_layout.h"
#include "frontend/pages/mode_page.h"
#include "frontend/pages/score_panels.h"
#include "strings/fixed_texts.h"
#include "strings/string_slots.h"
#include "objects/game_state.h"
#include "objects/game_words.h"
#include "flow/session.h"
#include "online/friends_board.h"
#include "frontend/pages/leaderboard_pages.h"
#include "online/user_slots.h"
#include "render/text/stroke_text.h"
#include "render/text/text_box.h"
#include "render/text/text_paragraph.h"

namespace title {

namespace {

// Layout (layout units, 640 x 360, y downwards); the bands themselves are in score_panels.h.
constexpr float SC_PAGE_TOP = 10.0f;
// The page's panel ends this far under the views' lower limit: clear of the best result's bar
// above it and of the wait's title panel below.
constexpr float kScorePageBelowContent = 4.0f;
constexpr float SC_TITLE_Y = 20.0f;
constexpr float SC_TITLE_SCALE_X = 18.0f;
constexpr float SC_TITLE_SCALE_Y = 14.0f;
constexpr float SC_TITLE_W = 560.0f;
constexpr float SC_LAST_BAR_H = 28.0f;
constexpr float SC_BEST_BAR_H = 22.0f;
// The best-result heading and bar under the list box, with a little air above the header band.
constexpr float SC_LOWER_RESERVE = 44.0f;
constexpr float SC_RECENT_NAME_X = 52.0f;
constexpr float SC_RECENT_SCORE_X = 308.0f;
constexpr float SC_RECENT_NAME_LIMIT = 250.0f;
constexpr float SC_COOP_NAME_LIMIT = 530.0f;
constexpr float SC_COOP_NAME_MARGIN = 8.0f;
constexpr float SC_FRIENDS_NAME_X = 332.0f;
constexpr float SC_FRIENDS_SCORE_X = 578.0f;
constexpr float SC_FRIENDS_NAME_LIMIT = 240.0f;
// Eight rows share the row area.
constexpr float SC_FRIENDS_ROW_FRACTION = 0.125f;
constexpr float SC_TRACK_DIM = 0.5f;
constexpr float SC_MESSAGE_SPACING = 4.0f;
constexpr float SC_MESSAGE_WRAP = 240.0f;

constexpr int32_t kRecentRows = 8;
constexpr int32_t kFriendsRows = 8;
constexpr int32_t kFirstRecent = 2;
constexpr int32_t kSignedInOnline = 2;

constexpr int32_t kColourThumb = 3;

const Vec4& colour(int32_t k) { return *frontend_colour(k); }

const HighScoreTable* mode_table(const HighScoreTable (&tables)[kGameModeCount]) {
  static const HighScoreTable kEmpty{};
  return game_mode_known(game_state.game_mode) ? &tables[game_mode_number(game_state.game_mode)] : &kEmpty;
}

bool same_entry(const HighScoreEntry& a, const HighScoreEntry& b) {
  return a.score == b.score && a.tag == b.tag && std::strcmp(a.name, b.name) == 0;
}

// The eight recent results from row top r0. The first row is highlighted when it is the last
// game itself. With a floor, a name keeps at least that width however wide its score.
struct RecentColumns {
  float name_x, score_right_x, name_limit, name_margin;
  bool width_floor;
};

void draw_recent(const HighScoreTable& t, float r0, const RecentColumns& c) {
  const HighScoreEntry& last = t.entries[0];
  for (int32_t i = 0; i < kRecentRows; ++i) {
    const HighScoreEntry& e = t.entries[kFirstRecent + i];
    const float y = r0 + float(i) * SC_ROW_H;
    const bool highlighted = i == 0 && last.score >= 1 && same_entry(e, last);
    if (e.name[0] == '\0') {
      text_printf(c.name_x, y, SC_TEXT_SCALE, SC_TEXT_SCALE, colour(kColourDim), "%s",
                  SC_PLACEHOLDER);
      text_printf_right(c.score_right_x, y, SC_TEXT_SCALE, SC_TEXT_SCALE, colour(kColourDim),
                        "%s", SC_PLACEHOLDER);
      continue;
    }
    const Vec4& rc = colour(highlighted ? kColourHighlight : kColourText);
    const char* s = number_to_text_grouped(e.score);
    float width = c.name_limit - (text_measure(s) * SC_TEXT_SCALE + c.name_margin);
    if (c.width_floor) width = std::max(width, UI_K1);
    text_printf_fit(c.name_x, y, SC_TEXT_SCALE, SC_TEXT_SCALE, width, rc, LABEL_FORMAT, e.name);
    text_printf_right(c.score_right_x, y, SC_TEXT_SCALE, SC_TEXT_SCALE, rc, LABEL_FORMAT, s);
  }
}

// The friends' list of the mode's board, or the message why there is none.
void draw_friends(float r0, float r1) {
  const int32_t board = mode_to_board_index(game_state.game_mode);
  if (!friends_board_has_rows(&friends_board, board)) {
    const UserSlot* u = user_slot_get(session_get_current_user());
    const uint32_t id = u->signin_state == kSignedInOnline ? StringId::kNoFriendsScores
                                                           : StringId::kSignInForFriends;
    text_printf_wrapped(SC_CAPTION_RIGHT_X, SC_CENTRING * (r0 + r1), SC_TEXT_SCALE, SC_TEXT_SCALE,
                        SC_MESSAGE_SPACING, kParagraphCentred, kParagraphMiddle, SC_MESSAGE_WRAP,
                        colour(kColourText), LABEL_FORMAT, strings_get(id));
    return;
  }
  const FriendsBoardTable& t = friends_board.tables[board];
  const int32_t n = std::clamp(t.row_count, 0, kFriendsBoardRows);
  const int32_t j0 =
      score_page_top_row < 0 ? 0 : std::min(score_page_top_row, std::max(n - kFriendsRows, 0));
  const float step = (r1 - r0 + SC_GAP) * SC_FRIENDS_ROW_FRACTION;
  const float lift = SC_CENTRING * (step - SC_GAP - SC_TEXT_SCALE);
  for (int32_t k = 0; k < kFriendsRows; ++k) {
    const int32_t j = j0 + k;
    if (j < 0 || j >= n) continue;
    const FriendsBoardRow& row = t.rows[j];
    const Vec4& rc = colour(j == t.own_row ? kColourHighlight
                                           : row.rank == 0 ? kColourDim : kColourText);
    const char* text =
        row.score >= 1 || row.rank != 0 ? number_to_text_grouped(row.score) : SC_PLACEHOLDER;
    const float w = text_measure(text);
    const float y = r0 + float(k) * step + lift;
    text_printf_fit(SC_FRIENDS_NAME_X, y, SC_TEXT_SCALE, SC_TEXT_SCALE,
                    SC_FRIENDS_NAME_LIMIT - w * SC_TEXT_SCALE, rc, LABEL_FORMAT, row.name);
    text_printf_right(SC_FRIENDS_SCORE_X, y, SC_TEXT_SCALE, SC_TEXT_SCALE, rc, LABEL_FORMAT, text);
  }
  const Vec4 thumb = vec4_scaled(colour(kColourThumb), SC_CENTRING);
  const Vec4 track = vec4_scaled(colour(kColourText), SC_TRACK_DIM);
  const Vec4 idle = vec4_scaled(colour(kColourDim), SC_CENTRING);
  // The list shows eight rows, so the bar is told eight: its thumb then matches the window.
  ui_draw_scrollbar(SC_LIST_RIGHT_X, r0, r1, float(j0), float(n), float(kFriendsRows), &thumb,
                    &track, &idle);
}

// The heading and bar of the last result; returns the y under them.
float draw_last_result(const HighScoreTable& t) {
  float y = SC_TOP_Y;
  y += score_draw_heading(y, strings_get(StringId::kResultsLastGame));
  y += score_draw_value_bar(y, SC_LAST_BAR_H, t.entries[0].score);
  return y;
}

void draw_best_result(const HighScoreTable& t, float y) {
  const float advance = score_draw_heading(y, strings_get(StringId::kResultsBest));
  score_draw_value_bar_b(y + advance, SC_BEST_BAR_H, t.entries[1].score);
}

}  // namespace

// The wait for a game's saves draws this page under its title (string 129, flagged), which the
// score page itself has not: both lay the views out above that title's block, so nothing moves
// when the wait ends and the wait's title stands under the page's panel, in the room the page
// keeps free for it.
float score_content_bottom() {
  const float under_wait_title =
      MENU_BASE_Y - menu_title_block_height(StringId::kSavingWait, 1) - MENU_TEXT_SCALE;
  return std::min(menu_state.layout_y, under_wait_title);
}

void score_page_draw() {
  const PanelGridWeight calm(kRowsPanelGridWeight);
  ui_draw_panel_std(SC_PAGE_TOP, score_content_bottom() + kScorePageBelowContent);
  text_printf_fit_centred(SC_CENTRE_X, SC_TITLE_Y, SC_TITLE_SCALE_X, SC_TITLE_SCALE_Y, SC_TITLE_W,
                          colour(kColourText), LABEL_FORMAT, strings_get(StringId::kResults));
  if (game_state.multiplayer == 0) {
    score_view_single();
  } else if (game_state.side_count <= 1) {
    score_view_coop();
  } else {
    score_view_versus();
  }
}

void score_page_header(TextBox* box) {
  text_box_add_printf(box, colour(kColourHighlight), "%s", HINT_GLYPH_51);
  text_box_add_string(box, colour(kColourText), StringId::kHintContinue);
}

void score_page_back(SessionInput* /*controls*/, MenuItemRef /*item*/) { menu_open_mode_select(); }

void score_view_single() {
  const HighScoreTable& t = *mode_table(game_state.high_scores);
  float y = draw_last_result(t);
  y += score_draw_captions(y, strings_get(StringId::kResultsRecentGames),
                           strings_get(StringId::kResultsFriends));
  const float box_top = y;
  const float bottom = score_content_bottom();
  const float height = bottom - (SC_LOWER_RESERVE + box_top);
  score_draw_split_box(box_top, height);
  const float r0 = box_top + SC_GAP;
  const float r1 = bottom - SC_LOWER_RESERVE - SC_GAP;
  draw_recent(t, r0, {SC_RECENT_NAME_X, SC_RECENT_SCORE_X, SC_RECENT_NAME_LIMIT, 0.0f, false});
  draw_friends(r0, r1);
  draw_best_result(t, box_top + (height + SC_GAP));
}

void score_view_coop() {
  const HighScoreTable& t = *mode_table(game_state.coop_high_scores);
  float y = draw_last_result(t);
  y += score_draw_heading(y, strings_get(StringId::kResultsRecentGames));
  const float box_top = y;
  const float height = score_content_bottom() - (box_top + SC_LOWER_RESERVE);
  score_draw_box(box_top, height);
  draw_recent(t, box_top + SC_GAP,
              {SC_RECENT_NAME_X, SC_LIST_RIGHT_X, SC_COOP_NAME_LIMIT, SC_COOP_NAME_MARGIN, true});
  draw_best_result(t, box_top + height + SC_GAP);
}

}  // namespace title

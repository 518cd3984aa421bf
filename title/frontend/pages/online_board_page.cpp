// The online leaderboard page: draws the leaderboard view (offline, loading, no rows, or ten
// row slots with rank, name and score), its legend, and turns the pad into highlight moves,
// page flips, view changes, the gamer card and back.
#include <algorithm>
#include <cmath>

#include "audio/cues/cue_ids.h"
#include "frontend/menu/frontend_colours.h"
#include "frontend/menu/ui_panels.h"
#include "strings/fixed_texts.h"
#include "strings/string_slots.h"
#include "flow/session.h"
#include "frontend/pages/leaderboard_pages.h"
#include "online/leaderboard_view.h"
#include "online/online_log.h"
#include "online/user_slots.h"
#include "render/text/stroke_text.h"
#include "render/text/text_box.h"
#include "runtime/online/gamer_card_ui.h"
#include "runtime/online/signin_ui.h"

namespace title {

// Runs one menu page over the shared leaderboard_view. Opening the page registers its draw, input
// and header callbacks, resets the view and, for a user on Live, starts the first read. From then
// on the draw and header callbacks pick what to show from the view's flags and rows, while the
// input callback moves the highlight or asks the leaderboard module for another page or view.
// While the view is busy or has a refresh pending, drawing shows the loading state and input
// accepts nothing but back.
float online_board_loading_clock = 0.0f;

namespace {

// Layout (layout units, 640 x 360, y downwards).
constexpr float kObPageTop = 10.0f;
constexpr float kObPageBottom = 302.0f;
constexpr float kObLeftX = 40.0f;
constexpr float kObRightX = 600.0f;
constexpr float kObCentreX = 320.0f;
constexpr float kObTitleTop = 16.0f;
constexpr float kObTitleBottom = 42.0f;
constexpr float kObTitleY = 22.0f;
constexpr float kObTitleScaleX = 14.0f;
constexpr float kObTitleScaleY = 12.0f;
constexpr float kObTitleWidth = 540.0f;
constexpr float kObListTop = 50.0f;
constexpr float kObListBottom = 296.0f;
constexpr float kObFrameInset = 4.0f;
constexpr float kObSlotX0 = 52.0f;
constexpr float kObSlotX1 = 588.0f;
constexpr float kObSlotTop = 56.0f;
// Slot n starts at 56 + 23.5 n, so the tenth (n = 9) spans 267.5 to 287.5 and stays above the
// inner frame's lower edge at 292. A change to the step, the slot height or the page's row count
// has to keep that fit.
constexpr float kObSlotStep = 23.5f;
constexpr float kObSlotH = 20.0f;
constexpr float kObTextScale = 9.0f;
constexpr float kObTextLift = 5.5f;  // text baseline within a slot: (slot - text) / 2
constexpr float kObRankCentreDx = 34.0f;
constexpr float kObNameDx = 76.0f;
constexpr float kObNameWidth = 280.0f;
constexpr float kObScoreRightDx = 524.0f;
constexpr float kObMessageWidth = 500.0f;
// A message stands in the first slot, on a row's text line: the list's middle falls between two
// slots, where their edges would strike the text through. The loading markers leave that slot free.
constexpr int32_t kObMessageSlot = 0;
// Slot brightness: even and odd panels, even and odd row texts.
constexpr float kObPanelEven = 0.8f;
constexpr float kObPanelOdd = 0.55f;
constexpr float kObTextEven = 1.0f;
constexpr float kObTextOdd = 0.8f;
// The selected row's text: base + swing x cos(pulse).
constexpr float kObSelectedBase = 0.8f;
// With base 0.8 the selected row's brightness runs from 0.6 to 1.0, so it never exceeds the full
// text colour.
constexpr float kObSelectedSwing = 0.2f;
// Loading animation: clock step per drawn frame, phase step per slot, marker swing.
constexpr float kObLoadingStep = 0.1f;
constexpr float kObLoadingPhase = 0.6f;
// Markers sway between x = 120 and x = 520 around the centre at 320, which keeps their centres
// inside the slot's 52 to 588.
constexpr float kObLoadingSwing = 200.0f;

// Colours of the page (front-end colour entries).
constexpr int32_t kPanelColour = kColourPanel;
constexpr int32_t kSelectedPanelColour = kColourSelected;
constexpr int32_t kTextColour = kColourText;
constexpr int32_t kLegendColour = kColourHighlight;
constexpr int32_t kDimmedColour = kColourDim;
constexpr int32_t kEmptySlotColour = kColourDisabledPanel;

// Strings.
constexpr uint32_t kViewNames[kLeaderboardViewKinds] = {
    StringId::kViewFriends, StringId::kViewAroundMe, StringId::kViewTopScores};
constexpr float kLegendGlyphGap = 3.0f;
constexpr float kLegendPairGap = 16.0f;

// Input bits and cues.
constexpr uint32_t kPressBack = kInputBack;
constexpr uint32_t kPressModePageBack = kInputY;  // the bit that opened the page there
constexpr uint32_t kPressUp = kInputUp;
constexpr uint32_t kPressDown = kInputDown;
constexpr uint32_t kPressAccept = kInputStart | kInputA;
constexpr uint32_t kPressView = kInputX;
// Holding one of these turns the view button into a jump to the last page. The right stick also
// flips pages but is not part of this mask.
constexpr uint32_t kHeldLastPage = kInputLeftShoulder | kInputRightShoulder |
                                   kInputLeftTrigger | kInputRightTrigger;  // 0x780
constexpr uint32_t kPressPageUp = kInputLeftShoulder | kInputLeftTrigger | kInputRightStickUp;
constexpr uint32_t kPressPageDown =
    kInputRightShoulder | kInputRightTrigger | kInputRightStickDown;
constexpr int32_t kSignedInLocal = 1;
constexpr int32_t kSignedInOnline = 2;

const Vec4& colour(int32_t k) { return *frontend_colour(k); }

LeaderboardView& view() { return leaderboard_view; }

// The index is checked before the table is read, so a board outside the table gets the fallback
// title instead of an out-of-range read.
const char* board_name(int32_t board) {
  return board >= 0 && board < kLeaderboardBoardCount ? strings_get(kBoardNameIds[board])
                                                      : OB_FALLBACK_TITLE;
}

const char* view_name(int32_t kind) {
  return kind >= 0 && kind < kLeaderboardViewKinds ? strings_get(kViewNames[kind])
                                                   : OB_FALLBACK_TITLE;
}

float slot_y(int32_t slot) { return kObSlotTop + float(slot) * kObSlotStep; }

void draw_slot(int32_t slot, const Vec4& c) {
  const float y = slot_y(slot);
  // Slots are plain bars: a grid of their own over the list's would crowd the rows.
  ui_draw_panel(kObSlotX0, y, kObSlotX1, y + kObSlotH, &c, PANEL_NO_GRID);
}

// Draws from the given slot to the end of the page: 0 gives a wholly empty page, and a value equal
// to the page's row count draws nothing.
void draw_empty_slots(int32_t from) {
  for (int32_t slot = from; slot < kLeaderboardPageRows; ++slot) {
    draw_slot(slot, colour(kEmptySlotColour));
  }
}

void draw_message(uint32_t id) {
  text_printf_fit_centred(kObCentreX, slot_y(kObMessageSlot) + kObTextLift,
                          kObTextScale, kObTextScale, kObMessageWidth, colour(kTextColour),
                          LABEL_FORMAT, strings_get(id));
}

// The loading marker of each slot after the message's sways along its slot, each slot a phase
// step behind.
void draw_loading_markers() {
  for (int32_t slot = kObMessageSlot + 1; slot < kLeaderboardPageRows; ++slot) {
    const float offset =
        std::sin(online_board_loading_clock + float(slot) * kObLoadingPhase) * kObLoadingSwing;
    text_printf_centred(kObCentreX + offset, slot_y(slot) + kObTextLift, kObTextScale,
                        kObTextScale, colour(kDimmedColour), LABEL_FORMAT, OB_LOADING_MARKER);
  }
}

// Draws the filled rows first and then pads the page with empty slots, so the list keeps its
// height on a short page. With 7 rows, slots 0 to 6 are filled and 7 to 9 are empty.
void draw_rows() {
  const LeaderboardView& v = view();
  const uint64_t own = user_slot_get(session_get_current_user())->xuid;
  // The count is limited to the page before it is used as an index bound: 12 would give 10 and a
  // negative count 0, so page_rows is not read beyond one page.
  const int32_t n = std::clamp(v.row_count, 0, kLeaderboardPageRows);
  for (int32_t i = 0; i < n; ++i) {
    const bool even = i % 2 == 0;
    const bool selected = i == v.selected_row;
    const Vec4 panel =
        selected ? colour(kSelectedPanelColour)
                 : vec4_scaled(colour(kPanelColour), even ? kObPanelEven : kObPanelOdd);
    draw_slot(i, panel);
    const LeaderboardRow& row = v.page_rows[i];
    // The own-row test needs a non-zero id, otherwise a user without one would match every row
    // whose id is also 0.
    leaderboard_draw_row(selected, row, even, own != 0 && row.xuid == own, kObSlotX0, slot_y(i));
  }
  draw_empty_slots(n);
}

void add_legend(TextBox* box, const char* glyphs, uint32_t label, const Vec4& glyph_colour,
                const Vec4& label_colour) {
  if (TextBoxLine* glyph = text_box_add_printf(box, glyph_colour, "%s", glyphs)) {
    // The count is tested after the glyph has been added, so a count of 1 means this glyph stands
    // first and gets no gap before it. Later pairs are set 16 units apart, while each glyph stays
    // 3 units from its own label.
    if (box->lines_used > 1) glyph->gap_before = kLegendPairGap;
    glyph->gap_after = kLegendGlyphGap;
  }
  text_box_add_string(box, label_colour, label);
}

// The cue plays even when no back handler is set. The handler receives item id -1, since no menu
// item was chosen.
void go_back(SessionInput* controls) {
  menu_play_cue(kCueMenuBack);
  if (MenuHandler back = menu_back_handler()) back(controls, MenuItemRef{-1, 0});
}

// The cue depends on the result of the move, so a refused move stays silent.
void page_move_with_cue(int32_t delta) {
  if (leaderboard_page_move(delta)) menu_play_cue(kCueMenuSelect);
}

// Opens the gamer card of the highlighted row for a user signed in locally or online, and the
// sign-in panel for any other state. Without a current user it returns before the cue and before
// the user slot is looked up.
void accept_row() {
  const int32_t user = session_get_current_user();
  if (user == -1) return;
  menu_play_cue(kCueMenuSelect);
  const LeaderboardView& v = view();
  const int32_t state = user_slot_get(user)->signin_state;
  if (state == kSignedInLocal || state == kSignedInOnline) {
    // The highlight is checked against both the row count and the page size, because it indexes
    // page_rows directly.
    if (v.selected_row >= 0 && v.selected_row < std::min(v.row_count, kLeaderboardPageRows)) {
      zev::kernel::XShowGamerCardUI(static_cast<uint32_t>(user),
                                    v.page_rows[v.selected_row].xuid);
    }
  } else {
    zev::kernel::XShowSigninUI(1, 0);
  }
}

}  // namespace

// Also called by online_board_input to restart the page once the user is on Live; that call passes
// the current back handler and origin on, so back still leads to the same place. Every field set
// here is in place before leaderboard_fetch, which takes no arguments and can only go by shared
// state. A user who is not on Live gets an empty view and no read.
void menu_open_online_leaderboard(int32_t board, MenuHandler back_handler,
                                  uint8_t opened_from_mode_page) {
  menu_open({.back = back_handler, .draw = online_board_draw, .input = online_board_input});
  menu_set_header_callback(online_board_header);
  LeaderboardView& v = view();
  v.start = 0;
  v.total = 0;
  v.selected_row = 0;
  v.row_count = 0;
  v.friends_rows_count = 0;
  v.opened_from_mode_page = opened_from_mode_page != 0;
  v.board_index = board;
  v.view_kind = kLeaderboardViewFriends;
  v.centre_request = false;
  TITLE_LOG_DEBUG(OnlineLog(), "Online leaderboard page: board %d%s", board,
                  opened_from_mode_page != 0 ? " (from the mode page)" : "");
  if (user_current_on_live()) leaderboard_fetch();
}

void online_board_header(TextBox* box) {
  const LeaderboardView& v = view();
  // The first three hints are dimmed when the view is loading or the user is off Live. Back keeps
  // its normal colours because online_board_input handles it ahead of those checks.
  const bool active = !v.busy && !v.refresh_pending && user_current_on_live();
  const Vec4& glyph = colour(active ? kLegendColour : kDimmedColour);
  const Vec4& label = colour(active ? kTextColour : kDimmedColour);
  add_legend(box, OB_HINT_GLYPH_49, StringId::kLegendChangeView, glyph, label);
  add_legend(box, HINT_GLYPH_44, StringId::kHintMove, glyph, label);
  add_legend(box, OB_HINT_GLYPH_50, StringId::kLegendPage, glyph, label);
  add_legend(box, HELP_HINT_BACK_GLYPH, StringId::kHintBack, colour(kLegendColour),
             colour(kTextColour));
}

void online_board_draw() {
  const LeaderboardView& v = view();
  // The object needs a name: it then lives to the end of the function and covers all the panels
  // below, whereas an unnamed temporary would be gone at the end of this statement.
  const PanelGridWeight calm(kRowsPanelGridWeight);
  ui_draw_panel_std(kObPageTop, kObPageBottom);
  ui_draw_panel(kObLeftX, kObTitleTop, kObRightX, kObTitleBottom, &colour(kPanelColour),
                PANEL_NO_GRID);
  ui_draw_panel(kObLeftX, kObListTop, kObRightX, kObListBottom, &colour(kPanelColour),
                PANEL_NO_GRID);
  text_printf_fit_centred(kObCentreX, kObTitleY, kObTitleScaleX, kObTitleScaleY,
                          kObTitleWidth, colour(kTextColour), OB_TITLE_FORMAT,
                          board_name(v.board_index), view_name(v.view_kind));
  ui_draw_panel(kObLeftX + kObFrameInset, kObListTop + kObFrameInset,
                kObRightX - kObFrameInset, kObListBottom - kObFrameInset,
                &colour(kPanelColour), PANEL_NO_FILL);
  // The order of the tests decides what shows. Being off Live hides rows that are still held, and
  // loading comes before the no-rows flag and the rows. In each message state the empty slots are
  // drawn first so that the text lies on top of them.
  if (!user_current_on_live()) {
    draw_empty_slots(0);
    draw_message(StringId::kSignInForLeaderboards);
  } else if (v.busy || v.refresh_pending) {
    // Advances only on frames that draw the loading state, so the speed follows the frame rate: at
    // 0.1 per frame a full sway takes about 63 frames.
    online_board_loading_clock += kObLoadingStep;
    draw_empty_slots(0);
    draw_loading_markers();
    draw_message(StringId::kLoading);
  } else if (v.no_rows) {
    draw_empty_slots(0);
    draw_message(StringId::kNoScoresYet);
  } else {
    draw_rows();
  }
}

// Selection takes precedence over the own-row colour, which takes precedence over the even and odd
// shades. A rank of 0 or less marks a row without a score: its rank is left out and the
// placeholder stands in for the score, but the name is still drawn.
void leaderboard_draw_row(bool selected, const LeaderboardRow& row, bool even, bool own, float x,
                          float y) {
  Vec4 c;
  if (selected) {
    c = vec4_scaled(colour(kTextColour),
                    kObSelectedBase + kObSelectedSwing * std::cos(menu_state.pulse));
  } else if (own) {
    c = colour(kLegendColour);
  } else {
    c = vec4_scaled(colour(kTextColour), even ? kObTextEven : kObTextOdd);
  }
  const float ty = y + kObTextLift;
  if (row.rank > 0) {
    text_printf_centred(x + kObRankCentreDx, ty, kObTextScale, kObTextScale, c, LABEL_FORMAT,
                        number_to_text_grouped(row.rank));
  }
  text_printf_fit(x + kObNameDx, ty, kObTextScale, kObTextScale, kObNameWidth, c, LABEL_FORMAT,
                  row.name);
  const char* score = row.rank > 0 ? number_to_text_grouped(row.score) : SC_PLACEHOLDER;
  text_printf_right(x + kObScoreRightDx, ty, kObTextScale, kObTextScale, c, LABEL_FORMAT,
                    score);
}

// Back is tested first so that the page can be left during a read. The Y button counts as back
// only when the page was opened from the mode page.
void online_board_input(SessionInput* controls) {
  LeaderboardView& v = view();
  const uint32_t pressed = controls->pressed;
  if ((pressed & kPressBack) != 0 ||
      (v.opened_from_mode_page && (pressed & kPressModePageBack) != 0)) {
    go_back(controls);
    return;
  }
  if (v.busy || v.refresh_pending) return;
  // Pulls the highlight back into range when a new page has fewer rows: row 9 on a page of 4
  // becomes 3. The inner max keeps the upper bound at 0 for an empty page, as std::clamp requires
  // a bound no lower than the first.
  v.selected_row = std::clamp(v.selected_row, 0, std::max(v.row_count - 1, 0));
  if (v.row_count > 0) {
    if ((pressed & kPressUp) != 0) {
      if (v.selected_row > 0) {
        menu_play_cue(kCueMenuMove);
        --v.selected_row;
      } else {
        // On the first row, up asks for the previous page instead; down on the last row does the
        // same in the other direction.
        page_move_with_cue(-kLeaderboardPageRows);
      }
    }
    if ((pressed & kPressDown) != 0) {
      if (v.selected_row < v.row_count - 1) {
        menu_play_cue(kCueMenuMove);
        ++v.selected_row;
      } else {
        page_move_with_cue(kLeaderboardPageRows);
      }
    }
    if ((pressed & kPressAccept) != 0) accept_row();
  }
  if (!user_current_on_live()) return;
  // This has to come before the plain view test, because the same press satisfies both and would
  // otherwise change the view.
  if ((controls->held & kHeldLastPage) != 0 && (pressed & kPressView) != 0) {
    // Moves by the whole length of the board, which reaches past the end from any start: 95 rows
    // from row 20 would be 115. Limiting the move is left to leaderboard_page_move.
    page_move_with_cue(v.total);
  } else if ((pressed & kPressView) != 0) {
    menu_play_cue(kCueMenuSelect);
    leaderboard_cycle_view();
  } else if ((pressed & kPressPageUp) != 0) {
    page_move_with_cue(-kLeaderboardPageRows);
  } else if ((pressed & kPressPageDown) != 0) {
    page_move_with_cue(kLeaderboardPageRows);
  } else if (v.total == 0 && v.row_count == 0 && !v.no_rows) {
    // The user came online with the page open: open it again, which starts the first read.
    menu_open_online_leaderboard(v.board_index, menu_back_handler(),
                                 v.opened_from_mode_page ? 1 : 0);
  }
}

}  // namespace title

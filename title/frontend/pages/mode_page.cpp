#include "frontend/pages/mode_page.h"

#include <cmath>
#include <numbers>

#include "audio/cues/cue_ids.h"
#include "frontend/menu/frontend_colours.h"
#include "frontend/menu/menu_layout.h"
#include "frontend/menu/ui_panels.h"
#include "frontend/pages/help_pages.h"
#include "frontend/pages/hub_pages.h"
#include "frontend/pages/ingame_page.h"
#include "frontend/game_flow_pages.h"
#include "frontend/pages/join_page.h"
#include "strings/fixed_texts.h"
#include "strings/string_slots.h"
#include "flow/game_setup.h"
#include "objects/game_state.h"
#include "objects/game_words.h"
#include "flow/session.h"
#include "online/friends_board.h"
#include "frontend/pages/leaderboard_pages.h"
#include "online/mode_slots.h"
#include "online/profile_tasks.h"
#include "online/settings_record.h"
#include "online/user_slots.h"
#include "foundation/frame_clock.h"
#include "render/text/stroke_text.h"
#include "render/text/text_box.h"

namespace title {

float mode_page_phase = 0.0f;
float friends_scroll = 0.0f;
int32_t friends_scroll_hold = 0;

namespace {

// The locked tiles pulse about once a second and a half; the period is one turn of the cosine,
// and the scale must be exactly its reciprocal or the phase drifts out of its range.
constexpr float MODE_PHASE_RATE = 4.0f;
constexpr double MODE_PHASE_PERIOD = 2.0 * std::numbers::pi;
constexpr double MODE_PHASE_SCALE = 1.0 / MODE_PHASE_PERIOD;
// Friends' list scrolling, in rows: the stick past a quarter scrolls up to a quarter row a
// frame; a shoulder or trigger press scrolls one row.
constexpr float FRIENDS_STICK_DEAD = 0.25f;
constexpr float FRIENDS_STICK_GAIN = 0.25f;
constexpr float FRIENDS_STEP = 1.0f;
constexpr float FRIENDS_STEP_BACK = -1.0f;
constexpr int32_t kScrollHoldFrames = 4;
constexpr int32_t kFriendsVisibleRows = 6;

// Page geometry (layout units): the title band at the top; two thin panels frame the tiles.
constexpr float MODE_BAND_TOP = 8.0f;
constexpr float MODE_BAND_BOTTOM = 40.0f;
constexpr float MODE_TITLE_X = MENU_CENTRE_X;
constexpr float MODE_TITLE_Y = 16.0f;
constexpr float MODE_TITLE_SCALE_X = 16.0f;
constexpr float MODE_TITLE_SCALE_Y = 16.0f;
constexpr float MODE_TITLE_WIDTH = 560.0f;
constexpr float MODE_LEFT_PANEL_RIGHT = 12.0f;
constexpr float MODE_RIGHT_PANEL_LEFT = 628.0f;

// Gaps of the header's hint pairs.
constexpr float kHintGlyphGap = 3.0f;
constexpr float kHintPairGap = 16.0f;
constexpr int32_t kSignedInOnline = 2;

// The set-up routine of each slot: the mode that slot_to_mode gives for it.
constexpr SessionSetupCallback kModeStartBySlot[kModeItemCount] = {
    mode_start_1, mode_start_0, mode_start_4, mode_start_3, mode_start_5, mode_start_2};

GameMode SelectedMode() { return menu_item_to_mode(menu_selected_item_id()); }

bool CurrentUserOnline() {
  return user_slot_get(session_get_current_user())->signin_state == kSignedInOnline;
}

// The online board of an item: the leaderboard list's table (items kLastStand and kUnarmed show
// the boards of modes 3 and 4, which are 4 and 3).
int32_t BoardOfItem(int32_t id) {
  constexpr int32_t kBoardByItem[] = {1, 2, 0, 4, 3, 5};  // items kClassic..kTerritory
  return id >= StringId::kClassic && id <= StringId::kTerritory
             ? kBoardByItem[id - StringId::kClassic]
             : -1;
}

void AdvancePhase() {
  const double p =
      (double(mode_page_phase) + double(frame_time * MODE_PHASE_RATE)) * MODE_PHASE_SCALE;
  mode_page_phase = float((p - std::nearbyint(p)) * MODE_PHASE_PERIOD);
}

// Moves the list one row towards `step` (-1 or 1) within 0..last; cue 22 when it moved on a
// frame with scroll input.
void StepRow(FriendsBoardTable& t, int32_t step, int32_t last, int32_t hold) {
  int32_t r = t.first_row + step;
  if (r < 0) r = 0;
  if (r > last) r = last;
  friends_scroll -= float(step) * UI_K1;
  const bool moved = r != t.first_row;
  t.first_row = r;
  if (moved && hold == kScrollHoldFrames) menu_play_cue(kCueMenuMove);
}

// Returns the hold count of this frame.
int32_t ScrollFriends(const SessionInput& controls) {
  const int32_t board = mode_to_board_index(SelectedMode());
  if (!friends_board_has_rows(&friends_board, board)) return friends_scroll_hold;
  FriendsBoardTable& t = friends_board.tables[board];
  const int32_t last = t.row_count - kFriendsVisibleRows > 0 ? t.row_count - kFriendsVisibleRows : 0;
  int32_t hold = friends_scroll_hold;
  const float v = controls.right_y;
  if (std::fabs(v) > FRIENDS_STICK_DEAD) {
    hold = friends_scroll_hold = kScrollHoldFrames;
    friends_scroll += v * std::fabs(v) * FRIENDS_STICK_GAIN;
  }
  if ((controls.pressed & (kInputLeftShoulder | kInputLeftTrigger)) != 0) {
    hold = friends_scroll_hold = kScrollHoldFrames;
    friends_scroll -= FRIENDS_STEP;
  }
  if ((controls.pressed & (kInputRightShoulder | kInputRightTrigger)) != 0) {
    hold = friends_scroll_hold = kScrollHoldFrames;
    friends_scroll += FRIENDS_STEP;
  }
  if (friends_scroll <= FRIENDS_STEP_BACK) StepRow(t, -1, last, hold);
  if (friends_scroll >= UI_K1) StepRow(t, 1, last, hold);
  return hold;
}

// A part row survives four frames after the last scroll input, then it is dropped.
void HoldOff(int32_t hold) {
  if (hold >= 1) friends_scroll_hold = hold - 1;
  if ((hold < 1 || friends_scroll_hold == 0) && std::fabs(friends_scroll) < UI_K1) {
    friends_scroll = UI_K0;
  }
}

// A glyph and its label, a little apart, with a wider gap after the pair before.
void AddHint(TextBox* box, const char* glyphs, uint32_t label, bool greyed) {
  const Vec4& glyph_colour = *frontend_colour(greyed ? kColourDim : kColourHighlight);
  const Vec4& label_colour = *frontend_colour(greyed ? kColourDim : kColourText);
  if (TextBoxLine* glyph = text_box_add_printf(box, glyph_colour, "%s", glyphs)) {
    if (box->lines_used > 1) glyph->gap_before = kHintPairGap;
    glyph->gap_after = kHintGlyphGap;
  }
  text_box_add_string(box, label_colour, label);
}

}  // namespace

void menu_open_mode_select() {
  if (game_state.multiplayer != 0 || game_state.return_to_join != 0) {
    menu_open_join_page(0);
  } else {
    menu_open_mode_page(1);
  }
}

void menu_open_mode_page(uint8_t refresh_friends) {
  menu_open({.page = kModePage, .back = main_menu_return, .draw = mode_page_draw,
             .input = mode_page_input});
  menu_set_header_callback(mode_page_header);
  menu_set_item_draw_callback(mode_tile_draw);
  for (int32_t id : kModeItemIds) {
    menu_add_item(id, mode_item_select, nullptr, 0, mode_item_enabled, 0, nullptr);
  }
  if (!menu_item_enabled(menu_get_cursor())) menu_set_cursor(0);
  for (int32_t i = 0; i < kModeItemCount; ++i) {
    if (settings_slot_is_new(mode_to_slot(menu_item_to_mode(kModeItemIds[i])))) {
      if (i != 0) menu_play_cue(kCueModeUnlocked);
      menu_set_cursor(i);
      break;
    }
  }
  if (refresh_friends != 0) friends_board_refresh(&friends_board, session_get_current_user());
}

void mode_page_return(SessionInput* /*controls*/, MenuItemRef /*item*/) { menu_open_mode_page(0); }

void mode_page_continue(SessionInput* /*controls*/, MenuItemRef /*item*/) {
  menu_open_mode_page(1);
}

void menu_open_mode_select(SessionInput* /*controls*/) { menu_open_mode_select(); }

GameMode menu_item_to_mode(int32_t id) {
  constexpr GameMode kModeByItem[] = {kGameModeLives,    kGameModeStages, kGameModeTimed,
                                      kGameModeCalmRush, kGameModeEdges,  kGameModeZones};
  return id >= StringId::kClassic && id <= StringId::kTerritory
             ? kModeByItem[id - StringId::kClassic]
             : kGameModeNone;
}

bool mode_item_enabled(MenuItemRef item) { return settings_mode_unlocked(menu_item_to_mode(item.id)); }

void mode_item_select(SessionInput* controls, MenuItemRef item) {
  const int32_t slot = mode_to_slot(menu_item_to_mode(item.id));
  if (settings_slot_is_new(slot)) {
    menu_open_help_page(slot, mode_page_return, item.id, mode_item_start);
  } else {
    mode_item_start(controls, item);
  }
}

void mode_item_start(SessionInput* controls, MenuItemRef item) {
  const GameMode mode = menu_item_to_mode(item.id);
  const int32_t slot = mode_to_slot(mode);
  if (!settings_mode_unlocked(mode)) return;
  menu_open({.draw = ingame_page_draw});
  if (slot >= 0 && slot < kModeItemCount) session_set_setup_callback(kModeStartBySlot[slot]);
  session_claim_owner(controls->pad_index);
}

void mode_page_input(SessionInput* controls) {
  AdvancePhase();
  const GameMode mode = SelectedMode();
  if (user_current_on_live() &&
      friends_board_unavailable(&friends_board, mode_to_board_index(mode))) {
    friends_board_refresh(&friends_board, session_get_current_user());
  }
  if ((controls->pressed & kInputX) != 0) {
    menu_play_cue(kCueMenuSelect);
    menu_open_help_page(mode_to_slot(mode), mode_page_return, 0, nullptr);
    return;
  }
  if ((controls->pressed & kInputY) != 0 && CurrentUserOnline()) {
    menu_play_cue(kCueMenuSelect);
    const int32_t board = BoardOfItem(menu_selected_item_id());
    if (board >= 0) menu_open_online_leaderboard(board, mode_page_return, 1);
    return;
  }
  // A direction held back by the cross-axis lock still moves the cursor on this page.
  if (!mode_grid_move(controls->pressed)) mode_grid_move(controls->pressed_raw & ~controls->pressed);
  HoldOff(ScrollFriends(*controls));
  controls->pressed &= ~(kInputUp | kInputDown | kInputLeft | kInputRight);
  menu_default_navigation(controls);
}

bool mode_grid_move(uint32_t bits) {
  bool moved = false;
  int32_t c = menu_get_cursor();
  if ((bits & kInputUp) != 0 && c != 0 && c != 3) moved = menu_set_cursor(c - 1);
  c = menu_get_cursor();
  if ((bits & kInputDown) != 0 && c != 2 && c != 5) moved = menu_set_cursor(c + 1);
  c = menu_get_cursor();
  if ((bits & kInputLeft) != 0 && c > 2) moved = menu_set_cursor(c - 3);
  c = menu_get_cursor();
  if ((bits & kInputRight) != 0 && c < 3) moved = menu_set_cursor(c + 3);
  if (moved) {
    menu_reset_pulse();
    menu_play_cue(kCueMenuMove);
  }
  return moved;
}

void mode_page_header(TextBox* box) {
  AddHint(box, MODE_HINT_GLYPH_47, StringId::kHintHowToPlay,
          !settings_mode_unlocked(SelectedMode()));
  AddHint(box, MODE_HINT_GLYPH_48, StringId::kHintLeaderboard, !CurrentUserOnline());
  AddHint(box, MODE_HINT_GLYPH_44, StringId::kHintMove, false);
  AddHint(box, HINT_GLYPH_51, StringId::kHintSelect, false);
  AddHint(box, HELP_HINT_BACK_GLYPH, StringId::kHintBack, false);
}

void mode_page_draw() {
  ui_draw_panel_std(MODE_BAND_TOP, MODE_BAND_BOTTOM);
  text_printf_fit_centred(MODE_TITLE_X, MODE_TITLE_Y, MODE_TITLE_SCALE_X, MODE_TITLE_SCALE_Y,
                          MODE_TITLE_WIDTH, *frontend_colour(kColourText), LABEL_FORMAT,
                          strings_get(StringId::kChooseMode));
  ui_draw_panel(UI_K0, MT_TOP, MODE_LEFT_PANEL_RIGHT, menu_state.layout_y,
                frontend_colour(kColourPanel), PANEL_NO_LEFT);
  ui_draw_panel(MODE_RIGHT_PANEL_LEFT, MT_TOP, STD_PANEL_RIGHT_X, menu_state.layout_y,
                frontend_colour(kColourPanel), PANEL_NO_RIGHT);
}

void mode_unlock_command(int32_t argument) {
  const int32_t user = session_get_current_user();
  if (user < 0) return;
  UserSettingsRecord& s = *settings_for_user(user);
  if (argument == 0) {
    s.unlocked_slots = 0;
    for (int32_t& p : s.slot_progress) p = 0;
  } else if (argument == 1) {
    s.unlocked_slots = 0x3F;
    for (int32_t& p : s.slot_progress) p = progress_max_get();
  } else if (argument == 2) {
    // One step along the chain: every slot whose prerequisite was unlocked becomes unlocked.
    const uint32_t b = s.unlocked_slots;
    s.unlocked_slots |= 0x10;
    if ((b & 0x10) != 0) s.unlocked_slots |= 0x01;
    if ((b & 0x01) != 0) s.unlocked_slots |= 0x04;
    if ((b & 0x04) != 0) s.unlocked_slots |= 0x08;
    if ((b & 0x08) != 0) s.unlocked_slots |= 0x20;
  }
  settings_save_for_user(user);
}

}  // namespace title

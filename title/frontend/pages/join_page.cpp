// The join page's behaviour: opening it, the per-frame input (pads joining and leaving, role
// swaps, grid navigation), the item handlers and predicates, going back and the header.
#include "frontend/pages/join_page.h"

#include "audio/cues/cue_ids.h"
#include "foundation/frame_input.h"
#include "frontend/menu/frontend_colours.h"
#include "frontend/pages/hub_pages.h"
#include "frontend/pages/menu_actions.h"
#include "frontend/pages/mode_page.h"
#include "strings/fixed_texts.h"
#include "flow/game_setup.h"
#include "flow/session.h"
#include "online/mode_slots.h"
#include "foundation/frame_clock.h"
#include "render/text/text_box.h"

namespace title {

namespace {

// The page's angle turns about once a second.
constexpr float kJoinPhaseRate = 6.0f;
// A button counts as held above this value (buttons read 0 or 1).
constexpr float kJoinButtonThreshold = 0.5f;

// The pads' buttons as slot bits, in the order the pad is queried.
struct ButtonBit {
  int32_t input;
  uint32_t bit;
};
constexpr ButtonBit kButtonBits[] = {
    {kPadStart, kJoinBitStart}, {kPadA, kJoinBitA},  {kPadBack, kJoinBitBack},
    {kPadB, kJoinBitBack},      {kPadX, kJoinBitX},  {kPadY, kJoinBitY},
};

// The set-up entry of each mode item id kClassic..kTerritory (the multiplayer set-up maps it to the
// same mode as the mode page would).
constexpr int32_t kEntryByItem[] = {2, 5, 0, 4, 3, 1};

constexpr uint32_t kDirectionBits = kInputUp | kInputDown | kInputLeft | kInputRight;

uint32_t ReadPadBits(int32_t pad) {
  if (!frame_pad_connected(pad)) return kJoinBitUnplugged;
  const PadInputs& inputs = *frame_pad(pad);
  uint32_t bits = 0;
  for (const ButtonBit& b : kButtonBits) {
    if (inputs.value[b.input] > kJoinButtonThreshold) bits |= b.bit;
  }
  return bits;
}

// Pads other than the current user's join with Start or A and leave with B, Back or by being
// unplugged; the current user leaves only through the back handler.
void JoinAndLeave() {
  const int32_t user = session_get_current_user();
  for (int32_t i = 0; i < kJoinSlotCount; ++i) {
    if (i == user) continue;
    JoinSlot& s = join_slots[i];
    if ((s.pressed_bits & (kJoinBitStart | kJoinBitA)) != 0) {
      s.joined = 1;
    } else if ((s.pressed_bits & kJoinBitBack) != 0 || (s.held_bits & kJoinBitUnplugged) != 0) {
      s.joined = 0;
    }
  }
}

// Y swaps the roles of the pair the slot belongs to; teams 2 and 3 never pair.
void SwapRoles() {
  for (int32_t i = 0; i < kJoinSlotCount; ++i) {
    const JoinSlot& s = join_slots[i];
    if (s.joined == 0 || (s.pressed_bits & kJoinBitY) == 0 || join_partner_of(i) < 0) continue;
    if (s.team == 1) join_page_state.role_swap_team1 ^= 1;
    if (s.team == 0) join_page_state.role_swap_team0 ^= 1;
  }
}

void AdvancePhase() {
  join_page_state.join_phase = menu_phase_advance(join_page_state.join_phase,
                                                  frame_time * kJoinPhaseRate);
}

void AddHint(TextBox* box, const char* glyphs, int32_t string_id, bool lit) {
  menu_add_hint(box, glyphs, string_id, *frontend_colour(lit ? kColourHighlight : kColourDim),
                *frontend_colour(lit ? kColourText : kColourDim));
}

}  // namespace

void menu_open_join_page(uint32_t reset_cursor) {
  menu_open({.page = kJoinPage, .back = join_page_back, .draw = join_page_draw,
             .reset_cursor = reset_cursor, .input = join_page_input});
  menu_set_header_callback(join_page_header);
  menu_set_item_draw_callback(join_cell_draw);
  for (int32_t row = 0; row < 2; ++row) {
    for (int32_t column = 0; column < kJoinColumns; ++column) {
      menu_add_item(kJoinModeIds[row][column % 3], join_page_start_game, nullptr, 0,
                    join_mode_item_enabled, 0, nullptr);
    }
  }
  for (int32_t i = 0; i < kJoinLayoutCount; ++i) {
    menu_add_item(StringId::kTeamLayout, join_layout_select, nullptr, 0, join_layout_item_enabled,
                  0, nullptr);
  }
  for (int32_t i = 0; i < 2; ++i) {
    menu_add_item(StringId::kPairs, join_pairs_select, nullptr, 0, join_pairs_item_enabled, 0,
                  nullptr);
  }
}

void join_page_reopen(SessionInput* /*controls*/, MenuItemRef /*item*/) { menu_open_join_page(0); }

void join_read_pads() {
  for (int32_t i = 0; i < kJoinSlotCount; ++i) {
    JoinSlot& s = join_slots[i];
    const uint32_t bits = ReadPadBits(i);
    s.pressed_bits = bits & ~s.held_bits;
    s.held_bits = bits;
  }
}

void join_page_input(SessionInput* controls) {
  AdvancePhase();
  join_read_pads();
  JoinAndLeave();
  SwapRoles();
  join_teams_normalise();
  // A direction held back by the cross-axis lock still moves the cursor on this grid.
  if (!join_grid_navigate(controls->pressed)) {
    join_grid_navigate(controls->pressed_raw & ~controls->pressed);
  }
  controls->pressed &= ~kDirectionBits;
  menu_default_navigation(controls);
  join_teams_normalise();
}

bool join_mode_item_enabled(MenuItemRef item) {
  const int32_t n = join_count_joined();
  if (n < 2 || !settings_mode_unlocked(menu_item_to_mode(item.id))) return false;
  if (join_page_state.pairs_on == 0) return true;
  // Unarmed has no paired play; two players forming one pair can only play together.
  if (item.id == StringId::kUnarmed) return false;
  if (n > 2) return true;
  return item.index % kJoinColumns > 2;
}

bool join_layout_item_enabled(MenuItemRef /*item*/) { return join_count_joined() > 2; }

bool join_pairs_item_enabled(MenuItemRef /*item*/) { return join_count_joined() > 1; }

void join_page_start_game(SessionInput* controls, MenuItemRef item) {
  if (!settings_mode_unlocked(menu_item_to_mode(item.id))) return;
  competitive = item.index % kJoinColumns < 3 ? 1 : 0;
  if (item.id >= StringId::kClassic && item.id <= StringId::kTerritory) {
    selected_game_entry = kEntryByItem[item.id - StringId::kClassic];
  }
  join_teams_normalise();
  if (join_count_joined() < 2) return;
  menu_open({.draw = ingame_page_draw});
  session_set_setup_callback(multiplayer_start);
  session_claim_owner(controls->pad_index);
}

void join_layout_select(SessionInput* /*controls*/, MenuItemRef item) {
  int32_t v = item.index - kJoinFirstLayoutItem;
  v = v < 0 ? 0 : v > 3 ? 3 : v;
  JoinPageState& p = join_page_state;
  if (v == p.team_layout) return;
  p.team_layout = v;
  if (v == 0) p.pairs_on = 0;
  menu_reset_pulse();
  menu_play_cue(kCueMenuSelect);
}

void join_pairs_select(SessionInput* /*controls*/, MenuItemRef item) {
  const int32_t v = item.index == kJoinFirstPairsItem ? 0 : 1;
  JoinPageState& p = join_page_state;
  if (v == p.pairs_on) return;
  p.pairs_on = v;
  const int32_t n = join_count_joined();
  if (n == 2) {
    // Two players pair only under a layout that puts them in one team.
    const int32_t t = join_find_shared_layout();
    p.team_layout = t;
    if (t <= 0) p.pairs_on = 0;
    for (int32_t i = 0; i < kJoinSlotCount; ++i) join_slots[i].team = team_layout_table[t][i];
  } else if (n > 2 && p.team_layout == 0) {
    p.team_layout = 1;
  }
  menu_reset_pulse();
  menu_play_cue(kCueMenuSelect);
}

void join_page_back(SessionInput* /*controls*/, MenuItemRef /*item*/) {
  bool points = false;
  for (const JoinSlot& s : join_slots) points = points || (s.joined != 0 && s.points_total > 0);
  if (!points && join_count_joined() <= 1) {
    menu_open_main(0);
    return;
  }
  menu_open_choices({.back = join_page_reopen, .title = StringId::kBreakUpGroup},
                    {{StringId::kNo, join_page_reopen}, {StringId::kYes, main_menu_return}});
}

void join_page_header(TextBox* box) {
  const bool group = join_count_joined() >= 2;
  AddHint(box, JOIN_HINT_GLYPH_57, StringId::kHintSwapRoles, join_page_state.pairs_on != 0);
  AddHint(box, MODE_HINT_GLYPH_44, StringId::kHintMove, group);
  AddHint(box, HINT_GLYPH_51, StringId::kHintSelect, group);
  AddHint(box, HELP_HINT_BACK_GLYPH, StringId::kHintBack, true);
}

}  // namespace title

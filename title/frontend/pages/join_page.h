// The multiplayer join page (page 6): every pad that presses Start or A joins, B or Back leaves;
// the players choose a team layout and whether two-member teams play as pairs (Y swaps the pair's
// roles), and the player who opened the page starts the game by choosing a mode once two or more
// have joined. The slot table (frontend/game_flow_pages.h) outlives the page: it holds the group
// and its running points until a new group is started with join_page_reset.
//
// The page's 18 items form a grid of three rows of six cells (item index = 6 x row + column):
//   row 0: 30 33 28 | 30 33 28     indices 0..11: mode items, the left three columns the
//   row 1: 32 31 29 | 32 31 29     competitive block, the right three the co-operative block
//   row 2: 24 24 24 24 | 25 25     12..15: team layouts 0..3; 16, 17: pairs off and on
#pragma once

#include <cstdint>

#include "frontend/game_flow_pages.h"
#include "frontend/menu/menu_state.h"

namespace title {

struct TextBox;

inline constexpr int32_t kJoinItemCount = 18;
inline constexpr int32_t kJoinColumns = 6;
inline constexpr int32_t kJoinRows = 3;
inline constexpr int32_t kJoinLayoutCount = 4;
inline constexpr int32_t kJoinFirstLayoutItem = 12;
inline constexpr int32_t kJoinFirstPairsItem = 16;
// The item ids of one row of one mode block, rows 0 and 1.
inline constexpr int32_t kJoinModeIds[2][3] = {
    {StringId::kBlitz, StringId::kTerritory, StringId::kClassic},
    {StringId::kUnarmed, StringId::kLastStand, StringId::kGauntlet}};

// The slot bits of held_bits and pressed_bits (the controls record's values, plus unplugged).
inline constexpr uint32_t kJoinBitStart = 0x1;
inline constexpr uint32_t kJoinBitA = 0x2;
inline constexpr uint32_t kJoinBitBack = 0x40;  // B or Back
inline constexpr uint32_t kJoinBitX = 0x800;
inline constexpr uint32_t kJoinBitY = 0x1000;
inline constexpr uint32_t kJoinBitUnplugged = 0x20000;

// Groups of item indices (join_item_group).
enum JoinGroup : int32_t {
  kJoinGroupCompetitive = 0,
  kJoinGroupCooperative = 1,
  kJoinGroupLayout = 2,
  kJoinGroupPairs = 3,
};

// The page's own state beside the slot table (all 0 at start).
struct JoinPageState {
  float join_phase;         // animation angle, within one period around 0
  uint8_t role_swap_team0;  // toggled by Y: the two roles of team 0 change hands
  uint8_t role_swap_team1;
  int32_t pairs_on;         // 0 or 1: two-member teams play as pairs with roles 1 and 2
  int32_t team_layout;      // 0..3: the entry of team_layout_table that gives every slot its team
};
extern JoinPageState join_page_state;

// The team of each slot 0..3 under layouts 0..3. Layout 0 gives every slot a team of its own;
// layouts 1..3 group the slots {0,1}/{2,3}, {0,2}/{1,3} and {0,3}/{1,2} as teams 0 and 1, the
// groupings the layout cells show. Every team number lies in 0..3.
extern const int32_t team_layout_table[kJoinLayoutCount][kJoinSlotCount];

// Opens the page; reset_cursor's low byte set puts the cursor on the first item.
void menu_open_join_page(uint32_t reset_cursor);
// menu_open_join_page(0): the page with its group and cursor as they were.
void join_page_reopen(SessionInput* controls, MenuItemRef item);
// Prepares a new group owned by the pad (limited to 0..3): the owner joined, every other slot
// free, each slot in a team of its own, no points, layout 0, pairs off. join_phase is kept.
void join_page_reset(int32_t owner_pad);

// Callbacks of the page.
void join_page_input(SessionInput* controls);
// Asks first (title 113) when the group would be broken up: more than one joined or any points.
void join_page_back(SessionInput* controls, MenuItemRef item);
void join_page_header(TextBox* box);
void join_page_start_game(SessionInput* controls, MenuItemRef item);
void join_layout_select(SessionInput* controls, MenuItemRef item);
void join_pairs_select(SessionInput* controls, MenuItemRef item);
bool join_mode_item_enabled(MenuItemRef item);
bool join_layout_item_enabled(MenuItemRef item);
bool join_pairs_item_enabled(MenuItemRef item);

// Reads the four pads into the slots' held and pressed bits; pads are read directly because the
// frame's controls carry the current user's pad alone.
void join_read_pads();
// Keeps layout, pairs, teams and roles consistent with the number of joined players.
void join_teams_normalise();

// Queries over the slot table (the drawing uses them too).
int32_t join_count_joined();
// Distinct team numbers among the joined slots.
int32_t join_count_teams();
// While pairs are on: the one other joined slot of the slot's team, -1 without one, -2 when there
// are several. -1 while pairs are off or for a slot outside 0..3.
int32_t join_partner_of(int32_t slot);
// The smaller slot of the slot's pair, or join_partner_of's negative answer.
int32_t join_pair_first(int32_t slot);
// The group of an item index 0..17.
int32_t join_item_group(int32_t index);
// The first layout 1..3 that puts every joined slot in one team; 0 when none does.
int32_t join_find_shared_layout();

// Moves the cursor over the grid by the up, down, left and right bits of w (all that are set act,
// in that order); true when it moved, then with the pulse restarted and cue 22. Disabled cells
// are skipped or refuse the cursor.
bool join_grid_navigate(uint32_t w);
// The first enabled column from column + step onwards in the row, without wrapping; column when
// there is none.
int32_t join_grid_find_in_row(int32_t column, int32_t row, int32_t step);
void join_grid_move_up(int32_t* column, int32_t* row);
void join_grid_move_down(int32_t* column, int32_t* row);

// Drawing: the cells (the item-draw callback), the page (player panels, block frames).
void join_cell_draw(MenuItemRef item, bool selected, bool disabled);
// How a layout cell (index 12..15) or pairs cell (16, 17) groups the players it lists: the
// arguments its player list is built with.
struct JoinCellGrouping {
  int32_t layout;
  uint8_t pairs;
  uint8_t many;
};
JoinCellGrouping join_cell_grouping(int32_t index);
// Fills an initialised box with the player lines of a layout (limited to 0..3 for the slot order;
// any non-zero layout lists teams). pairs names complete two-member teams as pairs; many lists
// joined slots only.
void join_team_text_build(TextBox* box, int32_t layout, uint8_t pairs, uint8_t many);
// The label of a slot: kind 1 and 2 the pair roles named by the slot, any other kind the plain
// player label; the empty text for a slot outside 0..3.
const char* join_player_label(int32_t slot, int32_t kind);
void join_page_draw();
void join_page_draw_slots();

}  // namespace title

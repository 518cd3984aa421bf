// The multiplayer join page driven through the real session step with fake pads: pads joining
// and leaving, the owner's pad, team and pair normalisation, role swaps, the grid cursor, the
// enabled cells, starting a game with one to four players, and going back.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "flow/game_setup.h"
#include "flow/game_state_reset.h"
#include "flow/session.h"
#include "frontend/menu/frontend_colours.h"
#include "frontend/menu/menu_state.h"
#include "frontend/pages/join_page.h"
#include "frontend/pages/mode_page.h"
#include "online/settings_record.h"
#include "online/user_slots.h"
#include "render/text/text_box.h"
#include "tests/flow/flow_fixtures.h"

namespace join_page_test {

using namespace title;
using flow_test::PadState;
using zev::kernel::kXInputA;
using zev::kernel::kXInputB;
using zev::kernel::kXInputBack;
using zev::kernel::kXInputDpadDown;
using zev::kernel::kXInputStart;
using zev::kernel::kXInputY;

// Drives the join page at two levels: some tests set fake pads and run frames, so input takes the
// session's path into the page, while others write the join slots and page state directly and call
// a single rule or handler. The slots, the page state, the menu, the session and the settings are
// globals that the tests share, so the fixture puts them into a known state before a test and
// clears the session after it. Menu cues arrive through an observer and are kept in a list, which
// lets a test check silence as well as sound. Table tests reuse the same globals from row to row
// and therefore set again what a row depends on.
std::vector<int32_t> cues;
// Appends in order of arrival, and the tests compare the whole list, so one cue too many fails
// just like a missing one.
void RecordCue(CueId cue) { cues.push_back(cue_number(cue)); }

// Item indices by grid place.
constexpr int32_t Cell(int32_t row, int32_t column) { return 6 * row + column; }

class JoinPage : public flow_test::FlowTest {
 protected:
  // The order matters: join_page_reset keeps the animation angle, so the page state is cleared as
  // a whole first, and the page is opened last, on a group that holds pad 0 alone.
  void SetUp() override {
    FlowTest::SetUp();
    for (int32_t u = 0; u < 4; ++u) settings_reset(u);
    // With these six bits set, no mode is held back by a lock. For contrast, the tests that use
    // 0x02 find just cells 0 and 3 open among the modes.
    settings_for_user(0)->unlocked_slots = 0x3F;
    session_set_current_user(0);
    join_page_state = JoinPageState{};
    // -1 is a value no started game leaves behind, so a test can tell "nothing chosen" from
    // co-operative (0) or from entry 0.
    competitive = -1;
    selected_game_entry = -1;
    cues.clear();
    menu_set_cue_observer(RecordCue);
    join_page_reset(0);
    menu_open_join_page(1);
  }
  void TearDown() override {
    // The observer goes first, so that nothing the base teardown does is recorded in the list.
    menu_set_cue_observer(nullptr);
    FlowTest::TearDown();
    session = Session{};
    session.current_user = -1;
    game_state_reset(0);
  }

  // One frame with pad `pad` holding `buttons`, then one with it released.
  static void Press(int32_t pad, uint16_t buttons) {
    SetPad(pad, PadState{true, buttons});
    Frame();
    // The released frame is what makes the next Press of the same button a new press; without it
    // the button would count as still held.
    SetPad(pad, PadState{});
    Frame();
  }
  static void JoinPads(std::initializer_list<int32_t> pads) {
    for (int32_t p : pads) Press(p, kXInputA);
  }
  // Scans by slot index, so the result is ascending whatever order the pads joined in, and
  // expected lists have to be written that way.
  static std::vector<int32_t> Joined() {
    std::vector<int32_t> out;
    for (int32_t i = 0; i < kJoinSlotCount; ++i) {
      if (join_slots[i].joined != 0) out.push_back(i);
    }
    return out;
  }
  static std::vector<int32_t> Teams() {
    return {join_slots[0].team, join_slots[1].team, join_slots[2].team, join_slots[3].team};
  }
  static std::vector<int32_t> Roles() {
    return {join_slots[0].role, join_slots[1].role, join_slots[2].role, join_slots[3].role};
  }
  // Sets who has joined directly, for the cases that are about the rules, not the pads.
  static void SetJoined(std::initializer_list<int32_t> pads) {
    // Just the joined flags change. Teams, roles and points keep their values and no normalisation
    // runs, so a test that depends on those sets them itself.
    for (JoinSlot& s : join_slots) s.joined = 0;
    for (int32_t p : pads) join_slots[p].joined = 1;
  }
};

TEST_F(JoinPage, ResetStartsAGroupOfTheOwnerAlone) {
  // Every field gets a non-zero value in a slot that is not the owner's, so a field the reset
  // forgot would show up.
  join_slots[2] = JoinSlot{1, 3, 2, 0x2, 0x2, 40, 1, 9};
  join_page_state = {1.5f, 1, 1, 1, 2};
  join_page_reset(7);  // limited to pad 3
  // The owner's pad is limited to 0..3: 7 becomes 3 here, and -4 becomes 0 below.
  EXPECT_EQ(Joined(), (std::vector<int32_t>{3}));
  // Without a layout each slot is a team of its own, numbered like the slot.
  EXPECT_EQ(Teams(), (std::vector<int32_t>{0, 1, 2, 3}));
  EXPECT_EQ(Roles(), (std::vector<int32_t>{0, 0, 0, 0}));
  EXPECT_EQ(join_slots[2].points_total, 0);
  EXPECT_EQ(join_slots[2].held_bits, 0u);
  EXPECT_EQ(join_page_state.pairs_on, 0);
  EXPECT_EQ(join_page_state.team_layout, 0);
  EXPECT_EQ(join_page_state.role_swap_team0, 0);
  EXPECT_EQ(join_page_state.join_phase, 1.5f) << "the animation angle runs on";
  join_page_reset(-4);
  EXPECT_EQ(Joined(), (std::vector<int32_t>{0}));
}

TEST_F(JoinPage, PadsJoinWithStartOrAAndLeaveWithBBackOrUnplugging) {
  struct Case {
    const char* what;
    int32_t pad;
    PadState state;
    std::vector<int32_t> joined_after;
  };
  const Case cases[] = {
      {"A joins", 1, {true, kXInputA}, {0, 1}},
      {"Start joins", 2, {true, kXInputStart}, {0, 1, 2}},
      {"B leaves", 1, {true, kXInputB}, {0, 2}},
      {"Back leaves", 2, {true, kXInputBack}, {0}},
      {"A joins again", 3, {true, kXInputA}, {0, 3}},
      {"an unplugged pad leaves", 3, {false, 0}, {0}},
      {"the owner's B on its own pad record does not unjoin it (it goes back instead)", 0,
       {true, kXInputB}, {0}},
  };
  // The rows build on each other: joined_after is the group left by the rows before plus this
  // row's change, so they cannot be reordered freely. The owner's row has to stay last because it
  // leaves the page.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetPad(c.pad, c.state);
    Frame();
    EXPECT_EQ(Joined(), c.joined_after);
    SetPad(c.pad, PadState{});
    if (c.pad == 0) break;  // the owner's B left the page
    // A frame with the pad idle clears its held buttons, so the next row on the same pad starts
    // from a new press.
    Frame();
  }
  EXPECT_EQ(menu_current_page(), 1) << "the owner alone without points goes straight back";
}

TEST_F(JoinPage, OnlyNewPressesCount) {
  // A held from before B leaves does not rejoin; it takes a fresh press.
  SetPad(1, PadState{true, kXInputA});
  Frame();
  // A is still down from the frame before, so B is the one new press and the pad leaves.
  SetPad(1, PadState{true, static_cast<uint16_t>(kXInputA | kXInputB)});
  Frame();
  EXPECT_EQ(Joined(), (std::vector<int32_t>{0}));
  SetPad(1, PadState{true, kXInputA});
  Frame();
  EXPECT_EQ(Joined(), (std::vector<int32_t>{0}));
  // A is recorded as held but not as pressed: the pressed bits carry just what was not yet down in
  // the previous frame.
  EXPECT_EQ(join_slots[1].held_bits, kJoinBitA);
  EXPECT_EQ(join_slots[1].pressed_bits, 0u);
}

TEST_F(JoinPage, TheOwnersUnpluggedPadStaysJoined) {
  JoinPads({1});
  SetPad(0, PadState{false, 0});
  Frame();
  // Unplugging removes any other pad from the group, but the owner's slot stays and merely records
  // the unplugged bit among its held bits.
  EXPECT_EQ(Joined(), (std::vector<int32_t>{0, 1}));
  EXPECT_EQ(join_slots[0].held_bits, kJoinBitUnplugged);
}

TEST_F(JoinPage, NormalisationKeepsLayoutPairsTeamsAndRolesConsistent) {
  struct Case {
    const char* what;
    std::vector<int32_t> joined;
    int32_t layout, pairs;
    uint8_t swap0, swap1;
    int32_t layout_after, pairs_after;
    std::vector<int32_t> teams, roles;
  };
  const Case cases[] = {
      {"one player: no layout, no pairs", {0}, 2, 1, 0, 0, 0, 0, {0, 1, 2, 3}, {0, 0, 0, 0}},
      {"two in one team as a pair", {0, 1}, 1, 1, 0, 0, 1, 1, {0, 0, 1, 1}, {1, 2, 0, 0}},
      {"two as a pair, roles swapped", {0, 1}, 1, 1, 1, 0, 1, 1, {0, 0, 1, 1}, {2, 1, 0, 0}},
      {"two in one team without pairs: the layout goes", {0, 1}, 1, 0, 0, 0, 0, 0,
       {0, 1, 2, 3}, {0, 0, 0, 0}},
      {"two in different teams: layout and pairs go", {0, 2}, 1, 1, 0, 0, 0, 0, {0, 1, 2, 3},
       {0, 0, 0, 0}},
      {"a third player while pairs are on without a layout: layout 1", {0, 1, 2}, 0, 1, 0, 0, 1, 1,
       {0, 0, 1, 1}, {1, 2, 0, 0}},
      {"three without pairs keep layout 0", {0, 1, 2}, 0, 0, 0, 0, 0, 0, {0, 1, 2, 3},
       {0, 0, 0, 0}},
      {"four under layout 2, team 1 swapped", {0, 1, 2, 3}, 2, 1, 0, 1, 2, 1, {0, 1, 0, 1},
       {1, 2, 2, 1}},
      {"four under layout 3 without pairs: teams, no roles", {0, 1, 2, 3}, 3, 0, 1, 1, 3, 0,
       {0, 1, 1, 0}, {0, 0, 0, 0}},
  };
  // Roles go to the joined slots of a full pair: 1 to the first, 2 to the second, reversed by the
  // team's swap flag. Under layout 2 the teams are slots 0 and 2, and slots 1 and 3; with team 1
  // swapped, slot 1 gets 2 and slot 3 gets 1, giving {1, 2, 2, 1}. A player without a joined
  // partner has role 0.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (JoinSlot& s : join_slots) s = JoinSlot{};
    // The slots start with the teams of the layout being tested, because the rules look at who
    // shares a team. Under layout 1 slots 0 and 2 are in teams 0 and 1, so that couple loses both
    // layout and pairs.
    for (int32_t i = 0; i < 4; ++i) join_slots[i].team = team_layout_table[c.layout][i];
    for (int32_t p : c.joined) join_slots[p].joined = 1;
    join_page_state.team_layout = c.layout;
    join_page_state.pairs_on = c.pairs;
    join_page_state.role_swap_team0 = c.swap0;
    join_page_state.role_swap_team1 = c.swap1;
    join_teams_normalise();
    EXPECT_EQ(join_page_state.team_layout, c.layout_after);
    EXPECT_EQ(join_page_state.pairs_on, c.pairs_after);
    EXPECT_EQ(Teams(), c.teams);
    EXPECT_EQ(Roles(), c.roles);
  }
}

TEST_F(JoinPage, PartnersAndSharedLayouts) {
  // Three slots in one team (not a layout of the table; the query must still hold).
  join_page_state.pairs_on = 1;
  // Slot 3 is in team 0 too but has not joined, so the later checks also show that it is not
  // counted as a partner.
  for (int32_t i = 0; i < 4; ++i) join_slots[i] = JoinSlot{uint8_t(i < 3), 0, 0, 0, 0, 0, 0, 0};
  // The two negative results differ: -2 means more than one candidate, -1 means no partner at all,
  // a slot outside 0..3, or pairs switched off.
  EXPECT_EQ(join_partner_of(0), -2) << "a team of three has no single partner";
  EXPECT_EQ(join_pair_first(0), -2);
  EXPECT_EQ(join_partner_of(4), -1);
  EXPECT_EQ(join_partner_of(-1), -1);
  join_slots[1].team = 1;
  // Team 0 now has slots 0 and 2 joined, so each is the other's partner, and join_pair_first gives
  // the lower one whichever of them is asked about.
  EXPECT_EQ(join_partner_of(2), 0);
  EXPECT_EQ(join_pair_first(2), 0);
  join_slots[3].team = 1;
  EXPECT_EQ(join_partner_of(3), 1) << "a slot need not be joined to be asked";
  join_page_state.pairs_on = 0;
  EXPECT_EQ(join_partner_of(2), -1) << "no partners while pairs are off";

  struct Shared {
    std::vector<int32_t> joined;
    int32_t layout;
  };
  // The answer comes from the layout table and not from the teams the slots hold, which stay the
  // same through this loop. Slots 1 and 2 share a team just in layout 3, {0, 1, 1, 0}. No layout
  // puts three in one team, which gives 0, and a lone player fits the first layout tried, 1.
  for (const Shared& s : {Shared{{0, 1}, 1}, Shared{{0, 2}, 2}, Shared{{0, 3}, 3},
                          Shared{{1, 2}, 3}, Shared{{1, 3}, 2}, Shared{{2, 3}, 1},
                          Shared{{0, 1, 2}, 0}, Shared{{1}, 1}}) {
    for (JoinSlot& j : join_slots) j.joined = 0;
    for (int32_t p : s.joined) join_slots[p].joined = 1;
    EXPECT_EQ(join_find_shared_layout(), s.layout) << "joined " << s.joined.size();
  }
}

TEST_F(JoinPage, YSwapsTheRolesOfAPairOnly) {
  JoinPads({1});
  ASSERT_EQ(menu_item_enabled(17), true);
  // Cell 17 turns pairs on and cell 16 turns them off. Both need a second player, hence the check
  // above.
  menu_set_cursor(17);
  Press(0, kXInputA);  // pairs on: two players share layout 1
  ASSERT_EQ(join_page_state.pairs_on, 1);
  ASSERT_EQ(Roles(), (std::vector<int32_t>{1, 2, 0, 0}));
  Press(1, kXInputY);
  EXPECT_EQ(Roles(), (std::vector<int32_t>{2, 1, 0, 0})) << "the partner's Y swaps";
  Press(0, kXInputY);
  EXPECT_EQ(Roles(), (std::vector<int32_t>{1, 2, 0, 0})) << "the owner's Y swaps back";

  // Pairs off: nobody has a partner, Y changes nothing.
  menu_set_cursor(16);
  // Two players without pairs also lose their layout, so the teams separate and the roles fall to
  // 0.
  Press(0, kXInputA);
  ASSERT_EQ(join_page_state.pairs_on, 0);
  Press(1, kXInputY);
  // The two swaps above cancelled out, leaving the flag at 0; a Y that still acted would make it
  // 1.
  EXPECT_EQ(join_page_state.role_swap_team0, 0);
  EXPECT_EQ(Roles(), (std::vector<int32_t>{0, 0, 0, 0}));
}

TEST_F(JoinPage, TheGridCursorFollowsTheColumnMapsAndSkipsDisabledCells) {
  struct Case {
    const char* what;
    std::vector<int32_t> joined;
    int32_t pairs;
    int32_t from;
    uint32_t bits;
    int32_t to;
    bool cue;
  };
  // Up from cell 16 lands on cell 9, so the expected cell 10 for up and left together from 17
  // shows that the up step is taken first, at 17, and the left step after it.
  const Case cases[] = {
      {"down from row 1 column 2 lands on layout cell 15", {0, 1, 2}, 0, Cell(1, 2), kInputDown,
       15, true},
      {"up from pairs cell 16 lands on row 1 column 3", {0, 1, 2}, 0, 16, kInputUp, Cell(1, 3),
       true},
      {"down from row 0 keeps the column", {0, 1, 2}, 0, Cell(0, 4), kInputDown, Cell(1, 4), true},
      {"right crosses the block gap", {0, 1}, 0, Cell(0, 2), kInputRight, Cell(0, 3), true},
      {"no wrap at the right edge", {0, 1}, 0, Cell(0, 5), kInputRight, Cell(0, 5), false},
      {"up and left in one word both act", {0, 1, 2}, 0, 17, kInputUp | kInputLeft, Cell(1, 4),
       true},
      {"two players: down from row 1 column 2 skips the disabled layouts to the pairs", {0, 1}, 0,
       Cell(1, 2), kInputDown, 16, true},
      {"two as a pair: up from cell 16 passes disabled item 32 and the competitive block to row 0",
       {0, 1}, 1, 16, kInputUp, Cell(0, 3), true},
      {"two as a pair: left from the co-operative block stops at its edge", {0, 1}, 1, Cell(0, 3),
       kInputLeft, Cell(0, 3), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // SetJoined takes an initializer_list, which a vector cannot supply, so it is used here just
    // to clear the flags before the row's pads are set one by one.
    SetJoined({});
    for (int32_t p : c.joined) join_slots[p].joined = 1;
    join_page_state.pairs_on = c.pairs;
    // Pairs come with layout 1, the state normalisation would leave for slots 0 and 1, because the
    // enabled cells the cursor may stop on depend on it.
    join_page_state.team_layout = c.pairs != 0 ? 1 : 0;
    menu_state.remembered_cursors[kJoinPage] = c.from;
    cues.clear();
    const bool moved = join_grid_navigate(c.bits);
    EXPECT_EQ(menu_get_cursor(), c.to);
    // The result must be true exactly when the cursor changed, and a word with two directions
    // still gives a single cue 22.
    EXPECT_EQ(moved, c.to != c.from);
    EXPECT_EQ(cues, c.cue ? std::vector<int32_t>{22} : std::vector<int32_t>{});
  }
}

TEST_F(JoinPage, ADirectionHeldBackByTheCrossAxisLockStillMoves) {
  SetJoined({0, 1});
  menu_set_cursor(Cell(0, 1));
  // Only the raw word carries the down press.
  SessionInput in{0, 0, 0, kInputDown, 0, 0, 0, 0};
  // Goes through menu_update, unlike the table above, to check that the page hands the raw word on
  // to its grid movement.
  menu_update(&in);
  EXPECT_EQ(menu_get_cursor(), Cell(1, 1));
}

TEST_F(JoinPage, WhichCellsAreEnabled) {
  struct Case {
    const char* what;
    std::vector<int32_t> joined;
    int32_t pairs;
    uint32_t unlocked_slots;
    std::vector<int32_t> enabled;  // indices
  };
  const std::vector<int32_t> all_modes = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
  // Takes its first list by value, so all_modes is not altered. It appends without sorting, so the
  // second list has to hold the higher indices.
  auto with = [](std::vector<int32_t> a, std::vector<int32_t> b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const Case cases[] = {
      {"one player: nothing", {0}, 0, 0x3F, {}},
      {"two players: every mode and the pairs cells", {0, 2}, 0, 0x3F, with(all_modes, {16, 17})},
      {"two as a pair: the co-operative block without item 32", {0, 1}, 1, 0x3F,
       {3, 4, 5, 10, 11, 16, 17}},
      {"three as pairs: both blocks without item 32, layouts too", {0, 1, 2}, 1, 0x3F,
       {0, 1, 2, 3, 4, 5, 7, 8, 10, 11, 12, 13, 14, 15, 16, 17}},
      {"a locked mode stays disabled (fresh profile: only mode 0, items 30)", {0, 1, 2}, 0, 0x02,
       {0, 3, 12, 13, 14, 15, 16, 17}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetJoined({});
    for (int32_t p : c.joined) join_slots[p].joined = 1;
    join_page_state.pairs_on = c.pairs;
    // Set for every row, since a restricted value would otherwise carry over to the next one.
    settings_for_user(0)->unlocked_slots = c.unlocked_slots;
    std::vector<int32_t> enabled;
    // Asks about every item, so a cell that is enabled by mistake fails the comparison too.
    for (int32_t i = 0; i < kJoinItemCount; ++i) {
      if (menu_item_enabled(i)) enabled.push_back(i);
    }
    EXPECT_EQ(enabled, c.enabled);
  }
}

TEST_F(JoinPage, AModeStartsOnlyWithTwoOrMorePlayers) {
  struct Case {
    std::vector<int32_t> joined;
    int32_t index;
    int32_t competitive, entry;
    bool starts;
  };
  // Columns 0 to 2 are competitive and 3 to 5 co-operative, and the entry is 3 * row + column % 3.
  // Cell(1, 2) gives 3 + 2 = 5, competitive; Cell(1, 3) gives 3 + 0 = 3, co-operative.
  const Case cases[] = {
      {{0}, Cell(0, 4), -1, -1, false},
      {{0, 3}, Cell(0, 4), 0, 1, true},      // item 33, co-operative
      {{0, 1, 2}, Cell(0, 2), 1, 2, true},   // item 28, competitive
      {{0, 1, 2, 3}, Cell(1, 2), 1, 5, true},  // item 29
      {{0, 1, 2, 3}, Cell(1, 3), 0, 3, true},  // item 32
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.joined.size() << " joined, cell " << c.index);
    // A row that starts a game leaves the session claimed and the choice filled in, so both are
    // cleared before the next row.
    session = Session{};
    session.current_user = 0;
    competitive = -1;
    selected_game_entry = -1;
    SetJoined({});
    for (int32_t p : c.joined) join_slots[p].joined = 1;
    // A start moves the menu to page 0, so the page is opened again. Opening keeps the joined
    // flags set just above.
    menu_open_join_page(0);
    SessionInput in{0, kInputA, kInputA, kInputA, 0, 0, 0, 0};
    // Calls the handler directly, past the menu's own check for enabled items, so the row with one
    // player tests the handler's refusal.
    join_page_start_game(&in, MenuItemRef{c.index, menu_item_id_at(c.index)});
    EXPECT_EQ(session.state == kSessionClaimed, c.starts);
    if (c.starts) {
      EXPECT_EQ(competitive, c.competitive);
      EXPECT_EQ(selected_game_entry, c.entry);
      // Choosing a mode just claims the session and leaves the game's setup to this callback,
      // which is why the state is not yet playing.
      EXPECT_EQ(session.setup_callback, &multiplayer_start);
      EXPECT_EQ(session.owner_pad, 0);
      EXPECT_EQ(menu_current_page(), 0);
    } else {
      EXPECT_EQ(menu_current_page(), kJoinPage);
    }
  }
}

TEST_F(JoinPage, ALockedModeDoesNothingWhenChosen) {
  SetJoined({0, 1});
  settings_for_user(0)->unlocked_slots = 0x02;
  SessionInput in{0, kInputA, kInputA, kInputA, 0, 0, 0, 0};
  // Item 33 stands in both blocks, here in the competitive one. The two players are enough, so it
  // is the lock alone that stops the start.
  join_page_start_game(&in, MenuItemRef{Cell(0, 1), 33});
  EXPECT_EQ(session.state, kSessionNone);
  EXPECT_EQ(competitive, -1) << "nothing is chosen";
}

TEST_F(JoinPage, TwoPadsJoinAndTheOwnerStartsAGameOfTwo) {
  JoinPads({2});
  ASSERT_EQ(Joined(), (std::vector<int32_t>{0, 2}));
  // From the first cell: right three times to the co-operative block's first mode, A.
  for (int i = 0; i < 3; ++i) {
    // The cursor goes from cell 0 through 1 and 2 to 3, with idle frames between the presses to
    // keep the steps apart.
    Press(0, zev::kernel::kXInputDpadRight);
    for (int k = 0; k < 8; ++k) Frame();
  }
  ASSERT_EQ(menu_get_cursor(), Cell(0, 3));
  Press(0, kXInputA);
  // One more frame after the two of Press, before the session is expected to be playing.
  Frame();
  EXPECT_EQ(session.state, kSessionPlaying);
  EXPECT_EQ(game_state.multiplayer, 1);
  EXPECT_EQ(game_state.controller_count, 2);
  // The controller table is packed: its second entry holds pad 2, the second joined pad, so its
  // index is not the pad number.
  EXPECT_EQ(game_state.controller_table[1].pad, 2);
  EXPECT_EQ(competitive, 0);
  EXPECT_EQ(selected_game_entry, 0);
  // The group outlives the game: the page reopens with it.
  menu_open_join_page(0);
  EXPECT_EQ(Joined(), (std::vector<int32_t>{0, 2}));
  EXPECT_EQ(menu_get_cursor(), Cell(0, 3));
}

TEST_F(JoinPage, LayoutAndPairsCellsChangeTheGrouping) {
  SetJoined({0, 2});
  SessionInput in{0, kInputA, kInputA, kInputA, 0, 0, 0, 0};
  // Slots 0 and 2 start in different teams, so turning pairs on has to pick a layout for them as
  // well.
  join_pairs_select(&in, MenuItemRef{17, 25});
  EXPECT_EQ(join_page_state.pairs_on, 1);
  EXPECT_EQ(join_page_state.team_layout, 2) << "the first layout that puts slots 0 and 2 together";
  EXPECT_EQ(Teams(), (std::vector<int32_t>{0, 1, 0, 1}));
  EXPECT_EQ(cues, (std::vector<int32_t>{24}));
  cues.clear();
  join_pairs_select(&in, MenuItemRef{17, 25});
  EXPECT_TRUE(cues.empty()) << "choosing the current value changes nothing";

  SetJoined({0, 1, 3});
  // Pairs go off again, so that choosing cell 17 is a real change and not the silent repeat
  // checked above.
  join_page_state = JoinPageState{};
  join_pairs_select(&in, MenuItemRef{17, 25});
  EXPECT_EQ(join_page_state.team_layout, 1) << "three players with pairs need a layout";
  // The layout cells start at index 12, so cell 14 selects layout 14 - 12 = 2 and cell 12 selects
  // layout 0.
  join_layout_select(&in, MenuItemRef{14, 24});
  EXPECT_EQ(join_page_state.team_layout, 2);
  EXPECT_EQ(join_page_state.pairs_on, 1);
  join_layout_select(&in, MenuItemRef{12, 24});
  EXPECT_EQ(join_page_state.team_layout, 0);
  EXPECT_EQ(join_page_state.pairs_on, 0) << "no layout, no pairs";
  // One cue for each of the three choices, since each of them changed something.
  EXPECT_EQ(cues, (std::vector<int32_t>{24, 24, 24}));
}

TEST_F(JoinPage, GoingBackAsksBeforeBreakingUpAGroup) {
  struct Case {
    const char* what;
    std::vector<int32_t> joined;
    int32_t owner_points;
    bool asks;
  };
  const Case cases[] = {
      {"the owner alone without points", {0}, 0, false},
      {"a second player", {0, 1}, 0, true},
      {"the owner alone with points", {0}, 30, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetJoined({});
    for (int32_t p : c.joined) join_slots[p].joined = 1;
    // Written for every row because SetJoined leaves points alone.
    join_slots[0].points_total = c.owner_points;
    menu_open_join_page(0);
    SessionInput back{0, kInputBack, kInputBack, kInputBack, 0, 0, 0, 0};
    menu_update(&back);
    if (!c.asks) {
      EXPECT_EQ(menu_current_page(), 1);
      continue;
    }
    ASSERT_EQ(menu_state.title_string_id, 113);
    // Item 23 comes first and the cursor starts on it, so the A press below chooses "No" and a
    // hasty press keeps the group together.
    EXPECT_EQ(menu_item_id_at(0), 23);
    EXPECT_EQ(menu_item_id_at(1), 22);
    // "No" returns to the group as it was.
    SessionInput a{0, kInputA, kInputA, kInputA, 0, 0, 0, 0};
    menu_update(&a);
    EXPECT_EQ(menu_current_page(), kJoinPage);
    EXPECT_EQ(join_count_joined(), int32_t(c.joined.size()));
  }
}

TEST_F(JoinPage, TheHeaderLightsOnlyWhatCanBeUsed) {
  struct Case {
    const char* what;
    std::vector<int32_t> joined;
    int32_t pairs;
    std::vector<bool> lit;  // Y, move, select, back
  };
  const Case cases[] = {
      {"alone", {0}, 0, {false, false, false, true}},
      {"two", {0, 1}, 0, {false, true, true, true}},
      {"two as a pair", {0, 1}, 1, {true, true, true, true}},
  };
  // The colour table is global, so a copy is kept and put back after the loop.
  const FrontendColourTable saved = frontend_colour_block;
  for (int32_t k = 0; k < kFrontendColourCount; ++k) {
    // The red part differs for every entry, so the dim colour cannot be mistaken for another one
    // in the comparison below.
    frontend_colour_block.entries[k] = {float(k) / 32.0f, 0.0f, 1.0f, 1.0f};
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetJoined({});
    for (int32_t p : c.joined) join_slots[p].joined = 1;
    join_page_state.pairs_on = c.pairs;
    TextBox box;
    text_box_init(&box);
    join_page_header(&box);
    ASSERT_EQ(box.lines_used, 8);
    for (int32_t k = 0; k < 4; ++k) {
      const Vec4& text = box.lines[2 * k + 1].colour;
      const Vec4& dim = *frontend_colour(kColourDim);
      // Alpha is left out: a hint counts as dim by red, green and blue alone.
      const bool is_dim = text.x == dim.x && text.y == dim.y && text.z == dim.z;
      EXPECT_EQ(!is_dim, c.lit[k]) << "hint " << k;
    }
  }
  frontend_colour_block = saved;
}

}  // namespace join_page_test

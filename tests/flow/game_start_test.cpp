// Game starts: the rules of every mode, the multiplayer set-up from the join slots, the sides
// built from the slots, and the ranking with its points.
#include <vector>

#include "flow/flow_constants.h"
#include "flow/game_setup.h"
#include "frontend/game_flow_pages.h"
#include "tests/flow/flow_fixtures.h"
#include "world/arena.h"

namespace {

using title::game_state;

// A joined pad of the team with the role.
title::JoinSlot J(int32_t team, int32_t role) { return {1, team, role, 0, 0, 0, 0, 0}; }

// Each test sets globals of the title namespace, runs a set-up function through the session by way
// of Start(), and reads the result back from game_state. Multiplayer tests also fill the join
// slots and the competitive flag first, because the set-up reads them while game_start() runs.
// Since that state is global, loops over a table call SetUp() again before each row and do not
// rely on the one call that gtest makes per test.
class GameStartTest : public flow_test::FlowTest {
 protected:
  // The session must be claimed by a pad and hold the callback before game_start() is called. A
  // start that went through leaves the session in kSessionPlaying, which the mode table checks.
  static void Start(void (*setup)()) {
    title::session.owner_pad = 0;
    title::session.state = title::kSessionClaimed;
    title::session_set_setup_callback(setup);
    title::game_start();
  }
  // The first four join slots are cleared before the copy, so a short list does not inherit pads
  // from a longer one used earlier. A pad's place in the list is its join slot index.
  static void Join(std::vector<title::JoinSlot> slots) {
    for (int32_t i = 0; i < 4; ++i) title::join_slots[i] = {};
    for (size_t i = 0; i < slots.size(); ++i) title::join_slots[i] = slots[i];
  }
};

TEST_F(GameStartTest, TheRulesOfEveryMode) {
  struct Case {
    void (*start)();
    int32_t mode, lives, bombs;
    uint32_t flags;
    int32_t end_condition, hit_mode, spinner_batch, slots;
    float time_limit;
    uint8_t game_over_ready;
  };
  // Mode 7 must stay the last row, because the arena checks after the loop read the slots that the
  // last start left behind.
  const Case cases[] = {
      {title::mode_start_0, 0, 0, 3, 0x1, 2, 0, 0, 1, title::kTimeLimitMode0, 1},
      {title::mode_start_1, 1, 3, 3, 0x0, 0, 0, 0, 1, 0.0f, 1},
      {title::mode_start_2, 2, 3, 3, 0x0, 0, 0, 0, 1, 0.0f, 0},
      {title::mode_start_3, 3, 0, 0, 0x3, 0, 0, 0, 1, 0.0f, 1},
      {title::mode_start_4, 4, 0, 0, 0x3, 0, 0, 0, 1, 0.0f, 1},
      {title::mode_start_5, 5, 0, 0, 0x3, 0, 0, 0, 1, 0.0f, 1},
      {title::mode_start_6, 6, 0, 0, 0x7, 1, 1, 0, 2, 0.0f, 1},
      {title::mode_start_7, 7, 0, 0, 0x7, 0, 2, 1, 2, 0.0f, 1},
  };
  for (const Case& c : cases) {
    SetUp();
    Start(c.start);
    EXPECT_EQ(title::game_mode_number(game_state.game_mode), c.mode);
    EXPECT_EQ(game_state.sides[0].lives, c.lives) << c.mode;
    EXPECT_EQ(game_state.sides[0].bombs, c.bombs) << c.mode;
    EXPECT_EQ(game_state.mode_flags, c.flags) << c.mode;
    EXPECT_EQ(game_state.end_condition, c.end_condition) << c.mode;
    EXPECT_EQ(game_state.hit_mode, c.hit_mode) << c.mode;
    EXPECT_EQ(game_state.spinner_batch, c.spinner_batch) << c.mode;
    EXPECT_EQ(game_state.slot_count, c.slots) << c.mode;
    // Modes 6 and 7 have two slots but still one side, so both players are members of side 0 and
    // its member count equals the slot count.
    EXPECT_EQ(game_state.side_count, 1) << c.mode;
    EXPECT_EQ(game_state.time_limit, c.time_limit) << c.mode;
    EXPECT_EQ(game_state.game_over_ready, c.game_over_ready) << c.mode;
    EXPECT_EQ(game_state.sides[0].member_count, c.slots) << c.mode;
    EXPECT_EQ(title::session.state, title::kSessionPlaying) << c.mode;
  }
  // The two-player set-ups keep each player to its half of the arena.
  const float x = title::arena_extent_x, y = title::arena_extent_y;
  // This is the state of mode 7. Slot 0 runs from -x to 0 and slot 1 begins at 0, so the halves
  // meet at the centre line.
  EXPECT_EQ(game_state.slots[0].confined, 1);
  EXPECT_EQ(game_state.slots[0].confine_rect[0], -x);
  EXPECT_EQ(game_state.slots[0].confine_rect[2], 0.0f);
  EXPECT_EQ(game_state.slots[1].confine_rect[0], 0.0f);
  EXPECT_EQ(game_state.slots[1].confine_rect[3], y);
}

TEST_F(GameStartTest, SelectedEntriesMapToModesAndABadEntryRunsNone) {
  // The index is the selected entry and the value is the mode it starts: entry 1 gives mode 5 and
  // entry 2 gives mode 1. Modes 6 and 7 have no entry here.
  const int32_t modes[] = {0, 5, 1, 4, 3, 2};
  for (int32_t e = 0; e < 6; ++e) {
    SetUp();
    title::selected_game_entry = e;
    Start(title::game_mode_start);
    EXPECT_EQ(title::game_mode_number(game_state.game_mode), modes[e]) << e;
    EXPECT_EQ(game_state.return_to_join, 1);
  }
  SetUp();
  // Entry 6 is the first one past the valid range of 0 to 5.
  title::selected_game_entry = 6;
  Start(title::game_mode_start);
  // Each mode start sets at least one slot, so a count of 0 is the proof. Zero lives alone would
  // also fit mode 0.
  EXPECT_EQ(game_state.slot_count, 0) << "no mode start ran";
  EXPECT_EQ(game_state.sides[0].lives, 0) << "no side in use";
}

TEST_F(GameStartTest, MultiplayerSlotsSidesAndSharedShips) {
  struct Case {
    const char* what;
    std::vector<title::JoinSlot> join;
    int32_t competitive;
    int32_t slots, sides;
    // These lists are indexed by player slot, not by join slot, and need one value for each
    // expected slot.
    std::vector<int32_t> controller_a, controller_b, side, tag, number;
    std::vector<title::Point2> rest;
  };
  const float p = title::kStartOffsetP, q = title::kStartOffsetQ;
  // In the fourth row the pads join with teams 2, 0, 2. Slots are ordered by team, so pad 1 comes
  // first, then pads 0 and 2. Sides are numbered in join order, so team 2 is side 0 and team 0 is
  // side 1, which gives sides 1, 0, 0. The tag is the team plus one: 1, 3, 3. A ship flown by one
  // pad has the same controller twice, while a shared ship takes role 1 as controller_a and role 2
  // as controller_b.
  const Case cases[] = {
      {"one player starts at the centre", {J(0, 0)}, 1, 1, 1, {0}, {0}, {0}, {1}, {0},
       {{0.0f, 0.0f}}},
      {"roles 1 and 2 of one team share a ship", {J(0, 2), J(0, 1)}, 1, 1, 1, {1}, {0}, {0},
       {1}, {0}, {{0.0f, 0.0f}}},
      {"a team of three with roles 1, 2 and 0 does not share", {J(0, 1), J(0, 2), J(0, 0)},
       1, 3, 1, {0, 1, 2}, {0, 1, 2}, {0, 0, 0}, {1, 1, 1}, {0, 1, 2},
       {{q, q}, {p, q}, {q, p}}},
      {"sides follow the first appearance of each team; slots the team number",
       {J(2, 0), J(0, 0), J(2, 0)}, 1, 3, 2, {1, 0, 2}, {1, 0, 2}, {1, 0, 0}, {1, 3, 3},
       {1, 0, 2}, {{q, q}, {p, q}, {q, p}}},
      {"without competitive play every slot is on side 0", {J(1, 0), J(0, 0)}, 0, 2, 1,
       {1, 0}, {1, 0}, {0, 0}, {1, 2}, {1, 0}, {{q, 0.0f}, {p, 0.0f}}},
      {"a join slot with team 4 or role 3 is left out", {J(4, 0), J(0, 3), J(1, 0)}, 1, 1,
       1, {0}, {0}, {0}, {2}, {2}, {{0.0f, 0.0f}}},
  };
  for (const Case& c : cases) {
    SetUp();
    Join(c.join);
    title::competitive = c.competitive;
    title::selected_game_entry = 2;  // mode 1
    Start(title::multiplayer_start);
    EXPECT_EQ(game_state.multiplayer, 1) << c.what;
    EXPECT_EQ(game_state.game_mode, title::kGameModeLives) << c.what;
    EXPECT_EQ(game_state.default_bombs, 0) << c.what;
    // A wrong count stops the test here, since the loop below would index the expected lists by
    // slots that do not match.
    ASSERT_EQ(game_state.slot_count, c.slots) << c.what;
    EXPECT_EQ(game_state.side_count, c.sides) << c.what;
    for (int32_t s = 0; s < c.slots; ++s) {
      const title::PlayerSlot& slot = game_state.slots[s];
      EXPECT_EQ(slot.controller_a, c.controller_a[s]) << c.what << " slot " << s;
      EXPECT_EQ(slot.controller_b, c.controller_b[s]) << c.what << " slot " << s;
      EXPECT_EQ(slot.side, c.side[s]) << c.what << " slot " << s;
      EXPECT_EQ(slot.player_tag, c.tag[s]) << c.what << " slot " << s;
      EXPECT_EQ(slot.player_number, c.number[s]) << c.what << " slot " << s;
      EXPECT_EQ(slot.rest_position.x, c.rest[s].x) << c.what << " slot " << s;
      EXPECT_EQ(slot.rest_position.y, c.rest[s].y) << c.what << " slot " << s;
    }
  }
}

TEST_F(GameStartTest, RanksShareEqualScoresAndTheJoinSlotsReceiveTheirPoints) {
  // Teams 0, 1 and 2 join in that order, so side i belongs to join slot i and the loop below can
  // use one index for both.
  Join({J(0, 0), J(1, 0), J(2, 0)});
  title::competitive = 1;
  title::selected_game_entry = 2;
  Start(title::multiplayer_start);
  ASSERT_EQ(game_state.side_count, 3);
  game_state.sides[0].score = 500;
  game_state.sides[1].score = 500;
  game_state.sides[2].score = 300;
  // A total from earlier games shows that new points are added to it and do not replace it. It is
  // set after Join(), which would clear it.
  title::join_slots[2].points_total = 7;
  title::sides_rank_results();
  // Two sides with 500 share rank 0, and the side with 300 gets rank 2, not 1, because two sides
  // are ahead of it.
  const int32_t ranks[] = {0, 0, 2};
  for (int32_t i = 0; i < 3; ++i) {
    const int32_t points = title::kPointsByRank[2][ranks[i]];
    EXPECT_EQ(title::join_slots[i].last_place, ranks[i]) << i;
    EXPECT_EQ(title::join_slots[i].last_points, points) << i;
  }
  EXPECT_EQ(title::join_slots[2].points_total, 7 + title::kPointsByRank[2][2]);
}

}  // namespace

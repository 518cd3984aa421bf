// The end of a game: the progress a game adds and the unlock chain, the high-score tables, the
// awards (granted once, recorded or sent), the per-mode award conditions, the longer hold when an
// award is in reach, and what the results step records for each kind of ending.
#include <cstring>
#include <string>
#include <vector>

#include "audio/cues/cue_ids.h"
#include "frontend/game_flow_pages.h"
#include "frontend/popup_dialog.h"
#include "flow/achievement_award.h"
#include "flow/flow_constants.h"
#include "flow/frame_steps.h"
#include "flow/game_over.h"
#include "flow/game_rules.h"
#include "objects/game_words.h"
#include "flow/high_scores.h"
#include "flow/results_progress.h"
#include "objects/object_calls.h"
#include "online/settings_record.h"
#include "online/user_slots.h"
#include "tests/flow/flow_fixtures.h"
#include "tests/frontend/profile_world.h"

namespace {

using namespace title;

TEST(ProgressGain, FollowsTheKillsWithEverSlowerSteps) {
  struct Case {
    int32_t kills, gain;
  };
  // The numbers fit a gain of 3 a kill up to 50, then one per 2 kills above 50, one per 4 above
  // 150, one per 8 above 550 and one per 16 above 1350, each truncated. So 17 kills stop at 50,
  // 452 give 100 + 302 / 4 = 175, and 5000 give 300 + 3650 / 16 = 528.
  const Case cases[] = {{-5, 0},    {0, 0},     {16, 48},   {17, 50},    {51, 50},
                        {52, 51},   {150, 100}, {154, 101}, {452, 175},  {1000, 256},
                        {2000, 340}, {5000, 528}};
  for (const Case& c : cases) EXPECT_EQ(progress_gain(c.kills), c.gain) << c.kills << " kills";
}

TEST(ProgressChain, EachSlotUnlocksTheNextOfTheChain) {
  // mode 0 -> 5 -> 1 -> 4 -> 3 -> 2 in slots: 1 -> 4 -> 0 -> 2 -> 3 -> 5, then none.
  const int32_t next[6] = {2, 4, 3, 5, 0, -1};
  for (int32_t slot = 0; slot < 6; ++slot) EXPECT_EQ(progress_next_slot(slot), next[slot]) << slot;
  // Slots run from 0 to 5. A number on either side gives -1, the same answer as the end of the
  // chain, so a caller has one value to test for.
  EXPECT_EQ(progress_next_slot(-1), -1);
  EXPECT_EQ(progress_next_slot(6), -1);
}

class ProgressRecord : public ::testing::Test {
 protected:
  void SetUp() override {
    settings_reset(0);
    // The cases below are worked out for this cap; with another value their expected results no
    // longer hold.
    progress_max.value = 400;
  }
};

TEST_F(ProgressRecord, AddsTheGainUnlocksAtTheCapAndSaysWhenToSave) {
  struct Case {
    const char* what;
    int32_t slot, before, kills;
    // One bit per slot. Slot 1 is followed by slot 4, so unlocking turns 0x02 into 0x02 | 0x10 =
    // 0x12. Slot 4 is followed by slot 0, which turns 0x12 into 0x13.
    uint32_t unlocked_before;
    // The sum is kept between 0 and the cap: 390 plus the 48 for 16 kills would be 438 and is
    // stored as 400.
    int32_t after;
    uint32_t unlocked_after;
    // True when either the stored value or the unlocked bits changed. At the cap with the next
    // slot open neither does, so there is nothing to save.
    bool save;
  };
  const Case cases[] = {
      {"a gain below the cap", 1, 0, 16, 0x02, 48, 0x02, true},
      {"reaching the cap unlocks the next slot", 1, 390, 16, 0x02, 400, 0x12, true},
      {"at the cap again, the next slot already unlocked", 1, 400, 0, 0x12, 400, 0x12, false},
      {"at the cap again, the next slot locked again: unlocked and saved", 1, 400, 0, 0x02, 400,
       0x12, true},
      {"the cap reached with the next slot unlocked still saves the value", 1, 300, 200, 0x12, 400,
       0x12, true},
      {"the last slot reaching the cap unlocks nothing", 5, 390, 16, 0x3F, 400, 0x3F, true},
      {"the last slot at the cap changes nothing", 5, 400, 10, 0x3F, 400, 0x3F, false},
      {"no kills, no change", 0, 120, 0, 0x03, 120, 0x03, false},
      {"a negative stored value comes back to 0", 0, -100, 0, 0x03, 0, 0x03, true},
      {"a value above the cap comes down to it", 4, 5000, 0, 0x12, 400, 0x13, true},
  };
  for (const Case& c : cases) {
    UserSettingsRecord* r = settings_for_user(0);
    r->slot_progress[c.slot] = c.before;
    r->unlocked_slots = c.unlocked_before;
    EXPECT_EQ(progress_record_game(0, c.slot, c.kills), c.save) << c.what;
    EXPECT_EQ(r->slot_progress[c.slot], c.after) << c.what;
    EXPECT_EQ(r->unlocked_slots, c.unlocked_after) << c.what;
  }
  EXPECT_FALSE(progress_record_game(0, -1, 100)) << "a mode without a slot keeps no progress";
}

TEST_F(ProgressRecord, UnlockingSaysWhetherTheBitIsNew) {
  EXPECT_TRUE(settings_unlock_slot(0, 3));
  EXPECT_FALSE(settings_unlock_slot(0, 3));
  EXPECT_FALSE(settings_unlock_slot(0, 6));
  // 0x0A is bit 3 from this test plus bit 1, which a freshly reset record already has. The refused
  // slot 6 leaves no bit behind.
  EXPECT_EQ(settings_for_user(0)->unlocked_slots, 0x0Au);
}

// A table as (score, tag, name) per entry.
struct Row {
  int64_t score;
  int32_t tag;
  std::string name;
  // Comparing all three fields lets whole tables be checked with one EXPECT_EQ.
  bool operator==(const Row&) const = default;
};
std::vector<Row> Rows(const HighScoreTable& t) {
  std::vector<Row> rows;
  for (const HighScoreEntry& e : t.entries) rows.push_back({e.score, e.tag, e.name});
  return rows;
}
// googletest finds this by argument lookup and prints rows as score/tag/name when a comparison
// fails.
void PrintTo(const Row& r, std::ostream* os) { *os << r.score << "/" << r.tag << "/" << r.name; }

TEST(HighScoreInsert, LastBestAndRecentEntries) {
  HighScoreTable t{};
  for (HighScoreEntry& e : t.entries) high_score_entry_set(&e, 0, 1, kEmptyName);
  high_score_insert(&t, 500, 3, "ANNA");
  high_score_insert(&t, 300, 2, "BORIS");
  // Entry 0 is the last game, entry 1 the best, and entries 2 to 9 the recent scores with the
  // newest first. The 300 therefore sits at 0 and 2, while the earlier 500 stays the best and
  // moves down to 3.
  EXPECT_EQ(Rows(t), (std::vector<Row>{{300, 2, "BORIS"},
                                       {500, 3, "ANNA"},
                                       {300, 2, "BORIS"},
                                       {500, 3, "ANNA"},
                                       {0, 1, ""},
                                       {0, 1, ""},
                                       {0, 1, ""},
                                       {0, 1, ""},
                                       {0, 1, ""},
                                       {0, 1, ""}}));

  high_score_insert(&t, 0, 1, "CARLA");
  EXPECT_EQ(Rows(t)[0], (Row{0, 1, "CARLA"})) << "a score of 0 is still the last game";
  EXPECT_EQ(Rows(t)[2], (Row{300, 2, "BORIS"})) << "but joins no recent list";

  // The best is lowered by hand to show that it is compared as a signed number and not treated as
  // empty.
  t.entries[1].score = -10;
  high_score_insert(&t, 0, 1, "DAN");
  EXPECT_EQ(Rows(t)[1], (Row{0, 1, "DAN"})) << "0 beats a negative best";

  // The recent list has eight places, so nine rising scores leave P9 down to P2 and push P1 out
  // together with all older entries.
  for (int i = 1; i <= 9; ++i) {
    const std::string name = "P" + std::to_string(i);
    high_score_insert(&t, 1000 * i, i, name.c_str());
  }
  const std::vector<Row> rows = Rows(t);
  EXPECT_EQ(rows[1], (Row{9000, 9, "P9"})) << "a new best is entry 1 ...";
  EXPECT_EQ(rows[2], (Row{9000, 9, "P9"})) << "... and entry 2";
  EXPECT_EQ(rows[9], (Row{2000, 2, "P2"})) << "the ninth recent score pushes the oldest out";
}

TEST(HighScoreInsert, NamesAreCutToTheirField) {
  HighScoreTable t{};
  const std::string long_name(100, 'N');
  high_score_insert(&t, 1, 1, long_name.c_str());
  // Inserting cuts the name to the field less one byte for the terminator. Setting an entry
  // directly has a limit of its own, checked below, so the two must not be assumed equal.
  EXPECT_EQ(std::string(t.entries[0].name), long_name.substr(0, kHighScoreNameBytes - 1));
  high_score_entry_set(&t.entries[3], 5, 1, long_name.c_str());
  EXPECT_EQ(std::string(t.entries[3].name), long_name.substr(0, kHighScoreSetNameLimit));
}

// A single-player game of `mode` owned by pad 0: one slot on side 0 steered by pad 0.
class ResultsTest : public flow_test::FlowTest {
 protected:
  void SetUp() override {
    FlowTest::SetUp();
    // The pending flags and on_done are read after a game ends, so they have to start empty for a
    // result to be this game's doing.
    popup_dialog = DialogState{0, 0, 0, 0.0f, nullptr, nullptr, 0, 0, -1, -1, 0, 0};
    settings_reset(0);
    settings_mark_stored(0);
    progress_max.value = 400;
    std::snprintf(user_slots[0].name, sizeof user_slots[0].name, "ANNA");
    session_set_current_user(0);
    SinglePlayerGame(0);
  }
  // Sets who plays and in which mode, and nothing else. Scores, counters and award bits keep their
  // values, so a test that loops over cases must either write them itself or call SetUp again.
  static void SinglePlayerGame(int32_t mode) {
    game_state.game_mode = title::game_mode_from_number(mode);
    game_state.multiplayer = 0;
    game_state.controller_count = 1;
    game_state.controller_table[0] = {0, 0};
    game_state.slot_count = 1;
    game_state.slots[0].controller_a = 0;
    game_state.slots[0].side = 0;
    game_state.side_count = 1;
    session.owner_pad = 0;
    session.state = kSessionPlaying;
  }
  // Enters the results step directly, without session_begin_game_over and its hold time, so one
  // call carries out the whole ending.
  static void EndWith(int32_t reason) {
    session.state = kSessionGameOver;
    session.end_reason = reason;
    game_over_results(nullptr);
  }
  // As a member it is built before SetUp runs and destroyed after TearDown, so it is there for the
  // whole test.
  prismora::test::ProfileWorld world;
};

TEST_F(ResultsTest, AwardIsGrantedOnceAndOnlyUnheldAwardsPlayAndAreSent) {
  struct Case {
    const char* what;
    uint8_t multiplayer;
    int32_t slot;
    // The two holders act differently. A bit the slot already has ends the matter, while a bit
    // only the user has is still recorded in the slot, but without the cue.
    uint32_t slot_holds, user_holds, flags;
    uint32_t bits_after;
    int32_t cues;
  };
  const Case cases[] = {
      {"a new award", 0, 0, 0, 0, 0, 512, 1},
      {"a new award beside others", 0, 0, 64, 0, 0, 64 | 512, 1},
      {"recorded only: no cue", 0, 0, 0, 0, kAwardRecordOnly, 512, 0},
      {"the slot holds it: nothing", 0, 0, 512, 0, 0, 512, 0},
      {"the user holds it from an earlier game: recorded, no cue", 0, 0, 0, 512, 0, 512, 0},
      {"multiplayer: nothing", 1, 0, 0, 0, 0, 0, 0},
      {"a slot outside the game: nothing", 0, 1, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    game_state.multiplayer = c.multiplayer;
    game_state.slots[0].award_bits = c.slot_holds;
    game_state.slots[1].award_bits = 0;
    user_slots[0].awarded_achievements = c.user_holds;
    // Cleared for each case, since the cue count would otherwise add up over the loop.
    audio_cues_clear();
    achievement_award(c.slot, 512, c.flags);
    EXPECT_EQ(game_state.slots[0].award_bits, c.bits_after) << c.what;
    EXPECT_EQ(audio_cue_count(kCueAchievement), c.cues) << c.what;
  }
}

// An object's award (a kill run, an edge marker) goes through the object model's call and must
// reach the same record as the game's own awards.
TEST_F(ResultsTest, AnObjectsAwardReachesTheSlotsRecord) {
  game_state.multiplayer = 0;
  game_state.slots[0].award_bits = 64;
  user_slots[0].awarded_achievements = 0;
  audio_cues_clear();
  object_achievement(0, 512, 0);
  // The 64 set beforehand must survive: an award is added to the slot's bits and does not replace
  // them.
  EXPECT_EQ(game_state.slots[0].award_bits, 64u | 512u);
  EXPECT_EQ(audio_cue_count(kCueAchievement), 1);
}

TEST_F(ResultsTest, AwardConditionsPerModeAtTheirThresholds) {
  struct Case {
    const char* what;
    int32_t mode;
    int32_t award_count = 0;
    uint8_t fired = 0, hit = 0;
    int32_t edge_waves = 0;
    uint64_t score = 0;
    // This goes into the side's multiplier, which stands at 1 when nothing has been collected.
    // That is why 1000 points earn 256 with a value of 1 and nothing with 2.
    int32_t collected = 1;
    int32_t zones = 0;
    // Conditions are independent and their bits add up: 8 edge waves and 1000 points in mode 3
    // give 64 | 256. A shot rules out 64 and 2 but not 256, and the 500 collected count in mode 3
    // as well as in mode 1.
    uint32_t bits;
  };
  const Case cases[] = {
      {"mode 0: 74 kills of a kind", 0, 74, 0, 0, 0, 0, 1, 0, 0},
      {"mode 0: 75 kills of a kind", 0, 75, 0, 0, 0, 0, 1, 0, 512},
      {"mode 3: 8 edge waves untouched", 3, 0, 0, 0, 8, 0, 1, 0, 64},
      {"mode 3: 7 edge waves", 3, 0, 0, 0, 7, 0, 1, 0, 0},
      {"mode 3: 8 edge waves after a shot", 3, 0, 1, 0, 8, 0, 1, 0, 0},
      {"mode 3: 8 edge waves after a hit", 3, 0, 0, 1, 8, 0, 1, 0, 0},
      {"mode 3: 999 points, nothing collected", 3, 0, 1, 0, 0, 999, 1, 0, 0},
      {"mode 3: 1000 points, nothing collected", 3, 0, 1, 0, 0, 1000, 1, 0, 256},
      {"mode 3: 1000 points, one collected", 3, 0, 1, 0, 0, 1000, 2, 0, 0},
      {"mode 3: both rows", 3, 0, 0, 0, 8, 1000, 1, 0, 64 | 256},
      {"mode 5: 30 zones untouched", 5, 0, 0, 0, 0, 0, 1, 30, 2},
      {"mode 5: 29 zones", 5, 0, 0, 0, 0, 0, 1, 29, 0},
      {"mode 5: 30 zones after a shot", 5, 0, 1, 0, 0, 0, 1, 30, 0},
      {"mode 1: 500 collected", 1, 0, 0, 0, 0, 0, 500, 0, 128},
      {"mode 1: 499 collected", 1, 0, 0, 0, 0, 0, 499, 0, 0},
      {"mode 0 counts only its own row", 0, 0, 0, 0, 8, 1000, 1, 30, 0},
      {"mode 3: the collector row after its own", 3, 0, 0, 0, 8, 0, 500, 0, 64 | 128},
  };
  for (const Case& c : cases) {
    SinglePlayerGame(c.mode);
    PlayerSlot& slot = game_state.slots[0];
    SideRecord& s = game_state.sides[0];
    // Cleared first, because a bit kept from the case before would hide whether this one earned
    // it. The remaining inputs are written for each case for the same reason.
    slot.award_bits = 0;
    slot.award_count = c.award_count;
    s.weapon_used = c.fired;
    s.shield_used = c.hit;
    game_state.edge_wave_count = c.edge_waves;
    s.score = c.score;
    s.multiplier = c.collected;
    s.zones_captured = c.zones;
    award_conditions_check();
    EXPECT_EQ(slot.award_bits, c.bits) << c.what;
  }
}

TEST_F(ResultsTest, AwardConditionsOnlyInASinglePlayerGameButAlsoWhilePaused) {
  SideRecord& s = game_state.sides[0];
  s.multiplier = 500;
  const struct {
    const char* what;
    int32_t state;
    uint8_t multiplayer;
    uint32_t bits;
  } cases[] = {{"no game", kSessionNone, 0, 0},
               {"results", kSessionGameOver, 0, 0},
               {"multiplayer", kSessionPlaying, 1, 0},
               {"paused", kSessionPaused, 0, 128},
               {"playing", kSessionPlaying, 0, 128}};
  for (const auto& c : cases) {
    session.state = c.state;
    game_state.multiplayer = c.multiplayer;
    game_state.slots[0].award_bits = 0;
    audio_cues_clear();
    award_conditions_check();
    // The second call finds the condition still met. It must not play the cue again, which the
    // count of 1 below confirms.
    award_conditions_check();
    EXPECT_EQ(game_state.slots[0].award_bits, c.bits) << c.what;
    EXPECT_EQ(audio_cue_count(kCueAchievement), c.bits != 0 ? 1 : 0) << c.what << ": once";
  }
}

TEST_F(ResultsTest, TheHoldLastsLongerWhileAnAwardIsInReach) {
  struct Case {
    const char* what;
    int32_t mode;
    uint8_t multiplayer = 0;
    // The hold looks at lower marks than the awards do: 4 edge waves where the award needs 8, and
    // 10 zones where it needs 30. A shot rules out the longer hold just as it rules out the award.
    int32_t edge_waves = 0, zones = 0, markers = 0;
    float count_timer = 0;
    // Awards the user already has no longer lengthen the hold. Mode 4 has two, 1024 and 2048, so
    // the hold stays longer until both are held.
    uint32_t held = 0;
    uint8_t fired = 0;
    bool longer;
  };
  const Case cases[] = {
      {"mode 3, 4 edge waves untouched", 3, 0, 4, 0, 0, 0, 0, 0, true},
      {"mode 3, 3 edge waves", 3, 0, 3, 0, 0, 0, 0, 0, false},
      {"mode 3, 4 edge waves after a shot", 3, 0, 4, 0, 0, 0, 0, 1, false},
      {"mode 5, 10 zones untouched", 5, 0, 0, 10, 0, 0, 0, 0, true},
      {"mode 5, 9 zones", 5, 0, 0, 9, 0, 0, 0, 0, false},
      {"mode 0, the kill count shown", 0, 0, 0, 0, 0, 0.5f, 0, 0, true},
      {"mode 0, the kill award already held", 0, 0, 0, 0, 0, 0.5f, 512, 0, false},
      {"mode 4, 25 markers, one award held", 4, 0, 0, 0, 25, 0, 1024, 0, true},
      {"mode 4, 25 markers, both held", 4, 0, 0, 0, 25, 0, 1024 | 2048, 0, false},
      {"mode 4, 24 markers", 4, 0, 0, 0, 24, 0, 0, 0, false},
      {"mode 1 never", 1, 0, 4, 10, 25, 0.5f, 0, 0, false},
      {"multiplayer never", 3, 1, 4, 0, 0, 0, 0, 0, false},
  };
  const int32_t saved_markers = edge_marker_count;
  for (const Case& c : cases) {
    SinglePlayerGame(c.mode);
    game_state.multiplayer = c.multiplayer;
    game_state.edge_wave_count = c.edge_waves;
    game_state.sides[0].zones_captured = c.zones;
    game_state.sides[0].weapon_used = c.fired;
    game_state.slots[0].count_display_timer = c.count_timer;
    edge_marker_count = c.markers;
    user_slots[0].awarded_achievements = c.held;
    // Put back to rest for each case, so the value read below was set by this call and not by the
    // one before.
    session.hold_timer = kTimerRest;
    session_begin_game_over(kEndGameOver);
    EXPECT_EQ(session.hold_timer, kGameOverHold + (c.longer ? 1.0f : 0.0f)) << c.what;
  }
  // The marker count is a separate global, not part of the game state, so the test restores it
  // itself. The checks in the loop are not fatal, so this line is reached even when one fails.
  edge_marker_count = saved_markers;
}

TEST_F(ResultsTest, AGameOverRecordsScoreProgressAwardsAndSaves) {
  SideRecord& s = game_state.sides[0];
  s.score = 12345;
  s.multiplier = 7;
  s.kill_count = 16;
  game_state.slots[0].award_bits = 512;
  EndWith(kEndGameOver);
  const HighScoreEntry& last = game_state.high_scores[0].entries[0];
  EXPECT_EQ(last.score, 12345);
  // The entry's tag is the side's multiplier at the end of the game.
  EXPECT_EQ(last.tag, 7);
  EXPECT_STREQ(last.name, "ANNA");
  EXPECT_EQ(game_state.high_scores[0].entries[kHighScoreBest].score, 12345);
  // 16 kills at 3 each make 48, well below the cap of 400. This change of progress is also enough
  // to ask for a save, as the score is far below a million.
  EXPECT_EQ(settings_for_user(0)->slot_progress[1], 48) << "mode 0 keeps its progress in slot 1";
  EXPECT_EQ(popup_dialog.award_pending, 1);
  EXPECT_EQ(popup_dialog.save_pending, 1);
  EXPECT_EQ(popup_dialog.on_done, open_local_scores) << "the dialog leads to the score page";
  // The results step itself takes the session back to no game and clears the reason.
  EXPECT_EQ(session.state, kSessionNone);
  EXPECT_EQ(session.end_reason, 0);
}

TEST_F(ResultsTest, WhatAGameOverSavesAndAwardsAtTheEnd) {
  struct Case {
    const char* what;
    int32_t mode;
    uint64_t score;
    // The bits go by slot, not by mode: mode 0 sets bit 1 and mode 1 sets bit 0. From 0x3E, a
    // million in mode 1 completes 0x3F, which earns 32, and the fully unlocked slots add 16.
    uint32_t million_before, unlocked_before;
    uint32_t million_after, awards;
    bool save;
  };
  const Case cases[] = {
      {"nothing new", 0, 100, 0, 0x02, 0, 0, false},
      {"a first million in mode 0", 0, 1000001, 0, 0x02, 0x02, 0, true},
      {"exactly a million is not above it", 0, 1000000, 0, 0x02, 0, 0, false},
      {"a million again in mode 0", 0, 2000000, 0x02, 0x02, 0x02, 0, false},
      {"the sixth mode's million: award 32", 1, 2000000, 0x3E, 0x3F, 0x3F, 32 | 16, true},
      {"the last mode unlocked: award 16", 0, 100, 0, 0x3F, 0, 16, false},
      {"a mode without a slot: no bit, no save", 6, 5000000, 0, 0x02, 0, 0, false},
  };
  for (const Case& c : cases) {
    // Gives each case fresh tables and an empty dialog. No kills are set afterwards, so a save can
    // only come from the million bit.
    SetUp();
    SinglePlayerGame(c.mode);
    UserSettingsRecord* r = settings_for_user(0);
    r->million_bits = c.million_before;
    r->unlocked_slots = c.unlocked_before;
    game_state.sides[0].score = c.score;
    audio_cues_clear();
    EndWith(kEndGameOver);
    EXPECT_EQ(r->million_bits, c.million_after) << c.what;
    EXPECT_EQ(game_state.slots[0].award_bits, c.awards) << c.what;
    EXPECT_EQ(popup_dialog.award_pending, c.awards != 0 ? 1 : 0) << c.what;
    EXPECT_EQ(popup_dialog.save_pending, c.save ? 1 : 0) << c.what;
    EXPECT_EQ(audio_cue_count(kCueAchievement), 0) << c.what << ": end awards play no cue";
    // The score is entered for mode 6 too: having no slot costs a mode its million bit, not its
    // score table.
    EXPECT_EQ(uint64_t(game_state.high_scores[c.mode].entries[0].score), c.score) << c.what;
  }
}

TEST_F(ResultsTest, QuitSignOutAndNoOwnerRecordNothing) {
  struct Case {
    const char* what;
    int32_t reason, owner;
  };
  const Case cases[] = {{"quit", kEndQuit, 0}, {"signed out", kEndSignedOut, 0},
                        {"main menu", 0, 0}, {"no owner", kEndGameOver, -1}};
  for (const Case& c : cases) {
    SetUp();
    // The score is above a million, the kills would bring progress and an award is held, so a
    // results step that recorded anything here would leave a trace in one of the checks below.
    game_state.sides[0].score = 2000000;
    game_state.sides[0].kill_count = 100;
    game_state.slots[0].award_bits = 512;
    session.owner_pad = c.owner;
    EndWith(c.reason);
    EXPECT_EQ(game_state.high_scores[0].entries[0].score, 0) << c.what;
    EXPECT_EQ(settings_for_user(0)->slot_progress[1], 0) << c.what;
    EXPECT_EQ(settings_for_user(0)->million_bits, 0u) << c.what;
    // Neither flag may be set, so the dialog has no award to show and nothing to save.
    EXPECT_EQ(popup_dialog.award_pending + popup_dialog.save_pending, 0) << c.what;
  }
}

TEST_F(ResultsTest, ACoopGameOverGoesToTheCoopTableUnderTheJoinedNames) {
  const std::string fifteen(15, 'X');
  struct Case {
    const char* what;
    // These are pad numbers, and names is indexed by the same numbers. Only joined pads
    // contribute, in pad order, and " & " goes before each name except the first one used,
    // whichever pad that is.
    std::vector<int32_t> joined;
    std::vector<std::string> names;
    std::string expected;
  };
  const Case cases[] = {
      {"two players", {0, 2}, {"ANNA", "", "CARLA", ""}, "ANNA & CARLA"},
      {"the owner on pad 1 takes no separator", {1, 3}, {"", "BORIS", "", "DAN"}, "BORIS & DAN"},
      {"all four of 15 characters fit (69 used)",
       {0, 1, 2, 3},
       {fifteen, fifteen, fifteen, fifteen},
       fifteen + " & " + fifteen + " & " + fifteen + " & " + fifteen},
  };
  for (const Case& c : cases) {
    SetUp();
    game_state.game_mode = title::kGameModeLives;
    game_state.multiplayer = 1;
    game_state.side_count = 1;
    for (int32_t p = 0; p < 4; ++p) {
      // All four flags are cleared before the joined pads are set, so a pad from the previous case
      // cannot add its name.
      join_slots[p].joined = 0;
      std::snprintf(user_slots[p].name, sizeof user_slots[p].name, "%s", c.names[p].c_str());
    }
    for (int32_t p : c.joined) join_slots[p].joined = 1;
    game_state.sides[0].score = 4000;
    game_state.sides[0].multiplier = 3;
    EndWith(kEndGameOver);
    // Index 1 is the table of the mode set above. The co-op tables are separate from the
    // single-player ones but use the same index, which is why both are looked at.
    EXPECT_EQ(std::string(game_state.coop_high_scores[1].entries[0].name), c.expected) << c.what;
    EXPECT_EQ(game_state.coop_high_scores[1].entries[0].score, 4000) << c.what;
    EXPECT_EQ(game_state.high_scores[1].entries[0].score, 0)
        << c.what << ": not the single-player table";
    EXPECT_EQ(popup_dialog.save_pending, 0) << c.what << ": a co-op game saves nothing";
  }
  // The join slots are globals outside the game state, so they are emptied here for the tests that
  // come after.
  for (JoinSlot& j : join_slots) j.joined = 0;
}

}  // namespace

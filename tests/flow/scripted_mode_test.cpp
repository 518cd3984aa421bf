// The scripted mode's controller and its stage map: the states a run passes through with their
// cues, the three ends of a stage, the waits between commands, the early end and the closing,
// the run's awards, the kill and value counts, clearing the arena, the map's fly-in and what the
// overlay draws. Scripts come from a small table installed as the data module's script exports;
// enemies come from the spawning tests' fake constructors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "audio/cues/cue_ids.h"
#include "audio/cues/cue_record.h"
#include "foundation/datamodule/data_handle_pool.h"
#include "foundation/datamodule/data_schema.h"
#include "frontend/menu/ui_panels.h"
#include "frontend/pages/stage_map_draw.h"
#include "objects/player/bullet.h"
#include "objects/type_ids.h"
#include "objects/enemies/tail_segment.h"
#include "flow/game_flow.h"
#include "flow/game_rules.h"
#include "objects/game_words.h"
#include "objects/enemies/chain.h"
#include "objects/enemies/child_spawner.h"
#include "flow/script_commands.h"
#include "flow/script_load.h"
#include "flow/scripted_mode.h"
#include "flow/session.h"
#include "flow/stage_map.h"
#include "objects/enemies/chaser.h"
#include "objects/enemies/gate_post.h"
#include "objects/object_update.h"
#include "objects/pickup.h"
#include "tests/spawning/spawn_fixtures.h"

namespace scripted_mode_test {
namespace {

using spawn_test::made;
using title::mode_state;
using title::script_stage_records;

// Wave scripts by key, announced in the title's script export table while a test runs.
class ScriptTable {
 public:
  // The table takes addresses into items_ only in Install, so every Add has to come first; a later
  // emplace_back could move the items and leave the installed pointers dangling.
  void Add(uint32_t key, const char* text) {
    Item& item = items_.emplace_back();
    item.entry = title::TextEntry{key, text};
  }
  // Notes the export table's size before pushing, so the entries of this table are the
  // items_.size() entries from first_ on. Each pushed entry points at the slot and text held in
  // items_, which must stay put until the destructor takes them out.
  void Install() {
    title::ExportTable& scripts = title::module_export_record().scripts;
    first_ = scripts.size;
    for (Item& item : items_) {
      item.slot = title::ModuleSlot{1, 1, &item.entry, item.entry.key, nullptr};
      title::growable_array_push(scripts,
                                 title::ExportEntry{{&item.slot, 1, 0}, &item.entry});
    }
  }
  // Removes just the range Install appended. A test that never installed a script still has first_
  // at UINT32_MAX, and the shared table is left alone.
  ~ScriptTable() {
    if (first_ != UINT32_MAX) {
      title::export_table_remove_range(&title::module_export_record().scripts, first_,
                                       static_cast<uint32_t>(items_.size()));
    }
  }

 private:
  struct Item {
    title::TextEntry entry;
    title::ModuleSlot slot;
  };
  std::vector<Item> items_;
  uint32_t first_ = UINT32_MAX;
};

class ScriptedMode : public spawn_test::SpawnTest {
 protected:
  // The mode's inputs are written before scripted_mode_reset, because the reset picks up values
  // such as start_stage. The cues are cleared last, so a test counts only what it causes itself.
  void SetUp() override {
    SpawnTest::SetUp();
    title::game_state.game_mode = title::kGameModeStages;
    title::game_state.slot_count = 1;
    title::game_state.stage_time_limit = 60.0f;
    title::game_state.game_over_ready = 0;
    title::start_stage.value = 0;
    title::script_override.value = -1;
    title::all_players_down = 0;
    ship = AddPlayer({0.0f, 0.0f});
    title::scripted_mode_reset();
    title::audio_cues_clear();
  }
  // The script commands go before the base fixture is torn down. The scripts member outlives this
  // call, since members are destroyed after TearDown.
  void TearDown() override {
    title::script_commands_clear();
    SpawnTest::TearDown();
  }
  // One frame of the controller; deferred deletions happen as the frame update does them.
  static void Frame() {
    title::scripted_mode_update();
    title::objects_delete_deferred();
  }
  // Frames until the state is `state` (at most `limit`); the states passed, without repeats.
  static std::vector<int32_t> RunTo(int32_t state, int32_t limit = 2000) {
    // The list opens with the state at the call, so expected sequences begin with it. If the limit
    // runs out the last element is not the wanted state, which is how a stuck run shows up in a
    // comparison.
    std::vector<int32_t> seen{mode_state};
    for (int32_t i = 0; i < limit && mode_state != state; ++i) {
      Frame();
      if (seen.back() != mode_state) seen.push_back(mode_state);
    }
    return seen;
  }
  static int32_t Cue(title::CueId id) { return title::audio_cue_count(id); }
  static title::ScriptCursor& Cursor() { return title::script_cursor(); }
  // Sets only the dead flag, without the game's own death handling; tests bring the ship back by
  // clearing the same flag.
  static void KillShip(spawn_test::Ship* s) { s->flags |= title::kFlagDead; }

  spawn_test::Ship* ship = nullptr;
  ScriptTable scripts;
};

TEST_F(ScriptedMode, TheFirstStageZoomsInAtOnceAndLaterStagesAreAnnounced) {
  scripts.Add(0, "scatter count(2) type(Chaser)\n");
  scripts.Add(1, "scatter count(1) type(Chaser)\n");
  scripts.Install();
  title::active_enemy_count = 1;  // the stage stays open while this many are out
  EXPECT_EQ(RunTo(title::kStagePlaying),
            (std::vector<int32_t>{title::kStageIntro, title::kStageZoom, title::kStagePlaying}));
  EXPECT_EQ(title::shown_stage, 0);
  EXPECT_EQ(Cue(title::kCueStageBegin), 1);
  EXPECT_EQ(made.size(), 2u) << "the first commands run in the frame the zoom ends";
  // The record is filled from the script's command: count(2) schedules two enemies, and the value
  // expected from them comes to 4.
  EXPECT_EQ(script_stage_records[0].scheduled, 2);
  EXPECT_EQ(script_stage_records[0].expected_value, 4);

  title::active_enemy_count = 0;
  Frame();
  EXPECT_EQ(mode_state, title::kStageOver);
  EXPECT_EQ(script_stage_records[0].grade, title::kGradeCleared);
  // The run is already in the stage-over state here, so that state leads the list. The announced
  // state appears between intro and zoom, unlike in the first stage's sequence above.
  EXPECT_EQ(RunTo(title::kStagePlaying),
            (std::vector<int32_t>{title::kStageOver, title::kStageIntro, title::kStageAnnounced,
                                  title::kStageZoom, title::kStagePlaying}));
  EXPECT_EQ(title::shown_stage, 1);
  EXPECT_EQ(Cursor().stage, 1);
  // The cues are not cleared between the stages, so 2 means one for each stage. In the same way
  // the 3 enemies are the first stage's two plus one.
  EXPECT_EQ(Cue(title::kCueStageBegin), 2);
  EXPECT_EQ(made.size(), 3u);
}

TEST_F(ScriptedMode, StageEndsGradeAndCue) {
  struct Case {
    const char* what;
    // A plain function pointer is enough because the lambdas in the table capture nothing; each
    // changes one global to bring about its end.
    void (*cause)(ScriptedMode&);
    int32_t grade;
    title::CueId cue;
  };
  const Case cases[] = {
      {"cleared: every command ran and no enemy is left",
       [](ScriptedMode&) { title::active_enemy_count = 0; }, title::kGradeCleared,
       title::kCueStageCleared},
      {"failed: every player was down at once", [](ScriptedMode&) { title::all_players_down = 1; },
       title::kGradeFailed, title::kCueStageFailed},
      {"timed out", [](ScriptedMode&) { title::game_state.stage_time_limit = 0.01f; }, title::kGradeTimedOut,
       title::kCueStageTimedOut},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts over from a full reset with the limit back at 60 seconds and one enemy out.
    // Without that, the lowered limit or the zero enemy count of one case would decide the end of
    // another.
    title::scripted_mode_reset();
    title::game_state.stage_time_limit = 60.0f;
    title::active_enemy_count = 1;
    RunTo(title::kStagePlaying);
    // Drops the cues of the way into play, so the counts below belong to the single frame that
    // ends the stage.
    title::audio_cues_clear();
    c.cause(*this);
    Frame();
    EXPECT_EQ(mode_state, title::kStageOver);
    EXPECT_EQ(script_stage_records[0].grade, c.grade);
    EXPECT_EQ(Cue(title::kCueStageEnd), 1);
    EXPECT_EQ(Cue(c.cue), 1);
    EXPECT_EQ(title::game_state.slots[0].respawn_wait, 0.0f) << "the slot may join the next stage";
    EXPECT_EQ(title::all_players_down, 0);
  }
}

// No script is installed, so nothing is scheduled; with no enemy out either, both conditions for a
// cleared stage hold as soon as play begins.
TEST_F(ScriptedMode, AMissingScriptClearsTheStageAtOnce) {
  title::active_enemy_count = 0;
  RunTo(title::kStageOver);
  EXPECT_EQ(script_stage_records[0].grade, title::kGradeCleared);
  EXPECT_EQ(script_stage_records[0].scheduled, 0);
}

// An ended stage moves on once its pickups are gone: collected, expired, or, for a pickup that
// chases a ship it can never catch, expired once every free pickup would have.
TEST_F(ScriptedMode, AnEndedStageWaitsForItsPickupsButNotForeverForOneThatChases) {
  struct Case {
    const char* what;
    title::Point2 pickup_at;
    bool ship_flees;
    // Bounds on the measured time, not exact values: the upper ones allow three extra frames for
    // the order in which the pickup and the controller notice each other.
    float least_wait, most_wait;  // seconds in the stage-over state
    bool collected;
  };
  const float frame = 1.0f / 60.0f;
  const Case cases[] = {
      {"a pickup touching the ship is collected at once", {4.0f, 0.0f}, false, 0.0f, 3 * frame,
       true},
      {"a free pickup out of reach expires on its own", {400.0f, 0.0f}, false,
       title::pickup_lifetime - title::pickup_blink_split, title::pickup_lifetime + 3 * frame,
       false},
      {"a pickup chasing a ship that outflies it expires after the wait", {230.0f, 0.0f}, true,
       title::kStageOverPickupWait, title::kStageOverPickupWait + 3 * frame, false},
  };
  // With no script and no enemy each stage clears at once, which brings every case quickly to the
  // stage-over state.
  title::active_enemy_count = 0;
  const float range = title::pickup_attract_range.value;
  title::pickup_attract_range.value = 80.0f;  // its default; the globals are not built here
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    title::scripted_mode_reset();
    RunTo(title::kStageOver);
    ASSERT_EQ(mode_state, title::kStageOver);
    // The fleeing ship starts 70 units from its pickup at 230, inside the attraction range of 80.
    // A ship at the origin is 4 units from the first pickup, within its radius of 12, and 400 from
    // the second, far out of range.
    ship->position = {c.ship_flees ? 300.0f : 0.0f, 0.0f};
    ship->radius = 12.0f;
    // The multiplier is the witness for collection: one pickup takes it from 1 to 2, and an
    // uncollected one leaves it at 1.
    title::game_state.sides[0].multiplier = 1;
    title::game_state.sides[0].next_milestone = 10;
    title::Pickup* pickup = title::world_alloc<title::Pickup>(c.pickup_at, 1);
    // Flying a circle of radius 300 at 600 units a second: several times a homing pickup's
    // speed, and always inside the arena.
    float turn = 0.0f;
    int32_t frames = 0;
    // The cap of 2000 frames turns a stage that never moves on into a failed check instead of an
    // endless loop.
    while (mode_state == title::kStageOver && frames < 2000) {
      if (c.ship_flees) {
        // Two radians a second on a radius of 300 gives the 600 units a second, or 10 units in
        // each frame.
        turn += 2.0f * frame;
        ship->position = {300.0f * std::cos(turn), 300.0f * std::sin(turn)};
      }
      // The list is a ring whose head has no owner, so a null owner ends the walk. Dead pickups
      // stay linked until the deferred deletion in Frame, hence the flag test.
      for (title::ListNode* n = title::object_lists[title::kListPickups].next;
           n->owner != nullptr; n = n->next) {
        if ((n->owner->flags & title::kFlagDead) == 0) title::object_update(*n->owner);
      }
      title::pickups_update();
      // The pointer is read only in the first pass and before Frame, because the deferred deletion
      // there may free the pickup.
      if (c.ship_flees && frames == 0) {
        EXPECT_EQ(pickup->target, ship) << "the pickup locks on in the first frame";
      }
      // The controller runs after the pickups have been updated, so it judges the stage by this
      // frame's pickups and not by those of the frame before.
      Frame();
      ++frames;
    }
    EXPECT_EQ(mode_state, title::kStageIntro);
    EXPECT_EQ(Cursor().stage, 1);
    const float waited = static_cast<float>(frames) * frame;
    EXPECT_GE(waited, c.least_wait);
    EXPECT_LE(waited, c.most_wait);
    EXPECT_EQ(title::game_state.sides[0].multiplier, c.collected ? 2 : 1);
    EXPECT_EQ(title::stage_over_clock, 0.0f) << "the next stage's wait starts afresh";
  }
  title::pickup_attract_range.value = range;
}

TEST_F(ScriptedMode, NothingHappensInPlayWhileNoPlayerIsAlive) {
  scripts.Add(0, "wait seconds(1)\nscatter count(1) type(Chaser)\n");
  scripts.Install();
  // One enemy is counted as out, so an empty arena neither clears the stage nor shortens the
  // one-second wait of the script.
  title::active_enemy_count = 1;
  RunTo(title::kStagePlaying);
  KillShip(ship);
  title::game_state.stage_time_limit = 0.0f;  // a time-out, but nobody is in play to be graded
  const float clock = title::game_state.stage_clock;
  // 120 frames are two seconds, twice the script's wait, so with a live player the scatter command
  // would have run by now.
  for (int32_t i = 0; i < 120; ++i) Frame();
  EXPECT_EQ(mode_state, title::kStagePlaying);
  EXPECT_EQ(title::game_state.stage_clock, clock);
  EXPECT_TRUE(made.empty()) << "the commands wait for a live player";
  EXPECT_EQ(script_stage_records[0].grade, title::kGradeNotPlayed);
}

// The all-down flag outlasts the frames without a live player. The first frame changes nothing
// because the ship is dead; the second, with the ship revived, turns the same flag into the failed
// grade, and the end cues sound once.
TEST_F(ScriptedMode, AFailedStageIsGradedWhenAPlayerIsBack) {
  title::active_enemy_count = 1;
  RunTo(title::kStagePlaying);
  KillShip(ship);
  title::all_players_down = 1;
  Frame();
  EXPECT_EQ(mode_state, title::kStagePlaying);
  ship->flags &= ~title::kFlagDead;
  Frame();
  EXPECT_EQ(mode_state, title::kStageOver);
  EXPECT_EQ(script_stage_records[0].grade, title::kGradeFailed);
  EXPECT_EQ(Cue(title::kCueStageEnd), 1);
  EXPECT_EQ(Cue(title::kCueStageFailed), 1);
}

TEST_F(ScriptedMode, AnEmptyArenaCutsALongWait) {
  // Five commands: the first wait is the one to be cut, the wait of 0 checks that commands can
  // chain within a frame, and the last wait is still pending when the enemy count is raised.
  scripts.Add(0, "wait seconds(30)\nscatter count(1) type(Chaser)\nwait seconds(0)\n"
                 "scatter count(2) type(Dodger)\nwait seconds(30)\n");
  scripts.Install();
  title::active_enemy_count = 0;
  RunTo(title::kStagePlaying);
  // The first command has already run in the frame that ended the zoom, so its full wait is loaded
  // before the loop starts counting frames.
  ASSERT_EQ(Cursor().wait, 30.0f);
  int32_t frames = 0;
  while (made.empty() && frames < 200) {
    Frame();
    ++frames;
  }
  // The first frame of the wait cuts it to half a second: 1 + 30 frames (one more for rounding).
  EXPECT_GE(frames, 31);
  EXPECT_LE(frames, 32);
  EXPECT_EQ(made.size(), 3u) << "a wait of 0 lets the next command run in the same frame";
  // The index points past the fifth and last command: after the second scatter the closing wait
  // was taken up in the same frame.
  EXPECT_EQ(Cursor().next_command, 5);
  // The count is set by hand to stand for the three enemies made. One frame then takes about 0.017
  // off the 30 seconds, while a cut would have brought the wait down to half a second.
  title::active_enemy_count = 3;
  Frame();
  EXPECT_GT(Cursor().wait, 29.0f) << "enemies out: the long wait stands";
}

TEST_F(ScriptedMode, TheStageClockTicksOncePerWholeSecond) {
  title::active_enemy_count = 1;
  RunTo(title::kStagePlaying);
  title::audio_cues_clear();
  // The clock passes 1 and 2 on its way to 2.5, which makes two cues. The long frame below carries
  // it to 4.7, past both 3 and 4, yet adds a single cue: the controller checks once a frame
  // whether the whole second changed.
  for (int32_t i = 0; i < 150; ++i) Frame();  // 2.5 s
  EXPECT_EQ(Cue(title::kCueStageClockSecond), 2);
  title::frame_time = 2.2f;  // one long frame passes two whole seconds
  Frame();
  EXPECT_EQ(Cue(title::kCueStageClockSecond), 3);
}

TEST_F(ScriptedMode, AnEarlyEndGradesTheStageAndCloses) {
  struct Case {
    bool alive;
    int32_t grade;
  };
  for (const Case c : {Case{true, title::kGradeCleared}, Case{false, title::kGradeFailed}}) {
    SCOPED_TRACE(c.alive ? "alive" : "dead");
    title::scripted_mode_reset();
    // The closing of the previous case leaves both of these set, and the wait loop below stops on
    // game_over_ready, so a stale value would end it before it began.
    title::game_state.end_requested = 0;
    title::game_state.game_over_ready = 0;
    ship->flags &= ~title::kFlagDead;
    title::active_enemy_count = 1;
    RunTo(title::kStagePlaying);
    // Unlike the three ordinary ends, an early end does not wait for a live player; a dead ship
    // only changes the grade to failed.
    if (!c.alive) KillShip(ship);
    title::game_state.end_reached = 1;
    Frame();
    EXPECT_EQ(mode_state, title::kRunClosing);
    EXPECT_EQ(script_stage_records[0].grade, c.grade);
    EXPECT_TRUE(title::scripted_mode_finished());
    // Starts at 1 because the frame that entered the closing state has already run and counts
    // towards the closing time.
    int32_t frames = 1;
    while (title::game_state.game_over_ready == 0 && frames < 400) {
      Frame();
      ++frames;
    }
    EXPECT_EQ(title::game_state.end_requested, 1);
    EXPECT_NEAR(frames, title::kClosingTime * 60.0f, 2.0f);
    title::game_state.end_reached = 0;
  }
}

TEST_F(ScriptedMode, TheLastStageEndsTheRunWithItsAwards) {
  // Stages 1, 3, 10, 14, 16, 17 and 18 not cleared, every other cleared: the face.
  const std::vector<int32_t> face = {1, 3, 10, 14, 16, 17, 18};
  struct Case {
    const char* what;
    std::vector<int32_t> not_cleared;
    uint8_t multiplayer;
    uint32_t awards;
  };
  // The pattern award needs the exact set of uncleared stages: one stage more or one less loses
  // it, though the run still counts as finished. A multiplayer run earns neither award, even with
  // the right pattern.
  const Case cases[] = {
      {"every stage cleared", {}, 0, title::kAwardRunFinished},
      {"the face", face, 0, title::kAwardRunFinished | title::kAwardRunPattern},
      {"the face and one more", {1, 3, 10, 14, 16, 17, 18, 0}, 0, title::kAwardRunFinished},
      {"the face less one", {1, 3, 10, 14, 16, 17}, 0, title::kAwardRunFinished},
      {"multiplayer", face, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    title::scripted_mode_reset();
    // The bits are compared as a whole, so an award left from the case before would spoil the
    // result.
    title::game_state.slots[0].award_bits = 0;
    title::game_state.multiplayer = c.multiplayer;
    // Grades are written straight into the records, which spares playing twenty stages; the
    // advance below reads them when it hands out the awards.
    for (int32_t i = 0; i < title::kStageCount; ++i) {
      const bool failed = std::find(c.not_cleared.begin(), c.not_cleared.end(), i) !=
                          c.not_cleared.end();
      script_stage_records[i].grade = failed ? title::kGradeFailed : title::kGradeCleared;
    }
    // Stages count from 0, so 19 is the last. Advancing from it gives 20, which is no stage but
    // the mark of a finished run, and also the value the mode reports.
    Cursor().stage = 19;
    title::stage_advance();
    EXPECT_EQ(mode_state, title::kRunDone);
    EXPECT_EQ(title::shown_stage, 20);
    EXPECT_EQ(title::scripted_mode_get_value(), 20);
    EXPECT_EQ(title::game_state.slots[0].award_bits, c.awards);
  }
  title::game_state.multiplayer = 0;
  title::audio_cues_clear();
  // The done state holds until the map's clock reaches the announce time. The margin of 0.05
  // seconds allows about three frames of overshoot.
  EXPECT_EQ(RunTo(title::kRunClosing),
            (std::vector<int32_t>{title::kRunDone, title::kRunClosing}));
  EXPECT_GE(title::stage_map.clock, title::kAnnounceTime);
  EXPECT_LT(title::stage_map.clock, title::kAnnounceTime + 0.05f);
}

// The reset has to be repeated here because the fixture's own reset ran with a start stage of 0. A
// stage index of 25 has no record, so the one stage played must leave every record's grade at 0.
TEST_F(ScriptedMode, AStartStageBeyondTheLastPlaysOneStageUnrecorded) {
  title::start_stage.value = 25;
  title::scripted_mode_reset();
  title::active_enemy_count = 0;
  EXPECT_EQ(RunTo(title::kRunDone).back(), title::kRunDone);
  for (const title::StageRecord& r : script_stage_records) EXPECT_EQ(r.grade, 0);
}

TEST_F(ScriptedMode, KillsCountByKindIntoTheCurrentStage) {
  struct Case {
    title::ObjectType type;
    uint32_t flags;
    bool counts;
  };
  const Case cases[] = {
      {title::kTypeChaser, title::kFlagHarmful, true},
      {title::kTypeChaser, 0, false},
      {title::kTypeTailSegment, title::kFlagHarmful, false},
      {title::kTypeDividingPair, title::kFlagHarmful, false},
      {title::kTypeSpawnedChild, title::kFlagHarmful, false},
      {title::kTypeChainRoot, title::kFlagHarmful, false},
  };
  // Stage 3 is picked so that a count written to the wrong record shows up in the loop at the end
  // of the test.
  Cursor().stage = 3;
  for (const Case& c : cases) {
    title::GameObject* o = title::world_alloc<title::GameObject>(title::Point2{0, 0}, c.type);
    o->flags = c.flags;
    // The kills of all the cases add up in one record, so each case is judged by the difference it
    // makes.
    const int32_t before = script_stage_records[3].kills;
    title::scripted_mode_count_kill(o);
    EXPECT_EQ(script_stage_records[3].kills - before, c.counts ? 1 : 0)
        << "type " << title::object_type_number(c.type);
  }
  // A null object must be accepted and must not count.
  title::scripted_mode_count_kill(nullptr);
  // A linked pair of gate posts counts once, by its leader.
  title::GatePost* posts[2] = {title::world_alloc<title::GatePost>(title::Point2{0, 0}),
                               title::world_alloc<title::GatePost>(title::Point2{50, 0})};
  // Only the first post is marked as leader. Both are harmful and both are reported, so without
  // the leader rule the pair would add 2.
  posts[0]->is_leader = 1;
  const int32_t before = script_stage_records[3].kills;
  for (title::GatePost* p : posts) {
    p->flags |= title::kFlagHarmful;
    title::scripted_mode_count_kill(p);
  }
  EXPECT_EQ(script_stage_records[3].kills - before, 1);

  title::scripted_mode_stage_add(7);
  title::scripted_mode_stage_add(5);
  EXPECT_EQ(script_stage_records[3].collected, 12);
  // An index of 20 lies just past the last record. Both calls must then write nothing, and the
  // loop looks for stray writes in the records of the other stages.
  Cursor().stage = 20;
  title::scripted_mode_stage_add(5);
  title::scripted_mode_count_kill(posts[0]);
  for (int32_t i = 0; i < title::kStageCount; ++i) {
    if (i != 3) {
      EXPECT_EQ(script_stage_records[i].collected + script_stage_records[i].kills, 0);
    }
  }
}

// An enemy that records how it was killed.
class KillProbe : public title::Chaser {
 public:
  explicit KillProbe(const title::Point2& p) : Chaser(p) {}
  // Replaces the Chaser's own kill, so only the cause is noted. The deferred delete marks the
  // probe dead but keeps its memory until objects_delete_deferred, which lets the test still ask
  // it afterwards.
  void kill(const title::KillInfo& info) override {
    causes.push_back(info.cause);
    title::object_defer_delete(this);
  }
  // Shared by all probes, since the causes must outlast the probes themselves; each case empties
  // it first.
  static inline std::vector<int32_t> causes;
};

// A plain object in one of the shot or blast lists.
class Listed : public title::GameObject {
 public:
  Listed(title::ObjectListIndex list, uint32_t flags) : GameObject({0, 0}, title::kTypeBullet) {
    this->flags = flags;
    // The node is made a ring of its own before it joins the list, so its links are valid when
    // append_to and later unlink follow them.
    node_.self_link();
    node_.append_to(title::object_lists[list], this);
  }
  // Without the unlink the shared list would keep a node inside freed memory after the object is
  // deleted.
  ~Listed() override { node_.unlink(); }

 private:
  title::ListNode node_;
};

TEST_F(ScriptedMode, ClearingTheArena) {
  struct Case {
    const char* what;
    bool lead;
    uint8_t also_blasts;
    size_t kills;
    bool blast_gone;
  };
  const Case cases[] = {
      {"with a lead player enemies die by contact", true, 0, 2, false},
      {"without one they are removed", false, 1, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    KillProbe::causes.clear();
    // The lead player decides how enemies go: with one alive, kill is called with the contact
    // cause; without one, the probes are marked dead and kill is never called, so no cause is
    // recorded.
    if (!c.lead) KillShip(ship);
    auto* a = title::world_alloc<KillProbe>(title::Point2{10, 0});
    auto* b = title::world_alloc<KillProbe>(title::Point2{20, 0});
    auto* enemy_shot = title::world_alloc<Listed>(title::kListBullets, title::kFlagEnemyShot);
    auto* own_shot = title::world_alloc<Listed>(title::kListBullets, 0u);
    auto* blast = title::world_alloc<Listed>(title::kListBlasts, 0u);
    title::clear_all_enemies(c.also_blasts);
    EXPECT_EQ(KillProbe::causes.size(), c.kills);
    for (int32_t cause : KillProbe::causes) EXPECT_EQ(cause, title::kCauseContact);
    EXPECT_TRUE(a->dead() && b->dead());
    EXPECT_TRUE(enemy_shot->dead());
    EXPECT_FALSE(own_shot->dead());
    EXPECT_EQ(blast->dead(), c.blast_gone);
    if (c.lead) {
      EXPECT_FALSE(ship->dead()) << "players stay";
    }
    // The deletion waits until here because the checks above still read the objects through their
    // pointers.
    title::objects_delete_deferred();
    ship->flags &= ~title::kFlagDead;
  }
}

class StageMapTest : public ScriptedMode {
 protected:
  void SetUp() override {
    ScriptedMode::SetUp();
    // The tunables' defaults (the globals are not constructed here).
    title::slide_stiffness.value = 120.0f;
    title::slide_damping.value = 12.0f;
    title::sway_stiffness.value = 60.0f;
    // With no damping the sway would go on swinging, so the tests expect only the slide to settle.
    title::sway_damping.value = 0.0f;
  }
};

TEST_F(StageMapTest, TheFlyInStartsEveryCellOnceWithItsCue) {
  title::stage_map_reset();
  for (const title::StageCell& cell : title::stage_map.cells) {
    EXPECT_GT(cell.slide.delay, 0.0f);
    EXPECT_EQ(cell.slide.target, 0.0f);
    EXPECT_EQ(cell.sway_x.value, 0.0f);
  }
  // The two left columns and the middle of rows 0 and 2 come from the left.
  for (int32_t i = 0; i < title::kMapCells; ++i) {
    // Cells run row by row, five to a row. Cell 12 is row 2, column 2 and comes from the left;
    // cell 7 is row 1, column 2 and comes from the right.
    const int32_t column = i % 5, row = i / 5;
    const bool left = column < 2 || (column == 2 && row % 2 == 0);
    EXPECT_EQ(title::stage_map.cells[i].slide.value, left ? title::kSlideStartLeft : 1.0f) << i;
  }
  title::audio_cues_clear();
  title::stage_map_animate();
  EXPECT_EQ(Cue(title::kCueStageMapCell), 0) << "no delay runs out in the first frame";
  // One second is enough for every delay to run out. The further two seconds show that no cell
  // sounds its cue again and give the springs time to settle.
  for (int32_t f = 0; f < 60; ++f) title::stage_map_animate();
  EXPECT_EQ(Cue(title::kCueStageMapCell), title::kMapCells);
  for (int32_t f = 0; f < 120; ++f) title::stage_map_animate();
  EXPECT_EQ(Cue(title::kCueStageMapCell), title::kMapCells);
  for (const title::StageCell& cell : title::stage_map.cells) {
    EXPECT_NEAR(cell.slide.value, 0.0f, 0.01f) << "the panels settle on the grid";
  }
}

TEST_F(StageMapTest, TheSameGeneratorStateGivesTheSameLayout) {
  title::rng_seed(title::game_rng, 99);
  title::StageMap first;
  title::stage_map_build(first);
  title::rng_seed(title::game_rng, 99);
  title::StageMap second;
  title::stage_map_build(second);
  // A reference generator with the same seed skips 20 words; if the game's generator then yields
  // the same next word, the second layout drew exactly 20. Replays of a seed depend on that number
  // staying fixed.
  title::MtRandom after{};
  title::rng_seed(after, 99);
  for (int32_t i = 0; i < 20; ++i) title::rng_next_u32(after);
  EXPECT_EQ(title::rng_next_u32(title::game_rng), title::rng_next_u32(after))
      << "a layout draws 20 words";
  for (int32_t i = 0; i < title::kMapCells; ++i) {
    EXPECT_EQ(first.cells[i].slide.delay, second.cells[i].slide.delay);
  }
}

TEST_F(StageMapTest, ASpringTrackWaitsThenMovesInTheFrameItsDelayRunsOut) {
  // The delay of 0.02 seconds lies between one frame, about 0.017, and two, about 0.033. The first
  // update therefore only counts down, and the second both starts the motion and plays the cue.
  title::SpringTrack t{0.02f, 1.0f, 0.0f, 0.0f};
  title::spring_track_update(t, 100.0f, 10.0f);
  EXPECT_EQ(t.value, 1.0f);
  EXPECT_EQ(Cue(title::kCueStageMapCell), 0);
  title::spring_track_update(t, 100.0f, 10.0f);
  EXPECT_LT(t.value, 1.0f);
  EXPECT_EQ(Cue(title::kCueStageMapCell), 1);
}

struct Panel {
  float x0, y0, x1, y1;
  uint32_t flags;
};
// Kept outside the fixture because the observer is a plain function and has no object to store its
// panels in.
std::vector<Panel> panels;
void RecordPanel(float x0, float y0, float x1, float y1, const title::Vec4*, uint32_t flags) {
  panels.push_back({x0, y0, x1, y1, flags});
}

class StageMapDraw : public ScriptedMode {
 protected:
  void SetUp() override {
    ScriptedMode::SetUp();
    title::session.state = title::kSessionPlaying;
    title::ui_set_panel_observer(RecordPanel);
    panels.clear();
  }
  // The observer is removed before the base teardown, so nothing drawn later is recorded into a
  // finished test.
  void TearDown() override {
    title::ui_set_panel_observer(nullptr);
    title::session.state = 0;
    ScriptedMode::TearDown();
  }
  // Compares the whole flag word. A mask test for PANEL_NO_GRID would count the outlines as filled
  // panels too, since they carry that flag as well.
  static size_t Count(uint32_t flags) {
    return static_cast<size_t>(
        std::count_if(panels.begin(), panels.end(), [&](const Panel& p) { return p.flags == flags; }));
  }
};

TEST_F(StageMapDraw, WhatEachStateShows) {
  struct Case {
    int32_t state;
    size_t filled, outlines;
  };
  // Twenty filled panels are one for each cell of the map. The records are fresh from the reset
  // and expect no value, so no bar adds to the outline count.
  const Case cases[] = {
      {title::kStageIntro, 20, 1},   {title::kStageAnnounced, 20, 1}, {title::kStageZoom, 20, 1},
      {title::kStagePlaying, 0, 0},  {title::kStageOver, 0, 0},       {title::kRunDone, 20, 0},
      {title::kRunClosing, 20, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    mode_state = c.state;
    panels.clear();
    title::game_draw_overlay();
    EXPECT_EQ(Count(title::PANEL_NO_GRID), c.filled);
    EXPECT_EQ(Count(title::PANEL_NO_GRID | title::PANEL_NO_FILL), c.outlines);
  }
  mode_state = title::kStageIntro;
  title::game_state.game_mode = title::kGameModeTimed;
  panels.clear();
  title::stage_map_draw();
  EXPECT_TRUE(panels.empty()) << "only in the scripted mode";
}

TEST_F(StageMapDraw, TheBarShowsTheShareCollected) {
  // In this state the map draws no outline of its own, so every panel with the outline flags is a
  // bar.
  mode_state = title::kRunDone;
  for (title::SpringTrack* t : {&title::stage_map.cells[4].slide, &title::stage_map.cells[5].slide}) {
    *t = {0.0f, 0.0f, 0.0f, 0.0f};
  }
  // The second number is the value expected and the fourth the value collected: 5 of 10 fills half
  // the bar, while 40 of 10 is held at full width.
  script_stage_records[4] = {1, 10, 5, 5, 0};   // half
  script_stage_records[5] = {1, 10, 5, 40, 0};  // more than expected: full
  title::stage_map_draw();
  std::vector<Panel> bars;
  for (const Panel& p : panels) {
    if (p.flags == (title::PANEL_NO_GRID | title::PANEL_NO_FILL)) bars.push_back(p);
  }
  ASSERT_EQ(bars.size(), 2u) << "no bar for a stage without an expected value";
  // Bars are recorded in cell order, so the first belongs to stage 4 and the second to stage 5.
  const float half = bars[0].x1 - bars[0].x0;
  const float full = bars[1].x1 - bars[1].x0;
  EXPECT_NEAR(full, 2.0f * half, 0.5f);
}

TEST_F(StageMapDraw, AFullZoomKeepsTheViewFinite) {
  mode_state = title::kStageZoom;
  // Includes values outside 0 to 1, because a spring or a long frame could overshoot; the scale
  // must stay finite and at or below its cap for all of them.
  for (float zoom : {0.0f, 0.5f, 1.0f, 3.0f, -2.0f}) {
    title::stage_map.zoom = zoom;
    panels.clear();
    title::stage_map_draw();
    EXPECT_TRUE(std::isfinite(title::stage_map_view.scale_x)) << zoom;
    EXPECT_LE(title::stage_map_view.scale_x, title::kViewScaleCap);
    for (const Panel& p : panels) EXPECT_TRUE(std::isfinite(p.x0) && std::isfinite(p.y1));
  }
  // Zoomed in, the current stage's panel sits at the middle of the screen.
  title::stage_map.zoom = 1.0f;
  Cursor().stage = 7;
  // A slide of zero with no delay puts the panel on its grid place; otherwise the fly-in offset
  // would shift it from the middle.
  title::stage_map.cells[7].slide = {0.0f, 0.0f, 0.0f, 0.0f};
  panels.clear();
  title::stage_map_draw();
  // Relies on the filled cell panels being recorded first and in cell order, so index 7 is the
  // current stage's panel.
  const Panel& p = panels[7];
  EXPECT_NEAR((p.x0 + p.x1) * 0.5f, title::kScreenMidX, 2.0f);
  EXPECT_NEAR((p.y0 + p.y1) * 0.5f, title::kScreenMidY, 2.0f);
}

}  // namespace
}  // namespace scripted_mode_test

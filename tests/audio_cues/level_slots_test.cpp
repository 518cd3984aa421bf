// The five level slots: which slot a report takes, expiry of unreported keys, the control values
// of the levels, and the in-game switch's cues and control 16 per game mode.
#include "audio/cues/audio_level_slots.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "audio/cues/audio_services.h"
#include "audio/cues/cue_ids.h"
#include "audio/cues/in_game_switch.h"
#include "flow/audio_controls/audio_control_update.h"
#include "objects/game_state.h"
#include "tests/audio_cues/support/cue_fixture.h"

namespace title {
namespace {

using prismora::test::MasterText;
using Lines = std::vector<std::string>;

// Turns a small number into a slot key. The pointer is never dereferenced here, and the tests read
// it back through the slot's integer key field.
const void* Key(uintptr_t k) { return reinterpret_cast<const void*>(k); }

// Copies the levels in slot order, so one comparison checks both the values and which slot holds
// them.
std::vector<int32_t> Levels() {
  std::vector<int32_t> out;
  for (int i = 0; i < kAudioLevelSlotCount; ++i) out.push_back(audio_level_slots()[i].level);
  return out;
}
std::vector<uintptr_t> Keys() {
  std::vector<uintptr_t> out;
  for (int i = 0; i < kAudioLevelSlotCount; ++i) out.push_back(audio_level_slots()[i].key);
  return out;
}

class LevelSlots : public prismora::test::CueFixture {
 protected:
  // The base SetUp must run first because it creates recorder_. The master bank has to declare the
  // level and music controls, since the tests expect the sent values under those names. The last
  // Take drops what opening the bank logged.
  void SetUp() override {
    CueFixture::SetUp();
    recorder_->AddFile("master.aob",
                       MasterText({}, {"level_0", "level_1", "level_2", "level_3", "level_4",
                                       "music"}));
    ASSERT_EQ(audio_bank_open(&audio_banks().master, "master.aob", "master"), 1);
    recorder_->Take();
  }
  // Five keys 1..5 holding levels 5, 3, 7, 3, 9.
  void FillSlots() {
    // Keys start at 1 because 0 marks an empty slot.
    const int32_t levels[] = {5, 3, 7, 3, 9};
    for (int i = 0; i < 5; ++i) audio_level_slot_report(Key(i + 1), levels[i]);
  }
};

TEST_F(LevelSlots, NewKeyTakesTheFirstLowerSlotOrIsDropped) {
  FillSlots();
  // Level 4 is not above slot 0's 5 but is above slot 1's 3, so key 10 replaces key 2.
  audio_level_slot_report(Key(10), 4);
  EXPECT_EQ(Keys(), (std::vector<uintptr_t>{1, 10, 3, 4, 5}));
  audio_level_slot_report(Key(11), 3);
  EXPECT_EQ(Keys(), (std::vector<uintptr_t>{1, 10, 3, 4, 5})) << "an equal level is not replaced";
  // The scan stops at the first lower level, not the lowest: 10 beats the 5 in slot 0, although
  // slot 3 holds a 3.
  audio_level_slot_report(Key(12), 10);
  EXPECT_EQ(Keys(), (std::vector<uintptr_t>{12, 10, 3, 4, 5}));
  EXPECT_EQ(Levels(), (std::vector<int32_t>{10, 4, 7, 3, 9}));
}

TEST_F(LevelSlots, AKeyKeepsItsSlotWhateverItsNewLevel) {
  FillSlots();
  // A key already in a slot is updated in place, even when the new level is below all the others.
  audio_level_slot_report(Key(3), -100);
  EXPECT_EQ(Keys(), (std::vector<uintptr_t>{1, 2, 3, 4, 5}));
  EXPECT_EQ(Levels()[2], -100);
}

TEST_F(LevelSlots, UnreportedKeyExpiresAtTheNextUpdateAndFreesItsSlotFirst) {
  FillSlots();
  // This update uses up the reports made by FillSlots. Keys silent from here on are the ones the
  // second update expires.
  audio_level_controls_apply(10);
  recorder_->Take();
  // Key 3 is left out. The others report 6, which the divisor 10 turns into 0.6.
  for (uintptr_t k : {1, 2, 4, 5}) audio_level_slot_report(Key(k), 6);
  audio_level_controls_apply(10);
  EXPECT_EQ(recorder_->Take(),
            (Lines{"control master:level_0=0.6", "control master:level_1=0.6",
                   "control master:level_2=0", "control master:level_3=0.6",
                   "control master:level_4=0.6"}))
      << "key 3 did not report: its slot is empty and its control at the floor";
  // Level 1 is below the four remaining 6s, so key 20 could displace none of them and gets in
  // through the empty slot.
  audio_level_slot_report(Key(20), 1);
  EXPECT_EQ(Keys()[2], 20u) << "the empty slot before any lower occupied one";
}

TEST_F(LevelSlots, LevelControlValues) {
  struct Case {
    int32_t level;
    int32_t divisor;
    float value;
  };
  // In range the value is level / divisor, so 30 / 60 gives 0.5. Beyond it the value is clamped:
  // 75 / 60 would be 1.25 and lands on the ceiling. A zero or negative divisor gives the floor
  // whatever the level.
  const Case cases[] = {
      {30, 60, 0.5f},
      {0, 60, kAudioLevelFloor},
      {-5, 60, kAudioLevelFloor},
      {60, 60, kAudioLevelCeiling},
      {75, 60, kAudioLevelCeiling},
      {30, 0, kAudioLevelFloor},   // no infinity from a zero mass limit
      {0, 0, kAudioLevelFloor},    // and no value that is not a number
      {30, -60, kAudioLevelFloor},
  };
  for (const Case& c : cases) {
    const float v = audio_level_control_value(c.level, c.divisor);
    EXPECT_FALSE(std::isnan(v));
    EXPECT_FLOAT_EQ(v, c.value) << c.level << " / " << c.divisor;
  }
}

TEST_F(LevelSlots, ResetSendsTheResetLevelAndEmptiesTheSlots) {
  FillSlots();
  audio_level_slots_reset();
  // No update ran after FillSlots, so these five lines come from the reset itself; a report sends
  // nothing to the engine.
  EXPECT_EQ(recorder_->Take().size(), 5u);
  EXPECT_EQ(Keys(), (std::vector<uintptr_t>{0, 0, 0, 0, 0}));
}

class InGameSwitch : public LevelSlots {};

TEST_F(InGameSwitch, ModeCueThenControl16) {
  struct Case {
    int32_t mode;
    int32_t cue;
    const char* control;
  };
  // Modes 0, 6 and 7 share cue 29 and music value 1. Cue numbers and music values do not rise
  // together: mode 3 has cue 33 with value 4, mode 4 has cue 32 with value 5.
  const Case cases[] = {
      {0, 29, "control master:music=1"}, {6, 29, "control master:music=1"},
      {7, 29, "control master:music=1"}, {1, 30, "control master:music=2"},
      {2, 31, "control master:music=3"}, {3, 33, "control master:music=4"},
      {4, 32, "control master:music=5"}, {5, 34, "control master:music=6"},
  };
  for (const Case& c : cases) {
    audio_in_game_cues(0, title::game_mode_from_number(c.mode));  // each game starts from none
    // Leaving plays a cue and sends music=0 itself, so both records are emptied before the entry
    // under test.
    recorder_->Take();
    audio_cues_clear();
    audio_in_game_cues(1, title::game_mode_from_number(c.mode));
    EXPECT_EQ(audio_cues_played(), std::vector<int32_t>{c.cue}) << "mode " << c.mode;
    EXPECT_EQ(recorder_->Take("control"), Lines{c.control}) << "mode " << c.mode;
  }
}

TEST_F(InGameSwitch, ModesFromEightChangeNothingAndLeavingPlays28) {
  for (int32_t mode : {8, 100, -1}) {
    audio_in_game_cues(1, title::game_mode_from_number(mode));
    EXPECT_TRUE(audio_cues_played().empty()) << mode;
    EXPECT_TRUE(recorder_->Take().empty()) << mode;
  }
  // The mode does not matter when leaving: even 9, which is ignored on entry, gives the leave cue
  // and music 0.
  for (int32_t mode : {0, 3, 9}) {
    audio_in_game_cues(1, title::game_mode_from_number(1));  // in a game of music value 2
    recorder_->Take();
    audio_cues_clear();
    audio_in_game_cues(0, title::game_mode_from_number(mode));
    EXPECT_EQ(audio_cues_played(), std::vector<int32_t>{title::cue_number(kCueGameLeave)});
    EXPECT_EQ(recorder_->Take("control"), Lines{"control master:music=0"});
  }
}

TEST_F(InGameSwitch, TheGameSwitchReadsTheGameMode) {
  const title::GameMode saved = game_state.game_mode;
  // The switch takes no mode argument, so it has to be set in the global state. Cue 33 is the one
  // the table above expects for mode 3.
  game_state.game_mode = title::kGameModeCalmRush;
  audio_set_in_game(1);
  // Put back here because game_state outlives the test and the fixture's TearDown does not restore
  // it.
  game_state.game_mode = saved;
  EXPECT_EQ(audio_cues_played(), std::vector<int32_t>{33});
}

}  // namespace
}  // namespace title

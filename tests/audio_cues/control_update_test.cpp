// The per-frame control update: which value goes to which control, in which order, from the game
// state; the time-left rule; the capture-zone distance.
#include "flow/audio_controls/audio_control_update.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "audio/cues/audio_control_levels.h"
#include "audio/cues/cue_manager_globals.h"
#include "objects/player/blast.h"
#include "objects/enemy_count.h"
#include "objects/game_state.h"
#include "flow/music_control.h"
#include "flow/session.h"
#include "objects/enemies/darter.h"
#include "objects/game_object.h"
#include "objects/object_lists.h"
#include "online/settings_record.h"
#include "tests/audio_cues/support/cue_fixture.h"

namespace title {
namespace {

using Lines = std::vector<std::string>;

// Every control id 0..21 named "cN".
struct ControlNames {
  // The table's entries point into these strings, so a copied ControlNames would still refer to
  // the original's names.
  std::string names[kAudioControlCount];
  // One entry more than there are controls, for the null name that ends the table.
  AudioNameEntry table[kAudioControlCount + 1];
  ControlNames() {
    for (int32_t i = 0; i < kAudioControlCount; ++i) {
      names[i] = "c" + std::to_string(i);
      // The string is given its final value before its pointer is taken; changing it later could
      // leave the entry dangling.
      table[i] = {i, names[i].c_str()};
    }
    table[kAudioControlCount] = {0, nullptr};
  }
};

class ControlUpdate : public prismora::test::CueFixture {
 protected:
  // The vocabulary must be replaced before the master is opened, because opening looks up the
  // control handles by name. The globals are saved here so that each test can write to them
  // freely.
  void SetUp() override {
    CueFixture::SetUp();
    vocabulary_ = prismora::test::kTestVocabulary;
    vocabulary_.controls = controls_.table;
    audio_vocabulary_set(&vocabulary_);
    std::vector<std::string> all;
    for (const std::string& n : controls_.names) all.push_back(n);
    recorder_->AddFile("master.aob", prismora::test::MasterText({}, all));
    // The master is the one bank opened, so each posted control shows up once in the log, under
    // the master's name.
    ASSERT_EQ(audio_bank_open(&audio_banks().master, "master.aob", "master"), 1);
    recorder_->Take();
    saved_state_ = game_state;
    saved_session_ = session;
    saved_settings_ = user_settings[2];
    saved_darters_ = darter_live_count;
    saved_enemies_ = active_enemy_count;
    saved_blasts_ = blast_kills_this_frame;
  }
  // Puts the saved globals back and turns off the music switches before the base class takes its
  // own set-up down.
  void TearDown() override {
    game_state = saved_state_;
    session = saved_session_;
    user_settings[2] = saved_settings_;
    darter_live_count = saved_darters_;
    active_enemy_count = saved_enemies_;
    blast_kills_this_frame = saved_blasts_;
    title_music_control.store(0);
    audio_music_mute.value = 0;
    CueFixture::TearDown();
  }
  // The value control n holds after the updates so far: the last one posted to it (an
  // unchanged value is not posted again; the log taken).
  std::map<int32_t, std::string> Sent() {
    for (const std::string& line : recorder_->Take("control master:c")) {
      // The prefix "control master:c" is 16 characters long, so the id starts at index 16. For
      // "control master:c14=4096" the '=' is at 18, which gives id 14 and the value 4096.
      const size_t eq = line.find('=');
      held_[std::stoi(line.substr(16, eq - 16))] = line.substr(eq + 1);
    }
    return held_;
  }

  // vocabulary_.controls points into this member's table, so it has to live as long as that
  // vocabulary is in use.
  ControlNames controls_;
  std::map<int32_t, std::string> held_;
  AudioVocabulary vocabulary_{};
  GameState saved_state_{};
  Session saved_session_{};
  UserSettingsRecord saved_settings_{};
  int32_t saved_darters_ = 0, saved_enemies_ = 0, saved_blasts_ = 0;
};

// The full log is compared, so the order counts too: the music level follows control 9 directly,
// and the engine's update comes last, after every control of the frame has been posted.
TEST_F(ControlUpdate, EveryControlInOrderFromTheGameState) {
  session.state = kSessionPaused;
  session.owner_pad = 2;
  // A volume setting is squared on its way to the control: 0.5 becomes 0.25 on control 8, and
  // volume_b's 0.25 becomes 0.0625 on control 9 and as the music level.
  user_settings[2].volume_a = 0.5f;
  user_settings[2].volume_b = 0.25f;
  darter_live_count = 4;
  title_music_control.store(1);
  game_state.side_count = 2;
  // The higher multiplier and the higher score are on different sides, so controls 10 and 11 show
  // that each maximum is taken separately: 7 from side 0 and 5000 from side 1.
  game_state.sides[0].score = 100;
  game_state.sides[0].multiplier = 7;
  game_state.sides[1].score = 5000;
  game_state.sides[1].multiplier = 3;
  active_enemy_count = 12;
  // 90.7 less 30.2 leaves 60 whole seconds on control 13. The stage clock is already past its
  // limit, 25 against 20, so control 19 stops at 0 and does not go negative.
  game_state.time_limit = 90.7f;
  game_state.game_clock = 30.2f;
  game_state.stage_time_limit = 20.0f;
  game_state.stage_clock = 25.0f;
  blast_kills_this_frame = 3;
  audio_update();
  const Lines lines = recorder_->Take();
  EXPECT_EQ(lines,
            (Lines{"control master:c1=1", "control master:c8=0.25", "control master:c2=4",
                   "control master:c14=4096", "control master:c9=0.0625",
                   "music level 0.0625", "control master:c0=0", "control master:c17=0", "control master:c18=0",
                   "control master:c15=0", "control master:c10=7", "control master:c11=5000",
                   "control master:c12=12", "control master:c13=60", "control master:c19=0",
                   "control master:c20=3", "control master:c21=0", "update"}));
}

// Pausing changes control 1 but not the music. The music goes to 0 when either the music control
// is 0 or the mute is set; otherwise it is 0.5 squared, 0.25, which a null in the table stands
// for.
TEST_F(ControlUpdate, PausedAndMusicSwitches) {
  struct Case {
    int32_t state;
    int32_t music_control;
    uint8_t mute;
    const char* paused;
    const char* music;
  };
  user_settings[0].volume_b = 0.5f;
  session.current_user = 0;
  const Case cases[] = {
      {kSessionPaused, 1, 0, "1", nullptr},  {kSessionPlaying, 1, 0, "0", nullptr},
      {kSessionPlaying, 0, 0, "0", "0"},     {kSessionPlaying, 1, 1, "0", "0"},
  };
  for (const Case& c : cases) {
    session.state = c.state;
    session.owner_pad = 0;
    title_music_control.store(c.music_control);
    audio_music_mute.value = c.mute;
    audio_update();
    // Sent() keeps values from earlier rows. The third row needs this: control 1 is already 0 from
    // the second row, so it is not posted again.
    auto sent = Sent();
    EXPECT_EQ(sent[1], c.paused) << c.state;
    const std::string music = c.music ? c.music : "0.25";
    EXPECT_EQ(sent[9], music) << c.music_control << " " << int{c.mute};
  }
}

// The music player's level is sent on a change only, and to every new engine: one that takes
// over in the same process gets the level the title wants even when it did not change.
TEST_F(ControlUpdate, MusicLevelGoesOnAChangeAndToEachNewEngine) {
  user_settings[0].volume_b = 0.5f;
  session.current_user = 0;
  session.state = kSessionPlaying;
  session.owner_pad = 0;
  title_music_control.store(1);
  audio_update();
  EXPECT_EQ(recorder_->Take("music level"), Lines{"music level 0.25"});
  audio_update();
  EXPECT_EQ(recorder_->Take("music level"), Lines{}) << "unchanged: not sent again";
  // A second recorder over the same engine. Being newly set is enough for it to receive the level,
  // although the volume is the same as before.
  prismora::test::RecordingCueEngine next(engine_);
  audio_cue_engine_set(&next);
  audio_update();
  // next is local to this test, so the fixture's recorder is put back before next goes out of
  // scope.
  audio_cue_engine_set(recorder_.get());
  EXPECT_EQ(next.Take("music level"), Lines{"music level 0.25"});
  // The volume changes before the recorder's next update, so its return and the change together
  // give a single line, with the new level.
  user_settings[0].volume_b = 1.0f;
  audio_update();
  EXPECT_EQ(recorder_->Take("music level"), Lines{"music level 1"});
}

// Only the first side_count sides are counted. With a count of 1, side 1's 8000 and 50 are
// ignored; with 0 or a negative count the result is 0 whatever the sides hold. With 2, the score
// comes from side 1 and the other value from side 0.
TEST_F(ControlUpdate, BestScoresOverTheSides) {
  struct Case {
    int32_t side_count;
    uint64_t scores[2];
    int32_t seconds[2];
    const char* best_score;
    const char* best_second;
  };
  const Case cases[] = {
      {2, {0, 0}, {0, 0}, "0", "0"},
      {0, {900, 800}, {4, 5}, "0", "0"},
      {-1, {900, 800}, {4, 5}, "0", "0"},
      {1, {900, 8000}, {4, 50}, "900", "4"},
      {2, {900, 8000}, {40, 5}, "8000", "40"},
  };
  for (const Case& c : cases) {
    game_state.side_count = c.side_count;
    for (int i = 0; i < 2; ++i) {
      game_state.sides[i].score = c.scores[i];
      game_state.sides[i].multiplier = c.seconds[i];
    }
    audio_update();
    auto sent = Sent();
    EXPECT_EQ(sent[11], c.best_score) << c.side_count;
    EXPECT_EQ(sent[10], c.best_second) << c.side_count;
  }
}

// A clock that is negative or not a number counts as 0, so the whole limit is left: 90 of 90.7. A
// limit that is not a number gives 0. A limit of 3.0e9 is held at the largest 32-bit integer, also
// with a clock of -3.0e9, where a plain difference would overflow.
TEST(AudioTimeLeft, TruncatesAndClamps) {
  struct Case {
    float limit;
    float clock;
    float left;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Case cases[] = {
      {90.7f, 30.2f, 60.0f}, {90.7f, 95.0f, 0.0f},  {90.7f, -5.0f, 90.0f},
      {0.0f, 0.0f, 0.0f},    {90.7f, nan, 90.0f},   {nan, 30.0f, 0.0f},
      {3.0e9f, 0.0f, 2147483647.0f},  // saturated, no overflow in the difference
      {3.0e9f, -3.0e9f, 2147483647.0f},
  };
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(audio_time_left(c.limit, c.clock), c.left) << c.limit << " " << c.clock;
  }
}

// A plain object in the capture-zone or player list (only position and radius are read).
struct Listed {
  // The list node refers to the object inside this struct, so a Listed must stay where it was
  // built and must not be copied.
  Listed(int32_t list, float x, float y, float radius)
      : object({x, y}, title::object_type_from_number(90)) {
    object.radius = radius;
    node.append_to(object_lists[list], &object);
  }
  // The lists are global. Unlinking at the end of each scope is what lets the next block start
  // without this object.
  ~Listed() { node.unlink(); }
  GameObject object;
  ListNode node{};
};

// The distance runs from the player's centre to the zone's edge: 30 less the radius 10 gives 20,
// and the player's own radius of 1 is not taken off. Once the near zone is flagged dead, the far
// one counts with 100 - 10 = 90, although the dead one is still in the list. At (3, 4) the centre
// is 5 away, inside the radius of 10.
TEST(CaptureZoneDistance, NearestEdgeOverLiveZonesAndPlayers) {
  EXPECT_FLOAT_EQ(audio_capture_zone_distance(), kAudioDistanceCeiling) << "no zone, no player";
  {
    Listed player(kListPlayers, 0.0f, 0.0f, 1.0f);
    EXPECT_FLOAT_EQ(audio_capture_zone_distance(), kAudioDistanceCeiling) << "no zone";
    Listed far_zone(kListCaptureZones, 100.0f, 0.0f, 10.0f);
    Listed near_zone(kListCaptureZones, 0.0f, 30.0f, 10.0f);
    EXPECT_FLOAT_EQ(audio_capture_zone_distance(), 20.0f);
    near_zone.object.flags |= kFlagDead;
    EXPECT_FLOAT_EQ(audio_capture_zone_distance(), 90.0f) << "a zone marked for deletion";
    Listed inside(kListCaptureZones, 3.0f, 4.0f, 10.0f);
    EXPECT_FLOAT_EQ(audio_capture_zone_distance(), kAudioOffLevel) << "inside a zone";
  }
  {
    // The player of the block above has been unlinked by now, so this zone is alone in the lists.
    Listed zone(kListCaptureZones, 0.0f, 0.0f, 10.0f);
    EXPECT_FLOAT_EQ(audio_capture_zone_distance(), kAudioDistanceCeiling) << "no player";
  }
}

}  // namespace
}  // namespace title

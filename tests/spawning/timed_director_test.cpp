// The timed director on the recording constructors: the codes of a wave by level, the specials'
// cooldowns, the timers, the near-lead budget and the wave's trace line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "audio/cues/cue_ids.h"
#include "objects/game_state.h"
#include "flow/scripted_mode.h"
#include "flow/spawn_constants.h"
#include "objects/game_log.h"
#include "runtime/logging/log_sinks.h"
#include "tests/spawning/spawn_fixtures.h"
#include "tests/support/log_capture.h"

namespace spawn_test {
namespace {

using title::spawn_pacing;
using Codes = std::vector<int32_t>;

// spawn_pacing and game_state are shared by the whole test program, so the fixture puts them into
// a known state before each test.
class TimedDirector : public SpawnTest {
 protected:
  void SetUp() override {
    SpawnTest::SetUp();
    // A clock of 10 against a limit of 180 leaves the timers running; the director stops both once
    // the clock reaches the limit.
    title::game_state.time_limit = 180.0f;
    title::game_state.game_clock = 10.0f;
    // Specials only where a test asks for them.
    spawn_pacing.attractor_cooldown = 1000;
    // 1000 is far more waves than a test here plays, so codes 5 and 16 stay out of the lists
    // unless a test sets the cooldowns to 0.
    spawn_pacing.gate_cooldown = 1000;
  }
  void TearDown() override {
    // The pacing state outlives the test, so the parked 1000 would otherwise carry over to the
    // next one.
    spawn_pacing.attractor_cooldown = title::kAttractorCooldownStart;
    spawn_pacing.gate_cooldown = title::kGateCooldownStart;
    SpawnTest::TearDown();
  }
  // One frame with both timers run out: a wave whose new level is `level` (kills and pickups
  // set so the old level stands, or for levels 1 and 2 the target).
  static Codes Wave(int32_t level) {
    // Without this the codes of an earlier wave would be returned along with the new ones.
    made.clear();
    spawn_pacing.resume_delay = title::kTimerRest;
    spawn_pacing.wave_timer = title::kTimerRest;
    // Above 2 the old level stands, because no kills give a target of just 2. For 1 and 2 the
    // level starts at 0 and the kills decide: the target is the kill weight plus 2, so level 1
    // takes a weight of -1 and level 2 a weight of 0.
    spawn_pacing.level = level > 2 ? level : 0;
    spawn_pacing.kill_weight = level > 2 ? 0 : level - 2;
    spawn_pacing.collected = 0;
    title::timed_director_update();
    return MadeCodes();
  }
};

TEST_F(TimedDirector, WavesSpendTheirLevelOnTheSpecifiedGroups) {
  struct Case {
    int32_t level;
    Codes codes;
  };
  // The lists are compared in order, so they fix the sequence of the groups as well as their
  // number. In the row for 54 the triple is 3, 12, 1, and each later run therefore starts with the
  // other code of its pair: 4, then 2, then 22, where the row for 46 starts them with 3, 12 and 1.
  const Case cases[] = {
      {1, {1}},
      {2, {1, 22}},
      {7, {12, 1, 22, 1, 22, 1}},
      {16, {3, 12, 2, 12, 2, 1, 22, 1, 22}},
      {46, {8, 3, 4, 3, 4, 3, 4, 12, 2, 12, 2, 12, 1, 22, 1, 22}},
      // A second big slot brings a triple for 8 points; its members count in the alternation.
      {54, {8, 3, 12, 1, 4, 3, 4, 3, 4, 3, 2, 12, 2, 12, 2, 22, 1, 22, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    title::audio_cues_clear();
    EXPECT_EQ(Wave(c.level), c.codes);
    EXPECT_EQ(spawn_pacing.level, c.level);
    EXPECT_EQ(title::audio_cue_count(title::kCueWaveStart), 1);
  }
  // The points are taken modulo 80: level 100 opens like level 20.
  const Codes twenty = Wave(20);
  const Codes hundred = Wave(100);
  // The size is asserted first because std::equal walks the length of the first list and would
  // otherwise read past the end of a shorter second one.
  ASSERT_GT(hundred.size(), twenty.size());
  EXPECT_TRUE(std::equal(twenty.begin(), twenty.end(), hundred.begin()));
}

TEST_F(TimedDirector, TheNewLevelFollowsKillsAndPickupsWithinTheCap) {
  struct Case {
    const char* what;
    int32_t level;
    int32_t kills;
    int32_t collected;
    int32_t after;
  };
  // The target is the kill weight plus 2, less a share of the pickups: 16 kills give 18, and 4
  // kills with 8 pickups give 4. In the first row 10 kills reach just 12, below the standing 30.
  // In the last row plain int32 arithmetic would overflow, yet the result has to be the cap.
  const Case cases[] = {
      {"kills worth less than the level: it stays", 30, 10, 0, 30},
      {"kills raise it", 10, 16, 0, 18},
      {"the cap holds a jump", 10, 100, 0, 21},  // 10 x 1.5 + 6
      {"pickups lower the target", 0, 4, 8, 4},
      {"a level of 0 or below spawns nothing", 0, 0, 400, 0},
      {"saturated tallies stay in range", 10, 2147483647, -2147483647 - 1, 21},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    made.clear();
    title::audio_cues_clear();
    spawn_pacing.resume_delay = title::kTimerRest;
    spawn_pacing.wave_timer = title::kTimerRest;
    spawn_pacing.level = c.level;
    spawn_pacing.kill_weight = c.kills;
    spawn_pacing.collected = c.collected;
    title::timed_director_update();
    EXPECT_EQ(spawn_pacing.level, c.after);
    EXPECT_EQ(spawn_pacing.kill_weight, 0);
    EXPECT_EQ(spawn_pacing.collected, 0);
    // The timer restarts and the cue plays even for a wave of level 0, which makes no enemy.
    EXPECT_EQ(spawn_pacing.wave_timer, title::kWaveInterval);
    EXPECT_EQ(title::audio_cue_count(title::kCueWaveStart), 1);
    if (c.after == 0) {
      EXPECT_TRUE(made.empty());
    }
  }
}

TEST_F(TimedDirector, TimersRunOnlyInsideTheTimeLimitAndShortenForAnEmptyArena) {
  struct Case {
    const char* what;
    float clock;
    int32_t active;
    float resume_delay;
    float timer_after;
  };
  const float ft = title::frame_time;
  // Fewer than two active enemies cut the wait of 5 to kEmptyArenaWait before the frame is taken
  // off. The pause holds back the cut too, as its row has an empty arena. The last row sits
  // exactly on the limit, which already counts as past it.
  const Case cases[] = {
      {"empty arena: cut to the short wait", 10.0f, 0, 0.0f, title::kEmptyArenaWait - ft},
      {"one enemy: cut", 10.0f, 1, 0.0f, title::kEmptyArenaWait - ft},
      {"two enemies: runs normally", 10.0f, 2, 0.0f, 5.0f - ft},
      {"still in the pause", 10.0f, 0, 1.0f, 5.0f},
      {"past the time limit", 180.0f, 0, 0.0f, 5.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    title::game_state.game_clock = c.clock;
    title::active_enemy_count = c.active;
    spawn_pacing.resume_delay = c.resume_delay;
    spawn_pacing.wave_timer = 5.0f;
    title::timed_director_update();
    EXPECT_FLOAT_EQ(spawn_pacing.wave_timer, c.timer_after);
    // Inside the limit the pause loses a frame even when it is already 0, so it ends at -ft.
    EXPECT_FLOAT_EQ(spawn_pacing.resume_delay,
                    c.clock >= 180.0f ? c.resume_delay : c.resume_delay - ft);
  }
  // The record is not cleared between the cases, so this one check covers all five.
  EXPECT_TRUE(made.empty());
}

TEST_F(TimedDirector, AttractorsAndGatePairsWaitOutTheirCooldowns) {
  spawn_pacing.attractor_cooldown = 0;
  spawn_pacing.gate_cooldown = 0;
  // Below their levels a cooldown at 0 stays there.
  Wave(20);
  EXPECT_EQ(spawn_pacing.attractor_cooldown, 0);
  EXPECT_EQ(spawn_pacing.gate_cooldown, 0);
  std::vector<int32_t> attractor_waves;
  std::vector<int32_t> gate_waves;
  for (int32_t w = 0; w < 12; ++w) {
    const Codes codes = Wave(46);
    if (std::count(codes.begin(), codes.end(), 5) > 0) attractor_waves.push_back(w);
    if (std::count(codes.begin(), codes.end(), 16) > 0) gate_waves.push_back(w);
  }
  // Both cooldowns start at 0, so wave 0 brings both specials. After that code 5 returns every
  // fifth wave and code 16 every third.
  EXPECT_EQ(attractor_waves, (std::vector<int32_t>{0, 5, 10}));
  EXPECT_EQ(gate_waves, (std::vector<int32_t>{0, 3, 6, 9}));
}

TEST_F(TimedDirector, AWavePlacesAtMostOneGroupNextToTheLeadAndTracesIt) {
  AddPlayer({100.0f, 50.0f});
  // The test reads the trace line back from the log, so debug output has to be on before the waves
  // run.
  zev::GetLoggerRaw(title::game_log_category())->set_level(spdlog::level::debug);
  prismora::test::ScopedLogCapture log;
  int32_t waves_with_one = 0;
  for (int32_t w = 0; w < 20; ++w) {
    // A seed of its own for each wave varies the placement while keeping every run of the test the
    // same.
    title::rng_seed(title::game_rng, 100 + w);
    // 79 is the largest number of points a wave can have, as they are taken modulo 80.
    Wave(79);
    // A near-lead group stands on a wall line at the corner coordinates.
    const auto on_wall = [](const Made& m) {
      return m.at.x == title::kCornerPosX || m.at.x == title::kCornerNegX ||
             m.at.y == title::kCornerPosY || m.at.y == title::kCornerNegY;
    };
    const auto near = std::count_if(made.begin(), made.end(), on_wall);
    EXPECT_LE(near, 1);
    waves_with_one += near == 1 ? 1 : 0;
  }
  // The limit of one would also hold if no group were ever placed near the lead, so at least one
  // wave must show it.
  EXPECT_GT(waves_with_one, 0);
  const std::vector<std::string> lines = log.Matching({"wave level 79", "codes [8 3 12 1"});
  EXPECT_EQ(lines.size(), 20u) << log.All();
  // The trace has to agree with the positions: as many lines report a near-lead group as waves had
  // one on a wall line.
  EXPECT_EQ(log.Matching({"wave level 79", "near lead 1"}).size(),
            static_cast<size_t>(waves_with_one));
}

}  // namespace
}  // namespace spawn_test

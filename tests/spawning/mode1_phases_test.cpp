// Game mode 1 on the recording constructors: the mixed waves band by band, the phase starts with
// their pauses, kinds and counts, and the four special phases handing back to the mixed waves.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <tuple>

#include "audio/cues/cue_ids.h"
#include "tests/spawning/director_fixtures.h"

namespace spawn_test {
namespace {

using title::director_state;
using Codes = std::vector<int32_t>;

// Drives the director's phase steps directly: a test sets phase, progress and, where needed, code
// and count in the shared director_state, calls one step function, then reads back that state and
// the list of objects made. Mixed waves run as phase 0 and may switch to phase 1 (corner), 2
// (ring), 3 (triple) or 4 (wall). The special phases return to 0 when they finish.
class Mode1 : public DirectorTest {
 protected:
  // One mixed wave from `progress`; the codes it made.
  static Codes Mix(float progress) {
    // The list of made objects grows from step to step, so it is emptied here. The generator and
    // the pause are left alone, and tests that need a known draw seed the generator first.
    made.clear();
    director_state.phase = 0;
    director_state.progress = progress;
    title::mix_phase_step();
    return MadeCodes();
  }
  // Used to check ring radii: an object belongs to a ring when its distance from the lead player
  // equals that ring's radius.
  static float Distance(const title::Point2& a, const title::Point2& b) {
    return std::hypot(a.x - b.x, a.y - b.y);
  }
};

TEST_F(Mode1, MixedWavesPassTheOpeningsAndMixesInOrder) {
  struct Band {
    const char* what;
    int32_t waves;
    // Also tells the checks below which band they are in, so the two openings need different
    // values here and the early mix needs 0.
    float added_pause;
  };
  const Band bands[] = {{"first opening", 3, title::kDeathDelay},
                        {"second opening", 8, title::kBombDelay},
                        {"early mix", 4, 0.0f}};
  // p is raised by the same float addition as the step itself uses, which is why the progress can
  // be compared exactly. The 3 + 8 + 4 waves add kPhaseStep fifteen times.
  float p = title::kTimerRest;
  for (const Band& band : bands) {
    for (int32_t w = 0; w < band.waves; ++w, p += title::kPhaseStep) {
      SCOPED_TRACE(std::string(band.what) + " at progress " + std::to_string(p));
      const Codes codes = Mix(p);
      EXPECT_EQ(director_state.progress, p + title::kPhaseStep);
      // The pause follows the progress the wave started with, not the raised one. The very first
      // wave is the exception: it takes the ceiling value instead of the sloping line.
      const float ramp = p == title::kTimerRest ? static_cast<float>(title::kMixCeilingValue)
                                                : title::kStartPause - title::kPhaseSlope * p;
      EXPECT_NEAR(director_state.pause, ramp + band.added_pause, 1e-5f);
      if (band.added_pause == title::kDeathDelay) {
        ASSERT_EQ(codes.size(), 3u);
        EXPECT_EQ(Codes(codes.begin(), codes.begin() + 2), (Codes{1, 22}));
        EXPECT_TRUE(codes[2] == 12 || codes[2] == 22);
      } else if (band.added_pause == title::kBombDelay) {
        ASSERT_EQ(codes.size(), 7u);
        EXPECT_EQ(Codes(codes.begin(), codes.begin() + 3), (Codes{22, 22, 22}));
        EXPECT_TRUE(codes[3] == 12 || codes[3] == 22);
        EXPECT_EQ(Codes(codes.begin() + 4, codes.end()), (Codes{2, 1, 1}));
      } else {
        ASSERT_EQ(codes.size(), 3u);
        EXPECT_TRUE(codes[0] == 2 || codes[0] == 3 || codes[0] == 4);
        EXPECT_EQ(Codes(codes.begin() + 1, codes.end()), (Codes{1, 22}));
      }
    }
  }
  // One more step lands exactly on kLateProgress, so the band choice goes by the progress after
  // the wave has raised it. A change to a band's length or to kPhaseStep has to keep this sum.
  EXPECT_EQ(p + title::kPhaseStep, title::kLateProgress) << "the next wave is the middle mix";
  // The middle and late mixes: a trio and up to two extras, the late one with more on top; the
  // pause reaches its floor.
  for (; p < 60.0f; p += title::kPhaseStep) {
    SCOPED_TRACE(p);
    const Codes codes = Mix(p);
    EXPECT_GE(codes.size(), 3u);
    // The limit of three plus two extras holds only while the raised progress is still below
    // kMixFrom. From there on the late mix may add more, so only the lower bound of three is
    // checked.
    if (p + title::kPhaseStep < title::kMixFrom) {
      EXPECT_LE(codes.size(), 5u);
    }
  }
  Mix(60.0f);
  // This wave may itself have started a special phase, which can set a pause of its own. The floor
  // is therefore checked only when the director stayed in the mixed waves.
  if (director_state.phase == 0) {
    EXPECT_FLOAT_EQ(director_state.pause, static_cast<float>(title::kMixFloorValue));
  }
}

TEST_F(Mode1, TheFirstWaveOfAGameIsTheFirstOpeningAfterTheResetPause) {
  Mode(1);
  title::active_enemy_count = 1;
  // Counts the frames that made nothing; the frame that brings the wave is not counted, which the
  // tolerance of one frame below allows for. The cap of 1000 turns a director that never spawns
  // into a failed check instead of an endless loop.
  int32_t frames = 0;
  while (Frame().empty() && frames < 1000) ++frames;
  EXPECT_NEAR(frames, title::kStartPause / title::frame_time, 1.0f);
  EXPECT_EQ(MadeCodes().size(), 3u);
  // The same sum as for the first wave of the first opening: the ceiling value, as progress is
  // still at rest, plus that band's added pause.
  EXPECT_FLOAT_EQ(director_state.pause,
                  static_cast<float>(title::kMixCeilingValue) + title::kDeathDelay);
}

// Which phase a mixed wave started, with its code and count and what became of the pause.
struct Start {
  int32_t phase;
  int32_t code;
  int32_t count;
  // True when the start set the pause to exactly 1.0 instead of leaving the mixed wave's own pause
  // in place.
  bool unit_pause;
  int32_t cues;
};

// std::set needs this order, and two starts that compare equal on it are kept as one. Every field
// has to take part: without count, a corner phase of 5 Dodgers and one of 10 would merge and an
// unexpected start would go unseen.
bool operator<(const Start& a, const Start& b) {
  return std::tie(a.phase, a.code, a.count, a.unit_pause, a.cues) <
         std::tie(b.phase, b.code, b.count, b.unit_pause, b.cues);
}

TEST_F(Mode1, TheMiddleMixStartsCornerOrWallPhasesFromOneDrawAndKeepsItsPause) {
  std::map<int32_t, int32_t> phases;
  std::set<Start> starts;
  constexpr int32_t kSeeds = 4000;
  const float p = 15.0f;
  const float ramp = title::kStartPause - title::kPhaseSlope * p;
  for (uint32_t seed = 1; seed <= kSeeds; ++seed) {
    title::rng_seed(title::game_rng, seed);
    title::audio_cues_clear();
    // Gives each seed the same known code and count, so a value recorded below was written by this
    // wave and is not left over from an earlier seed.
    director_state.phase_code = title::kSpawnChaser;
    director_state.phase_count = 0;
    Mix(p);
    const int32_t phase = director_state.phase;
    ++phases[phase];
    ASSERT_NEAR(director_state.pause, ramp, 1e-5f) << "seed " << seed;
    if (phase == 0) continue;
    // Only the corner phase has a code and count worth recording here; for the others they are set
    // to 0, so that leftovers do not create extra entries. The unit pause is a plain false because
    // the check above has already tied the pause to the ramp.
    starts.insert({phase, phase == 1 ? title::spawn_code_number(director_state.phase_code) : 0,
                   phase == 1 ? director_state.phase_count : 0, false,
                   title::audio_cue_count(title::kCueWavePhaseStart)});
  }
  // Corner phases of 5 Dodgers or 10 Chasers, each announced by one phase cue, and the wall phase,
  // which plays none.
  const std::set<Start> expected = {{1, 3, 5, false, 1}, {1, 2, 10, false, 1}, {4, 0, 0, false, 0}};
  EXPECT_EQ(starts.size(), expected.size());
  for (const Start& s : expected) EXPECT_EQ(starts.count(s), 1u) << s.phase << " " << s.code;
  // One draw serves both tests: the wall phase takes only the share between the two
  // thresholds (a second draw would give it most of the remaining 88% times 20%).
  const float corner = static_cast<float>(phases[1]) / kSeeds;
  // With 12% and 20% as the thresholds, one draw gives the wall phase 8% of the waves, while a
  // second draw would give about 17.6%. Over 4000 seeds the sampling error is near 0.5%, so a
  // tolerance of 0.02 tells the two apart.
  const float wall = static_cast<float>(phases[4]) / kSeeds;
  EXPECT_NEAR(corner, title::kExtraChanceA, 0.02f);
  EXPECT_NEAR(wall, title::kWallPhaseChance - title::kExtraChanceA, 0.02f);
  // Before kPhaseStartFrom nothing starts.
  for (uint32_t seed = 1; seed <= 300; ++seed) {
    title::rng_seed(title::game_rng, seed);
    // The step is taken off because the wave adds it before the gate is tested: the raised
    // progress only reaches kPhaseStartFrom, and that must not yet start a phase.
    Mix(title::kPhaseStartFrom - title::kPhaseStep);
    ASSERT_EQ(director_state.phase, 0);
  }
}

TEST_F(Mode1, TheLateMixStartsEachPhaseFromOneDrawWithItsKindAndCount) {
  std::map<int32_t, int32_t> phases;
  std::set<Start> starts;
  constexpr int32_t kSeeds = 4000;
  // Far enough along for all four phases to start, yet below the progress where counts begin to
  // scale, so the table holds the base counts.
  const float p = 25.0f;
  for (uint32_t seed = 1; seed <= kSeeds; ++seed) {
    title::rng_seed(title::game_rng, seed);
    title::audio_cues_clear();
    Mix(p);
    const int32_t phase = director_state.phase;
    ++phases[phase];
    if (phase == 0) continue;
    const bool unit = director_state.pause == 1.0f;
    // Only corner and ring phases use a spawn code. A triple phase has a count but a fixed set of
    // kinds, and a wall phase has neither, so unused fields are recorded as 0.
    const bool coded = phase == 1 || phase == 2;
    starts.insert({phase, coded ? title::spawn_code_number(director_state.phase_code) : 0,
                   phase == 4 ? 0 : director_state.phase_count, unit,
                   title::audio_cue_count(title::kCueWavePhaseStart)});
  }
  // Each row is phase, code, count, unit pause, cues. Corner starts alone play the phase cue, and
  // the wall start alone leaves the pause at something other than 1.
  const std::set<Start> expected = {
      {1, 3, 10, true, 1}, {1, 4, 8, true, 1},  {1, 8, 6, true, 1},  {1, 2, 20, true, 1},
      {2, 3, 7, true, 0},  {2, 4, 4, true, 0},  {2, 2, 12, true, 0}, {2, 12, 8, true, 0},
      {2, 8, 8, true, 0},  {3, 0, 1, true, 0},  {4, 0, 0, false, 0}};
  for (const Start& s : expected) {
    EXPECT_EQ(starts.count(s), 1u) << "phase " << s.phase << " code " << s.code;
  }
  EXPECT_EQ(starts.size(), expected.size()) << "no other start";
  // The thresholds are cumulative, so a phase's share is its own threshold minus the one before. A
  // phase that never started is looked up as 0 and fails its check.
  const auto share = [&](int32_t phase) { return static_cast<float>(phases[phase]) / kSeeds; };
  EXPECT_NEAR(share(1), title::kStartCornerPhase, 0.015f);
  EXPECT_NEAR(share(2), title::kStartRingPhase - title::kStartCornerPhase, 0.015f);
  EXPECT_NEAR(share(3), title::kStartTriplePhase - title::kStartRingPhase, 0.015f);
  EXPECT_NEAR(share(4), title::kStartWallPhase - title::kStartTriplePhase, 0.015f);
}

TEST_F(Mode1, LateStartsPastTheCountScaleRunLonger) {
  struct Case {
    float progress;
    // The factor is applied to the base counts 10, 8, 6 and 20 and the fraction is cut off: at 1.2
    // they become 12, 9 (from 9.6), 7 (from 7.2) and 24.
    std::set<int32_t> corner_counts;  // dodgers, splitters, tail leaders, chasers
    // Not simply the factor applied to 1, which would still give 1 at a factor of 1.2; the triple
    // phase has steps of its own.
    int32_t triple_count;
  };
  const Case cases[] = {
      {100.0f, {10, 8, 6, 20}, 1},   // at the gate: not yet past it
      {110.0f, {12, 9, 7, 24}, 2},   // x 1.2
      {130.0f, {15, 12, 9, 30}, 3},  // x 1.5
      {150.0f, {20, 16, 12, 40}, 4},  // x 2
      {170.0f, {25, 20, 15, 50}, 4},  // x 2.5
      {200.0f, {30, 24, 18, 60}, 5},  // x 3
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.progress);
    std::set<int32_t> corner_counts;
    std::set<int32_t> triple_counts;
    for (uint32_t seed = 1; seed <= 3000; ++seed) {
      title::rng_seed(title::game_rng, seed);
      // Starts one step early so that the raised progress, which the scaling reads, is the case's
      // value. At 100 the base counts still hold because the gate has to be passed, not just
      // reached.
      Mix(c.progress - title::kPhaseStep);
      if (director_state.phase == 1) corner_counts.insert(director_state.phase_count);
      if (director_state.phase == 3) triple_counts.insert(director_state.phase_count);
    }
    // Set equality works both ways: each of the four kinds has to turn up among the 3000 seeds,
    // and no other count may appear.
    EXPECT_EQ(corner_counts, c.corner_counts);
    EXPECT_EQ(triple_counts, std::set<int32_t>{c.triple_count});
  }
}

TEST_F(Mode1, ACornerPhaseRepeatsItsCornerGroupsAndHandsBackWithALongerPause) {
  struct Case {
    const char* what;
    int32_t code;
    int32_t count;
    float progress;
    int32_t phase_after;
    float pause;  // kCornerPhaseScale x ramp, x 1.4 for Splitters, x kLateProgress at the end
    Codes fixed_extras;
  };
  // The ramp is worked out from the progress of the case itself, since a corner step leaves
  // progress unchanged.
  const float ramp10 = title::kCornerPhaseBase - title::kCornerPhaseSlope * 10.0f;
  const float ramp30 = title::kCornerPhaseBase - title::kCornerPhaseSlope * 30.0f;
  // kLateProgress serves here as a factor on the last pause, while the mixed waves use it as a
  // progress threshold. Changing its value moves both.
  const Case cases[] = {
      {"a count of 1: once, then back", 3, 1, 10.0f, 0,
       title::kCornerPhaseScale * ramp10 * title::kLateProgress, {}},
      {"a count truncated to 0: also once", 2, 0, 10.0f, 0,
       title::kCornerPhaseScale * ramp10 * title::kLateProgress, {}},
      {"Splitters pause longer", 4, 3, 10.0f, 1,
       title::kCornerPhaseScale * ramp10 * title::kSplitterPauseFactor, {}},
      {"later: a Chaser and a Dodger join", 8, 5, 30.0f, 1,
       title::kCornerPhaseScale * ramp30, {2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    made.clear();
    director_state.phase = 1;
    director_state.phase_code = title::spawn_code_from_number(c.code);
    director_state.phase_count = c.count;
    director_state.progress = c.progress;
    title::corner_phase_step();
    const Codes codes = MadeCodes();
    // The first four objects are the phase's own kind, and extras come after them. The late case
    // gives 8, 8, 8, 8, 2, 3.
    EXPECT_EQ(Codes(codes.begin(), codes.begin() + 4), Codes(4, c.code));
    EXPECT_EQ(Codes(codes.begin() + 4, codes.end()), c.fixed_extras);
    EXPECT_EQ(director_state.phase, c.phase_after);
    // The count goes down even from 0, to -1, so the phase has to end on any count that is not
    // above zero, not just on exactly 0.
    EXPECT_EQ(director_state.phase_count, c.count - 1);
    EXPECT_NEAR(director_state.pause, c.pause, 1e-5f);
    EXPECT_EQ(director_state.progress, c.progress) << "a phase never raises the progress";
  }
}

TEST_F(Mode1, ARingPhaseRingsTheLeadOnceAndHandsBack) {
  const title::Point2 lead{40.0f, -30.0f};
  AddPlayer(lead);
  struct Case {
    const char* what;
    int32_t code;
    int32_t count;
    float progress;
    float scale;
    // Expected size of the late ring, made after the extras: 10 for a count of 4, and 0 for a
    // count of 0.
    int32_t third;  // the third ring's size
    Codes extras;
  };
  const Case cases[] = {
      {"Chasers", 2, 12, 10.0f, 1.0f, 0, {}},
      {"Splitters ring wider", 4, 4, 10.0f, title::kSplitterPauseFactor, 0, {}},
      {"late: extras and a third ring", 3, 4, 51.0f, 1.0f, 10, {2, 2, 3, 3, 4, 4, 4}},
      {"a third ring of size 0 makes nothing", 3, 0, 51.0f, 1.0f, 0, {2, 2, 3, 3, 4, 4, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    made.clear();
    director_state.phase = 2;
    director_state.phase_code = title::spawn_code_from_number(c.code);
    director_state.phase_count = c.count;
    director_state.progress = c.progress;
    title::ring_phase_step();
    const int32_t inner = c.count;
    const int32_t outer = 2 * c.count;
    const size_t extras = c.extras.size();
    // The order is inner ring, outer ring, extras, third ring. For the late case with a count of 4
    // that is 4 + 8 + 7 + 10 = 29 objects: indices 0 to 11 are the two rings, 12 to 18 the extras
    // and 19 to 28 the third ring.
    ASSERT_EQ(made.size(), static_cast<size_t>(inner + outer + c.third) + extras);
    for (int32_t i = 0; i < inner + outer; ++i) {
      // All rings are centred on the lead player, not on the arena. For Splitters the pause factor
      // also widens the radius.
      const float radius = (i < inner ? title::kInnerRingRadius : title::kOuterRingRadius) *
                           c.scale;
      EXPECT_EQ(made[i].code, c.code);
      EXPECT_NEAR(Distance(made[i].at, lead), radius, 0.01f);
    }
    const Codes codes = MadeCodes();
    EXPECT_EQ(Codes(codes.begin() + inner + outer, codes.begin() + inner + outer + extras),
              c.extras);
    for (size_t i = inner + outer + extras; i < made.size(); ++i) {
      EXPECT_NEAR(Distance(made[i].at, lead), title::kThirdRingRadius * c.scale, 0.01f);
    }
    EXPECT_EQ(director_state.phase, 0);
    // A ring phase is over after a single step whatever its count, so even the first case already
    // has the closing factor on its pause.
    EXPECT_FLOAT_EQ(director_state.pause,
                    static_cast<float>(title::kRingPhaseFloorValue) * title::kPhaseEndFactor);
  }
}

TEST_F(Mode1, ATriplePhaseFillsTheCornersAndClosesWithFourAttractors) {
  director_state.phase = 3;
  // Two repetitions: the first keeps the phase and the plain floor pause, the second adds the four
  // closing Attractors, returns to the mixed waves and lengthens the pause by kPhaseEndFactor.
  director_state.phase_count = 2;
  director_state.progress = 10.0f;
  const Codes corners = {2, 2, 2, 2, 4, 4, 4, 4, 3, 3, 3, 3};
  made.clear();
  title::triple_phase_step();
  EXPECT_EQ(MadeCodes(), corners);
  EXPECT_EQ(director_state.phase, 3);
  EXPECT_FLOAT_EQ(director_state.pause, static_cast<float>(title::kTriplePhaseFloorValue));
  made.clear();
  title::triple_phase_step();
  Codes last = corners;
  last.insert(last.end(), {5, 5, 5, 5});
  EXPECT_EQ(MadeCodes(), last);
  EXPECT_EQ(director_state.phase, 0);
  EXPECT_FLOAT_EQ(director_state.pause,
                  static_cast<float>(title::kTriplePhaseFloorValue) * title::kPhaseEndFactor);
  // Late, each repetition brings its extras, Chargers last.
  director_state.phase = 3;
  // A single repetition is also the last one, so the late extras and the closing Attractors come
  // in the same step, extras first: 12 + 10 + 4 = 26 objects.
  director_state.phase_count = 1;
  director_state.progress = title::kTripleChargerFrom + 1.0f;
  made.clear();
  title::triple_phase_step();
  Codes late = corners;
  late.insert(late.end(), {2, 2, 3, 3, 4, 4, 4, 6, 6, 6, 5, 5, 5, 5});
  EXPECT_EQ(MadeCodes(), late);
}

TEST_F(Mode1, AWallPhaseTakesTheNextSideOfTheSharedOrderAndFollowsAtOnce) {
  struct Case {
    const char* what;
    float progress;
    int32_t most;  // Wanderers a line of that kind holds at most
  };
  const Case cases[] = {{"early: half a wall", 10.0f, 14},
                        {"past kTumblerClearance: a whole wall", 150.0f, 29}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    made.clear();
    director_state.phase = 4;
    director_state.progress = c.progress;
    // A timer that has just run out. The wall step must not refill it: the last check finds the
    // pause still below rest, which lets the next mixed wave start without a wait.
    director_state.pause = -0.01f;
    // Both counters carry on from one case to the next, so they are read before the step and
    // compared as a rise of one.
    const int32_t index = director_state.edge_index;
    const int32_t waves = title::game_state.edge_wave_count;
    title::wall_phase_step();
    const Codes codes = MadeCodes();
    EXPECT_GE(codes.size(), 9u);
    EXPECT_LE(codes.size(), static_cast<size_t>(c.most));
    // Counting code 12 against the total shows that a wall is made of Wanderers alone.
    EXPECT_EQ(CountOf(codes, 12), static_cast<int32_t>(codes.size()));
    EXPECT_EQ(director_state.edge_index, index + 1);
    EXPECT_EQ(title::game_state.edge_wave_count, waves + 1);
    EXPECT_EQ(director_state.phase, 0);
    EXPECT_LT(director_state.pause, title::kTimerRest) << "the next mixed wave follows at once";
  }
}

}  // namespace
}  // namespace spawn_test

// The random high-score commands: plausible scores of three sizes from the game generator,
// inserted into the current mode's table under the owner's name, the same for the same seed.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "foundation/random.h"
#include "frontend/pages/high_score_commands.h"
#include "objects/game_state.h"
#include "objects/game_words.h"
#include "flow/session.h"
#include "online/user_slots.h"

namespace high_score_commands_test {

using namespace title;

class HighScoreCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    for (HighScoreTable& t : game_state.high_scores) t = HighScoreTable{};
    game_state.game_mode = title::kGameModeCalmRush;
    session.owner_pad = 2;
    std::snprintf(user_slot_get(2)->name, sizeof user_slot_get(2)->name, "OWNER");
  }
  const HighScoreEntry& Last() const { return game_state.high_scores[3].entries[0]; }
};

TEST_F(HighScoreCommands, EachSizeGivesAScoreOfItsRange) {
  struct Case {
    int32_t size;
    int32_t min_steps, max_steps;
  };
  const Case cases[] = {{0, 11, 100}, {1, 201, 500}, {2, 1001, 1500}};
  for (const Case& c : cases) {
    for (uint32_t seed = 1; seed <= 20; ++seed) {
      rng_seed(game_rng, seed);
      high_score_insert_random(c.size);
      // n steps of 50 x a factor that starts at 1 and grows by at most 2 a step.
      EXPECT_EQ(Last().score % 50, 0) << c.size;
      EXPECT_GE(Last().score, 50 * c.min_steps) << c.size;
      EXPECT_LE(Last().score, int64_t(50) * c.max_steps * c.max_steps) << c.size;
      EXPECT_GE(Last().tag, 1) << c.size;
      EXPECT_LE(Last().tag, 1 + 2 * c.max_steps) << c.size;
      EXPECT_EQ(std::string(Last().name), "OWNER");
    }
  }
}

TEST_F(HighScoreCommands, TheSameSeedGivesTheSameScore) {
  rng_seed(game_rng, 77);
  high_score_insert_random(1);
  const HighScoreEntry first = Last();
  rng_seed(game_rng, 77);
  high_score_insert_random(1);
  EXPECT_EQ(Last().score, first.score);
  EXPECT_EQ(Last().tag, first.tag);
}

TEST_F(HighScoreCommands, AnyOtherSizeInsertsZero) {
  for (int32_t size : {3, -1}) {
    game_state.high_scores[3].entries[0].score = 9;
    high_score_insert_random(size);
    EXPECT_EQ(Last().score, 0) << size;
    EXPECT_EQ(Last().tag, 1) << size;
  }
}

}  // namespace high_score_commands_test

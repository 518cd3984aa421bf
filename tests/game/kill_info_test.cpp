// Which causes of death score and which drop pickups.
#include <gtest/gtest.h>

#include "objects/kill_info.h"

namespace {

// Walks the cause numbers 0 to 5 and checks whether each one scores and whether it drops pickups;
// the answers differ for cause 4 alone, which drops without scoring.
TEST(KillInfo, CauseDecidesScoreAndDrops) {
  struct Case {
    int32_t cause;
    bool scores;
    bool drops;
  };
  const Case cases[] = {
      {0, false, false}, {1, true, true}, {2, false, false},
      {3, true, true},   {4, false, true}, {5, true, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(title::kill_cause_scores(c.cause), c.scores) << "cause " << c.cause;
    EXPECT_EQ(title::kill_cause_drops(c.cause), c.drops) << "cause " << c.cause;
  }
}

}  // namespace

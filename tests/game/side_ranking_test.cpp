// Ranking the sides by score: competition ranks, ties, rank labels and rank classes.
#include <gtest/gtest.h>

#include <vector>

#include "objects/side_ranking.h"
#include "foundation/frame_clock.h"

namespace {

using title::game_state;

class SideRankingTest : public ::testing::Test {
 protected:
  // The sides, slots, timer and frame time are globals that outlive a test, so each test starts by
  // putting them back. The rank-class test also calls this by hand between its cases.
  void SetUp() override {
    for (auto& s : game_state.sides) s = {};
    for (auto& s : title::game_state.slots) s = {};
    title::game_state.rank_timer = 0.0f;
    title::frame_time = 1.0f / 60.0f;
  }
  // One side per score, side j owning slot j.
  static void Sides(const std::vector<uint64_t>& scores) {
    // Entries past the new count keep what an earlier call wrote, so a test that goes from more
    // sides to fewer clears the sides first.
    title::game_state.side_count = static_cast<int32_t>(scores.size());
    title::game_state.slot_count = title::game_state.side_count;
    for (size_t j = 0; j < scores.size(); ++j) {
      game_state.sides[j].score = scores[j];
      game_state.sides[j].member_count = 1;
      game_state.sides[j].member_slots[0] = static_cast<int32_t>(j);
      // One life is enough for `sides_sort_for_ranking` to keep the side, even though its slot is
      // not marked in play.
      game_state.sides[j].lives = 1;
    }
  }
  static void ClearLabels() {
    // With the flags cleared between two calls, a 1 read afterwards must come from the second
    // call.
    for (auto& s : title::game_state.slots) s.rank_changed = 0;
  }
};

TEST_F(SideRankingTest, EqualScoresShareARankAndTheNextLowerTakesItsPosition) {
  Sides({500, 900, 100, 500});
  title::sides_assign_ranks();
  // A rank is the number of sides with a higher score: 900 gets 0, both 500s get 1, and 100 gets 3
  // because three sides beat it. No side gets rank 2.
  const int32_t ranks[] = {1, 0, 3, 1};
  const uint8_t tied[] = {1, 0, 0, 1};
  for (int j = 0; j < 4; ++j) {
    EXPECT_EQ(game_state.sides[j].rank, ranks[j]) << "side " << j;
    EXPECT_EQ(game_state.sides[j].rank_tied, tied[j]) << "side " << j;
  }
  // Side 1 kept rank 0 and no tie: its label is not shown; the others changed.
  EXPECT_EQ(title::game_state.slots[1].rank_changed, 0);
  EXPECT_EQ(title::game_state.slots[0].rank_changed, 1);
  EXPECT_EQ(title::game_state.slots[2].rank_changed, 1);

  ClearLabels();
  title::sides_assign_ranks();  // nothing changed: no label
  for (const auto& s : title::game_state.slots) EXPECT_EQ(s.rank_changed, 0);
}

TEST_F(SideRankingTest, TheRefreshShowsEveryLabelAndOneSideDoesNothing) {
  Sides({300, 200});
  title::sides_assign_ranks();
  ClearLabels();
  // The scores have not changed since the first call, so the ranks cannot cause a label here; only
  // the timer reaching its interval can.
  title::game_state.rank_timer = title::rank_refresh_interval;
  title::sides_assign_ranks();
  EXPECT_EQ(title::game_state.slots[0].rank_changed, 1);
  EXPECT_EQ(title::game_state.slots[1].rank_changed, 1);
  EXPECT_EQ(title::game_state.rank_timer, 0.0f);

  for (auto& s : game_state.sides) s = {};
  Sides({700});
  // A lone side could never earn rank 3, so finding 3 afterwards shows that the call wrote no
  // rank. The timer value of 2 does the same for the timer.
  game_state.sides[0].rank = 3;
  title::game_state.rank_timer = 2.0f;
  title::sides_assign_ranks();
  EXPECT_EQ(game_state.sides[0].rank, 3);
  EXPECT_EQ(title::game_state.rank_timer, 2.0f);
}

TEST_F(SideRankingTest, RankClassesMarkSoleLeaderAndSoleLast) {
  struct Case {
    const char* what;
    std::vector<int32_t> ranks;
    std::vector<int32_t> classes;
  };
  // Class 0 is a leader with no equal, 2 a last side with no equal, and 1 everyone else. In {0, 1,
  // 1, 3} the two middle sides get 1; in {0, 0} neither side stands alone, so both get 1, as does
  // a single side.
  const Case cases[] = {
      {"a lone side", {0}, {1}},
      {"two of different rank", {0, 1}, {0, 2}},
      {"two of the same rank", {0, 0}, {1, 1}},
      {"leader, tie, last", {0, 1, 1, 3}, {0, 1, 1, 2}},
      {"tie for last", {0, 1, 1}, {0, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    // The scores are all zero and `sides_assign_ranks` is not called, so the classes can only
    // follow from the ranks written below.
    Sides(std::vector<uint64_t>(c.ranks.size(), 0));
    for (size_t j = 0; j < c.ranks.size(); ++j) game_state.sides[j].rank = c.ranks[j];
    title::SideRanking ranking{};
    title::sides_sort_for_ranking(&ranking);
    ASSERT_EQ(ranking.count, static_cast<int32_t>(c.ranks.size()));
    // `k` is a place in the ranking, not a side index. The cases list their ranks in ascending
    // order and tied sides share a class, so the order among ties does not matter.
    for (int32_t k = 0; k < ranking.count; ++k) EXPECT_EQ(ranking.rank_classes[k], c.classes[k]);
  }
}

TEST_F(SideRankingTest, ASideWithoutLivesOrPlayersIsLeftOut) {
  Sides({100, 200, 300});
  game_state.sides[1].lives = 0;  // no lives, its slot empty and out of play
  game_state.sides[2].lives = 0;
  // Being in play keeps side 2 in the ranking without lives, while side 1 has neither and drops
  // out.
  title::game_state.slots[2].in_play = 1;
  title::SideRanking ranking{};
  title::sides_sort_for_ranking(&ranking);
  ASSERT_EQ(ranking.count, 2);
  // All ranks are 0 here, so the test does not fix which of the two sides comes first.
  EXPECT_EQ(ranking.side_indices[0] + ranking.side_indices[1], 2);  // sides 0 and 2
}

}  // namespace

// The chain: growth by the timer up to the cap and where a segment lands, hits on the root that
// strip the free end (with and without the shield), hits on a segment that take every later one
// in order, the hits-to-root switch, and segments left behind by their root.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/game/objects_two_fixtures.h"

namespace prismora::test {
namespace {

using title::ChainRoot;
using title::ChainSegment;
using title::KillInfo;
using title::Point2;

// Grows chains through the root's own update, so that links, counts and random draws come out as
// they do in play, and reads them back through the root's segment list. Shots share one cached
// player, made when first needed. objects_delete_all deletes that player too, so a test that goes
// on afterwards must clear the pointer, or the next shot would use a deleted object.
class ChainTest : public ObjectsTwoWorld {
 protected:
  // An awake root at the origin facing +x, grown to `n` segments.
  static ChainRoot* Grown(int n) {
    auto* root = static_cast<ChainRoot*>(title::chain_root_construct({0.0f, 0.0f}, 0.0f));
    Wake(*root);
    for (int i = 0; i < n; ++i) {
      // A growth restarts the timer, so it is run out by hand before each update; otherwise the
      // later passes would not be due. The chain can end up shorter than n, because the cap still
      // applies: Grown(14) stops at 12 segments.
      root->grow_timer = 0.0f;
      root->update();
    }
    return root;
  }
  static std::vector<ChainSegment*> Segments(const ChainRoot& root) {
    std::vector<ChainSegment*> out;
    // The list is a ring whose head has a null owner, which ends the walk, and ends it at once for
    // a bare root. Members come oldest first, so index i holds segment number i + 1.
    for (const title::ListNode* n = root.segments.next; n->owner != nullptr; n = n->next) {
      out.push_back(static_cast<ChainSegment*>(n->owner));
    }
    return out;
  }
  KillInfo Shot() {
    title::PlayerBase* p = player != nullptr ? player : (player = MakePlayer({300.0f, 300.0f}));
    return KillInfo{p, p, title::kCauseProjectile};
  }
  title::PlayerBase* player = nullptr;
};

TEST_F(ChainTest, TheFirstSegmentContinuesTheRootAlongItsHeading) {
  auto* root = static_cast<ChainRoot*>(title::chain_root_construct({10.0f, 20.0f}, 0.5f));
  Wake(*root);
  // A copy taken before the update predicts its draw without advancing the game's own generator.
  title::MtRandom g = title::game_rng;
  const float h = 0.5f + title::rng_float_signed(g, title::chain_turn_spread.value);
  root->update();
  ASSERT_EQ(root->segment_count, 1);
  const ChainSegment* s = root->last_segment();
  const float rr = title::chain_root_radius;
  const float sr = title::chain_segment_radius;
  // The joint lies one root radius out along the root's heading, 0.5, and the segment's centre one
  // segment radius further along its own heading h. If h were also 0.5, the two steps would form
  // one straight line.
  EXPECT_NEAR(s->position.x, 10.0f + rr * std::cos(0.5f) + sr * std::cos(h), 1e-4f);
  EXPECT_NEAR(s->position.y, 20.0f + rr * std::sin(0.5f) + sr * std::sin(h), 1e-4f);
  EXPECT_FLOAT_EQ(s->angle, h);
  EXPECT_EQ(s->root, root);
  EXPECT_EQ(s->flags & title::kFlagAppearing, 0u);
  EXPECT_FLOAT_EQ(root->grow_timer, title::chain_grow_interval.value);
}

TEST_F(ChainTest, GrowthStopsAtTheCapButTheTimerStillRestarts) {
  // Two more growths than the cap allows. The last two updates add no segment, so the timer value
  // checked below was written by an update that could not grow.
  ChainRoot* root = Grown(14);
  EXPECT_EQ(root->segment_count, 12);
  EXPECT_EQ(Segments(*root).size(), 12u);
  EXPECT_FLOAT_EQ(root->grow_timer, title::chain_grow_interval.value);
  EXPECT_EQ(root->velocity.x, 0.0f);
  EXPECT_EQ(title::active_enemy_count, 12);  // the segments; the root is not counted
}

TEST_F(ChainTest, AFullChainTakesTwelveRootHitsAndTheTwelfthKillsTheRootToo) {
  ChainRoot* root = Grown(12);
  for (int hit = 1; hit <= 12; ++hit) {
    SCOPED_TRACE(hit);
    root->hit(Shot());
    EXPECT_EQ(root->segment_count, 12 - hit);
    EXPECT_EQ(root->dead(), hit == 12);
  }
  // Twelve segments and the root itself, which falls to the same hit as the last segment.
  EXPECT_EQ(title::game_state.sides[0].kill_count, 13);
  // Growing left the normal interval in the timer; a hit replaces it with the regrow delay.
  EXPECT_FLOAT_EQ(root->grow_timer, title::chain_regrow_delay.value);
  EXPECT_EQ(root->flash, 1.0f);
}

TEST_F(ChainTest, AProjectileHitOnABareRootKillsIt) {
  ChainRoot* root = Grown(0);
  root->hit(Shot());
  EXPECT_TRUE(root->dead());
}

TEST_F(ChainTest, TheShieldStopsProjectilesOnlyAndOtherCausesRenewIt) {
  title::chain_shield_frames.value = 5;
  ChainRoot* root = Grown(6);
  root->hit(Shot());
  ASSERT_EQ(root->segment_count, 5);
  EXPECT_FLOAT_EQ(root->shield_time, 5.0f * title::frame_time);
  // Takes two frames off by hand, leaving three, so that the later renewal to five shows as a
  // change and not as the old value.
  root->shield_time -= 2.0f * title::frame_time;
  root->hit(Shot());
  EXPECT_EQ(root->segment_count, 5);
  root->hit(KillInfo{root, root, title::kCauseChain});
  EXPECT_EQ(root->segment_count, 4);
  EXPECT_FLOAT_EQ(root->shield_time, 5.0f * title::frame_time);
  // Six updates for a five-frame shield leave one spare for rounding. No segment may grow back
  // meanwhile, or the next shot would leave 4 instead of 3.
  for (int i = 0; i < 6; ++i) root->update();
  root->hit(Shot());
  EXPECT_EQ(root->segment_count, 3);
}

TEST_F(ChainTest, AHitOnASegmentKillsItAndTheLaterOnesFromTheFreeEndBack) {
  struct Case {
    const char* what;
    uint8_t hits_root;
    std::vector<int> killed;  // segment numbers (1 the oldest), in the order they die
    int32_t left;
  };
  const Case cases[] = {
      {"a segment's hit takes the later segments", 0, {7, 6, 5, 4, 3}, 2},
      {"with hits-to-root the hit strips the free end only", 1, {7}, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    title::chain_segment_hits_root.value = c.hits_root;
    ChainRoot* root = Grown(7);
    const std::vector<ChainSegment*> s = Segments(*root);
    // Index 2 is segment number 3. Losing it and the four after it leaves 7 - 5 = 2; with the
    // switch set, only number 7 goes and 6 remain.
    s[2]->hit(Shot());
    EXPECT_EQ(root->segment_count, c.left);
    EXPECT_FALSE(root->dead());
    // The queue holds the most recently killed first.
    std::vector<title::GameObject*> expected;
    // Reversing the kill order gives the queue order, and the - 1 turns a segment number into an
    // index: 7, 6, 5, 4, 3 becomes s[2] up to s[6].
    for (auto it = c.killed.rbegin(); it != c.killed.rend(); ++it) expected.push_back(s[*it - 1]);
    EXPECT_EQ(QueuedForDeletion(), expected);
    EXPECT_EQ(title::game_state.sides[0].kill_count, static_cast<int32_t>(c.killed.size()));
    for (int i = 0; i < c.left; ++i) EXPECT_EQ(s[i]->root, root);
    title::objects_delete_all();
    player = nullptr;  // deleted with the rest: the next case makes its own
    // Kill counts are compared as absolute numbers, so the next case has to start from zero.
    ResetSidesForGame();
  }
}

TEST_F(ChainTest, AHitOnTheFirstOfALongChainUnwindsEverySegment) {
  title::chain_max_segments.value = 20;
  ChainRoot* root = Grown(20);
  ASSERT_EQ(root->segment_count, 20);
  const std::vector<ChainSegment*> s = Segments(*root);
  s[0]->kill(Shot());
  EXPECT_EQ(root->segment_count, 0);
  EXPECT_EQ(QueuedForDeletion().size(), 20u);
  // Kills run from the free end back and the queue puts the latest first, so the segment that was
  // struck, killed last, is at the front.
  EXPECT_EQ(QueuedForDeletion().front(), s[0]);
  EXPECT_EQ(QueuedForDeletion().back(), s[19]);
}

TEST_F(ChainTest, SegmentsOfADeadOrDeletedRootKillThemselvesUncredited) {
  for (const bool deleted : {false, true}) {
    SCOPED_TRACE(deleted ? "the root is deleted" : "the root is dead, not yet deleted");
    ChainRoot* root = Grown(3);
    const std::vector<ChainSegment*> s = Segments(*root);
    // The root is named as its own killer, so no player earns credit, and its segments outlive it.
    root->kill(KillInfo{root, root, title::kCauseSwept});
    if (deleted) {
      title::objects_delete_deferred();
      // Deleting the root clears its segments' pointers to it, so none is left dangling.
      for (ChainSegment* seg : s) EXPECT_EQ(seg->root, nullptr);
    }
    // Drops what the root's own death recorded, so that a cue found below comes from the segment.
    recorder.calls.clear();
    s[0]->update();
    EXPECT_TRUE(s[0]->dead());
    // A dead root's first segment takes the later ones with it; released ones go one by one.
    EXPECT_EQ(s[2]->dead(), !deleted);
    EXPECT_EQ(title::game_state.sides[0].kill_count, 0);
    EXPECT_FALSE(recorder.Cues().empty());
    for (ChainSegment* seg : s) seg->update();
    for (ChainSegment* seg : s) EXPECT_TRUE(seg->dead());
    title::objects_delete_all();
    player = nullptr;
  }
}

TEST_F(ChainTest, ARootHitHandedOnByADetachedSegmentDoesNothing) {
  title::chain_segment_hits_root.value = 1;
  ChainRoot* root = Grown(2);
  ChainSegment* s = root->last_segment();
  title::chain_segment_detach(*s);
  // Detaching lowers the count at once. The hit below is then handed on with no root to receive
  // it: the segment stays alive and the old root keeps its other one.
  EXPECT_EQ(root->segment_count, 1);
  s->hit(Shot());
  EXPECT_FALSE(s->dead());
  EXPECT_EQ(root->segment_count, 1);
}

}  // namespace
}  // namespace prismora::test

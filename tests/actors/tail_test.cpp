// TailLeader and TailSegment: the chain as built (also with a segment that cannot be had), what
// each cause does to a segment and to its head, the release and its credit, the deaths one by
// one from the head end, the follow step, and deletion in any order.
#include <algorithm>
#include <cmath>
#include <random>
#include <set>

#include "audio/cues/cue_ids.h"
#include "foundation/random.h"
#include "objects/player/player.h"
#include "objects/enemies/tail_leader.h"
#include "objects/type_ids.h"
#include "objects/enemy_count.h"
#include "tests/actors/actor_fixtures.h"

namespace prismora::test {
namespace {

class TailTest : public ActorTest {
 protected:
  void SetUp() override {
    ActorTest::SetUp();
    RecordObjectCues();
    title::rng_seed(title::game_rng, 5150);  // one seed, whatever ran before
  }
  // The head's segments from the one behind it to the tail end.
  static std::vector<title::TailSegment*> Chain(const title::TailLeader& head) {
    std::vector<title::TailSegment*> out;
    // The follower links run away from the head, and a null one marks the tail end.
    for (title::TailSegment* s = head.first_segment; s != nullptr; s = s->follower) {
      out.push_back(s);
    }
    return out;
  }
  // Lists the segments in creation order, which runs from the tail end to the head and so is the
  // reverse of Chain().
  static std::vector<title::TailSegment*> Listed() {
    std::vector<title::TailSegment*> out;
    const title::ObjectList& list = title::object_lists[title::kListTailSegments];
    for (const title::ListNode* n = list.next; n->owner != nullptr; n = n->next) {
      out.push_back(static_cast<title::TailSegment*>(n->owner));
    }
    return out;
  }
  static int PickupCount() {
    int n = 0;
    const title::ObjectList& list = title::object_lists[title::kListPickups];
    for (const title::ListNode* k = list.next; k->owner != nullptr; k = k->next) ++n;
    return n;
  }
  // Every link of every listed segment points at a listed segment that points back.
  static void ExpectLinksConsistent() {
    // The live set is gathered first so that each link is looked up before it is followed. A
    // dangling pointer then fails the test and is never read. An ASSERT leaves only this helper,
    // so a caller that must stop has to ask for the fatal failure itself.
    const std::vector<title::TailSegment*> all = Listed();
    const std::set<title::TailSegment*> live(all.begin(), all.end());
    for (title::TailSegment* s : all) {
      if (s->follower != nullptr) {
        ASSERT_TRUE(live.count(s->follower));
        ASSERT_EQ(s->follower->followed, s);
      }
      if (s->followed != nullptr) {
        ASSERT_TRUE(live.count(s->followed));
        ASSERT_EQ(s->followed->follower, s);
      }
    }
  }
};

// The chain is built from the tail end: segment 0 is made first and 22 last, right behind the
// head. All 23 start at the head's position with its angle and only move apart later.
TEST_F(TailTest, ConstructionBuildsALinkedTaperedChainAndCountsOnlyTheHead) {
  const int32_t before = title::active_enemy_count;
  auto* head = title::world_alloc<title::TailLeader>(title::Point2{30.0f, -40.0f});
  // The count rises by one for the whole creature, because the segments do not carry the counted
  // flag.
  EXPECT_EQ(title::active_enemy_count, before + 1);
  const std::vector<title::TailSegment*> chain = Chain(*head);
  ASSERT_EQ(chain.size(), 23u);
  EXPECT_EQ(chain.front()->number, 22);
  EXPECT_EQ(chain.front()->followed, nullptr);
  EXPECT_EQ(chain.back()->number, 0);
  EXPECT_EQ(chain.back()->follower, nullptr);
  ExpectLinksConsistent();
  const std::vector<title::TailSegment*> listed = Listed();
  ASSERT_EQ(listed.size(), 23u);
  for (int32_t i = 0; i < 23; ++i) {
    SCOPED_TRACE(i);
    const title::TailSegment& s = *listed[i];
    EXPECT_EQ(s.number, i) << "listed in creation order";
    EXPECT_EQ(s.target, head);
    EXPECT_EQ(s.flags & title::kFlagCounted, 0u);
    // Only every other segment pushes the grid: the odd numbers carry the flag that turns the
    // force off.
    EXPECT_EQ((s.flags & title::kFlagNoGridForce) != 0, (i & 1) != 0);
    EXPECT_NE(s.flags & title::kFlagNotSwallowed, 0u);
    EXPECT_NE(s.flags & title::kFlagAppearing, 0u);
    // The delay grows with the distance from the head. Segment 22 waits one step and segment 0
    // waits 23, which later makes the tail die from the head end.
    EXPECT_FLOAT_EQ(s.release_timer, static_cast<float>(23 - i) * title::tail_release_step *
                                         title::tail_release_scale);
    EXPECT_EQ(s.angle, head->angle);
    EXPECT_EQ(s.position.x, 30.0f);
    // Only segments 0 to 5, at the thin end, are tapered. The others have full width.
    const float width = i < 6 ? title::tail_taper[i].width : 1.0f;
    EXPECT_FLOAT_EQ(s.size.y, title::tail_segment_size * width);
    // The radius has a floor, so the thinnest segments can still be hit.
    EXPECT_GE(s.radius, title::tail_segment_min_radius);
  }
}

// A lost segment leaves a gap in the numbers and the delays but none in the links. The others are
// not renumbered, so the tail later dies with a pause where the missing one would have been.
TEST_F(TailTest, AFailedSegmentIsSkippedAndTheChainStaysLinked) {
  title::world_alloc_inject_failures(1 + 7, 1);  // the head, segments 0..6, then 7 fails
  auto* head = title::world_alloc<title::TailLeader>(title::Point2{0.0f, 0.0f});
  ASSERT_NE(head, nullptr);
  const std::vector<title::TailSegment*> chain = Chain(*head);
  ASSERT_EQ(chain.size(), 22u);
  ExpectLinksConsistent();
  for (const title::TailSegment* s : chain) {
    EXPECT_NE(s->number, 7);
    EXPECT_FLOAT_EQ(s->release_timer, static_cast<float>(23 - s->number) *
                                          title::tail_release_step * title::tail_release_scale)
        << "delays keep their index";
  }
  // Segment 8 follows straight on from segment 6.
  auto eight = std::find_if(chain.begin(), chain.end(), [](auto* s) { return s->number == 8; });
  ASSERT_NE(eight, chain.end());
  // Followers lead to lower numbers, so with 7 missing the one behind 8 is 6.
  EXPECT_EQ((*eight)->follower->number, 6);
}

// A segment passes every cause but a shot on to its head. The head's death then releases the whole
// tail, and the struck segment is the only one to die at once.
TEST_F(TailTest, WhatEachCauseDoesToASegment) {
  struct Case {
    const char* what;
    int32_t cause;
    bool head_killed;
    bool credited;
  };
  const Case cases[] = {
      {"a shot only flashes it", title::kCauseProjectile, false, false},
      {"a bomb kills the head and releases the tail", title::kCauseBomb, true, true},
      {"a touch kills the head, uncredited", title::kCauseContact, true, false},
      {"a chain blast kills the head", title::kCauseChain, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Starts each row with an empty record, so the cues and bursts counted below belong to that
    // row alone.
    Record() = ActorRecord{};
    auto* head = title::world_alloc<title::TailLeader>(title::Point2{0.0f, 0.0f});
    const std::vector<title::TailSegment*> chain = Chain(*head);
    // Segment 17, well inside the chain, so it has neighbours on both sides when it is struck.
    title::TailSegment* struck = chain[5];
    // The touch row uses a blast probe like the bomb rows, so it is the cause and not the source's
    // type that decides the credit.
    auto* source =
        MakeProbe(3.0f, 0.0f, 2.0f,
                  c.cause == title::kCauseProjectile ? title::kTypeBullet : title::kTypeBlast, 0);
    struck->hit({source, nullptr, c.cause});
    EXPECT_EQ(head->dead(), c.head_killed);
    if (!c.head_killed) {
      EXPECT_EQ(struck->flash, 1.0f);
      EXPECT_EQ(Cues(), std::vector<int32_t>{title::cue_number(title::kCueTailSegmentFlash)});
      // After a shot the chain must still be whole, with no segment dead or unlinked.
      EXPECT_EQ(Chain(*head).size(), 23u);
      for (auto* s : chain) EXPECT_FALSE(s->dead());
    } else {
      EXPECT_EQ(CueCount(title::kCueTailLeaderDeath), 1);
      EXPECT_EQ(CueCount(title::kCueTailSegmentFlash), 0);
      // The head lets go of its tail when it dies, so it keeps no pointer to segments that may be
      // deleted before it is.
      EXPECT_EQ(head->first_segment, nullptr);
      EXPECT_TRUE(struck->dead()) << "the struck segment dies at once";
      for (auto* s : chain) {
        EXPECT_EQ(s->target, nullptr);
        EXPECT_NE(s->flags & title::kFlagNoPlayerContact, 0u) << "released ones are harmless";
        EXPECT_EQ(s->credited_release, c.credited);
        // The released segments live on until their own timers run out.
        EXPECT_EQ(s->dead(), s == struck);
      }
      EXPECT_EQ(Record().bursts.size(), 1u) << "the struck segment's burst";
    }
    title::objects_delete_all();
  }
}

// The credit is settled when the head dies and carried by each segment until its timeout. A sweep
// or a touch leaves a tail that drops nothing, while the other four causes leave one that drops
// pickups.
TEST_F(TailTest, AHeadKilledByACreditedCauseLeavesSegmentsThatDropAtTheirTimeouts) {
  struct Case {
    int32_t cause;
    bool drops;
  };
  const Case cases[] = {
      {title::kCauseSwept, false}, {title::kCauseProjectile, true}, {title::kCauseContact, false},
      {title::kCauseChain, true},  {title::kCauseBomb, true},       {title::kCauseGateCrossing, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cause);
    title::game_state.game_mode = title::kGameModeLives;
    auto* head = title::world_alloc<title::TailLeader>(title::Point2{0.0f, 0.0f});
    const std::vector<title::TailSegment*> chain = Chain(*head);
    // Clears the appearing state, so the tail is released as one that has fully arrived.
    for (auto* s : chain) s->flags &= ~title::kFlagAppearing;
    auto* shot = MakeProbe(0.0f, 50.0f, 2.0f, title::kTypeBullet, 0);
    head->kill({shot, nullptr, c.cause});
    head->kill({shot, nullptr, c.cause});  // a second kill changes nothing
    EXPECT_EQ(CueCount(title::kCueTailLeaderDeath), 1);
    // Counted after the kill, so a pickup that came from the head's own death is not taken for one
    // of the tail's.
    const int before = PickupCount();
    // Six hundred updates outlast the longest delay, that of segment 0. The check after the loop
    // fails if they do not.
    for (int frame = 0; frame < 600; ++frame) {
      for (auto* s : chain) {
        if (!s->dead()) s->update();
      }
    }
    for (auto* s : chain) ASSERT_TRUE(s->dead());
    EXPECT_EQ(PickupCount() > before, c.drops);
    title::objects_delete_all();
    Cues().clear();
  }
}

TEST_F(TailTest, ReleasedSegmentsDieOneByOneFromTheHeadEnd) {
  auto* head = title::world_alloc<title::TailLeader>(title::Point2{0.0f, 0.0f});
  const std::vector<title::TailSegment*> chain = Chain(*head);
  // The chain was collected above because the head can no longer be asked for it after this.
  head->destroy(true);  // deleted without a kill: the tail is released uncredited
  std::vector<int32_t> order;
  std::vector<int> frames;
  // The frame limit ends the loop if a segment never dies, and the size check below then reports
  // it.
  for (int frame = 1; frame <= 1000 && order.size() < chain.size(); ++frame) {
    for (auto* s : chain) {
      if (s->dead()) continue;
      ASSERT_EQ(s->target, nullptr);
      EXPECT_FALSE(s->credited_release);
      s->update();
      if (s->dead()) {
        order.push_back(s->number);
        frames.push_back(frame);
      }
    }
  }
  ASSERT_EQ(order.size(), 23u);
  for (size_t i = 0; i < order.size(); ++i) EXPECT_EQ(order[i], 22 - static_cast<int32_t>(i));
  const float step = title::tail_release_step * title::tail_release_scale;
  for (size_t i = 0; i < frames.size(); ++i) {
    // Death i is due after i + 1 steps, rounded up to whole frames. The small subtraction keeps an
    // exact result from being pushed up: 6.0001 becomes 5.9991 and still gives 6, not 7. The
    // timers count down in floats, so one frame either way is allowed.
    const int expected = static_cast<int>(std::ceil((static_cast<float>(i) + 1.0f) * step /
                                                    title::frame_time - 1e-3f));
    EXPECT_NEAR(frames[i], expected, 1) << "death " << i;
    if (i > 0) {
      // The tolerance above could hide two deaths in one frame, so each death must also come
      // strictly later than the one before.
      EXPECT_GT(frames[i], frames[i - 1]) << "one death per step";
    }
  }
}

TEST_F(TailTest, SegmentsFollowWhatIsAheadOfThem) {
  auto* head = title::world_alloc<title::TailLeader>(title::Point2{0.0f, 0.0f});
  title::TailSegment* first = head->first_segment;
  title::TailSegment* second = first->follower;
  // Within a distance of 1 a segment only copies the angle of what it follows.
  head->angle = 0.75f;
  // The chain is built with every segment on the head's position, so the distance here is zero and
  // no pull is expected.
  first->update();
  EXPECT_EQ(first->angle, 0.75f);
  EXPECT_EQ(first->velocity.x, 0.0f);
  // Far behind, it is pulled toward it and faces it.
  second->position = {-50.0f, 0.0f};
  first->position = {0.0f, 0.0f};
  // The second segment follows the first and not the head. With the first lying straight along +x,
  // the pull is positive and the facing angle is 0.
  second->update();
  EXPECT_GT(second->velocity.x, 0.0f);
  EXPECT_NEAR(second->angle, 0.0f, 1e-6f);
  // The flash fades by its step per update and brightens the colour meanwhile.
  second->flash = 1.0f;
  second->update();
  EXPECT_FLOAT_EQ(second->flash, 1.0f - title::tail_flash_step);
  EXPECT_FLOAT_EQ(second->colour.x, second->brightness * title::tail_flash_red);
}

// The wall's normal is +x and the velocity (-30, 40) runs into it at 30. A segment loses that part
// and slides on at (0, 40). The head has it turned round, so its x becomes +30.
TEST_F(TailTest, AWallSlidesASegmentAndReflectsTheHead) {
  auto* head = title::world_alloc<title::TailLeader>(title::Point2{0.0f, 0.0f});
  title::TailSegment* s = head->first_segment;
  s->velocity = {-30.0f, 40.0f};
  s->wall_contact({1.0f, 0.0f});
  EXPECT_EQ(s->velocity.x, 0.0f);
  EXPECT_EQ(s->velocity.y, 40.0f);
  head->velocity = {-30.0f, 40.0f};
  head->wall_contact({1.0f, 0.0f});
  EXPECT_EQ(head->velocity.x, 30.0f);
}

TEST_F(TailTest, TheHeadSwimsTowardAPlayerAndStraightOnWithoutOne) {
  auto* head = title::world_alloc<title::TailLeader>(title::Point2{0.0f, 0.0f});
  // A fixed angle of 0 points the thrust along +x, so the expected speed is just the thrust after
  // one damping.
  head->angle = 0.0f;
  const float phase = head->wiggle_phase;
  head->update();
  EXPECT_EQ(head->angle, 0.0f) << "no player: the angle stays";
  // The swimming phase moves on by one frame even without a player to steer toward.
  EXPECT_FLOAT_EQ(head->wiggle_phase, phase + title::frame_time);
  EXPECT_FLOAT_EQ(head->velocity.x, title::tail_thrust * title::tail_damping);
  Ship(0.0f, 300.0f);
  for (int i = 0; i < 2; ++i) {
    const float before = head->angle;
    head->update();
    EXPECT_NE(head->angle, before) << "it turns every update while a player lives";
  }
}

// Each run builds a head with its tail and destroys the 24 objects in a shuffled order, checking
// every link after each step. The head may go first, last or in between.
TEST_F(TailTest, DeletionInAnySeededOrderLeavesNoDanglingLink) {
  // A fixed seed makes a failing order come up again on the next run of the test.
  std::mt19937 order_rng(20261214);
  for (int run = 0; run < 1000; ++run) {
    auto* head = title::world_alloc<title::TailLeader>(title::Point2{0.0f, 0.0f});
    std::vector<title::GameObject*> all{head};
    // All the pointers are collected before anything is destroyed, because the links change as the
    // objects go.
    for (title::TailSegment* s : Chain(*head)) all.push_back(s);
    // Some runs first release the tail by killing the head, as play does.
    if (run % 3 == 0) head->kill({head, nullptr, title::kCauseBomb});
    std::shuffle(all.begin(), all.end(), order_rng);
    for (title::GameObject* o : all) {
      o->destroy(true);
      ExpectLinksConsistent();
      // An ASSERT in the helper returns only from the helper, so the test has to look for the
      // failure and stop before it destroys more of a broken chain.
      if (::testing::Test::HasFatalFailure()) return;
    }
    ASSERT_TRUE(Listed().empty());
    title::objects_delete_all();
  }
}

}  // namespace
}  // namespace prismora::test

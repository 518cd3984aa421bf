// The child spawner: its first swarm under the cap, releases on the timer (batch, cap, the reset),
// the count kept by the children's deaths, the orphans' quiet end, the pulse, allocation failures
// and a drift from rest.
#include <gtest/gtest.h>

#include <cmath>

#include "objects/type_ids.h"
#include "objects/pickup.h"
#include "tests/game/objects_two_fixtures.h"

namespace prismora::test {
namespace {

using title::ChildSpawner;
using title::KillInfo;
using title::Point2;
using title::SpawnedChild;

// Counts children by type among the game's objects, independently of the spawner's own
// child_count, so that the two can be checked against each other.
int LiveChildren() { return LiveOfType(title::kTypeSpawnedChild); }

// Makes spawners at the origin and forces their releases. The first swarm already exists when
// Spawner returns, so a test has to set the initial count and the cap before calling it; the batch
// size matters only from the first Release on.
class ChildSpawnerTest : public ObjectsTwoWorld {
 protected:
  static ChildSpawner* Spawner() {
    auto* s = static_cast<ChildSpawner*>(title::child_spawner_construct({0.0f, 0.0f}));
    Wake(*s);
    return s;
  }
  // One update with the release timer run out.
  static void Release(ChildSpawner& s) {
    // This timer counts up: once it has reached the interval, the next update releases a batch and
    // puts it back to zero.
    s.spawn_timer = title::child_spawner_spawn_interval.value;
    s.update();
  }
};

TEST_F(ChildSpawnerTest, TheFirstSwarmAndTheReleasesRespectTheCap) {
  struct Case {
    const char* what;
    int32_t initial, cap, batch;
    int first_swarm;
    int after_release;
  };
  const Case cases[] = {
      {"defaults: forty at once, none released while full", 40, 40, 1, 40, 40},
      {"a batch of three with two places free releases two", 38, 40, 3, 38, 40},
      {"a cap of zero never makes a child", 40, 0, 5, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    title::child_spawner_initial_children.value = c.initial;
    title::child_spawner_max_children.value = c.cap;
    title::child_spawner_spawn_batch.value = c.batch;
    ChildSpawner* s = Spawner();
    EXPECT_EQ(s->child_count, c.first_swarm);
    EXPECT_EQ(LiveChildren(), c.first_swarm);
    // A release makes the smaller of the batch and the free places. With 38 children, a cap of 40
    // and a batch of 3, that is min(3, 40 - 38) = 2, which fills the swarm to 40; with a cap of 0
    // it is none.
    Release(*s);
    EXPECT_EQ(s->child_count, c.after_release);
    // The timer restarts even when the swarm is full and nothing was released, so a place freed
    // later waits for the next interval.
    EXPECT_EQ(s->spawn_timer, 0.0f);
    // Clears the spawner and its swarm, since the next case counts children over all objects.
    title::objects_delete_all();
  }
}

TEST_F(ChildSpawnerTest, TheFirstSwarmAppearsWithTheSpawnerAndReleasedChildrenAtOnce) {
  title::child_spawner_initial_children.value = 2;
  ChildSpawner* s = Spawner();
  int appearing = 0;
  const title::ObjectList& all = title::object_lists[title::kListAllObjects];
  for (const title::ListNode* n = all.next; n->owner != nullptr; n = n->next) {
    if (n->owner->type_id == title::kTypeSpawnedChild) {
      EXPECT_EQ(n->owner->target, s);
      if ((n->owner->flags & title::kFlagAppearing) != 0) ++appearing;
    }
  }
  // Spawner wakes only the spawner itself, so its first children are still appearing here.
  EXPECT_EQ(appearing, 2);
  Release(*s);
  // New objects join the tail of the list, so the entry before the head is the newest one, here
  // the child just released.
  auto* released = static_cast<title::GameObject*>(all.prev->owner);
  ASSERT_EQ(released->type_id, title::kTypeSpawnedChild);
  EXPECT_EQ(released->flags & title::kFlagAppearing, 0u);
  EXPECT_LE(std::fabs(released->position.x), title::child_spawner_radius);
}

TEST_F(ChildSpawnerTest, AKilledChildFreesItsPlaceForTheNextRelease) {
  ChildSpawner* s = Spawner();
  auto* child = static_cast<SpawnedChild*>(title::object_lists[title::kListAllObjects].prev->owner);
  ASSERT_EQ(child->type_id, title::kTypeSpawnedChild);
  title::PlayerBase* p = MakePlayer({300.0f, 300.0f});
  child->kill(KillInfo{p, p, title::kCauseProjectile});
  EXPECT_EQ(s->child_count, 40);  // counted until it is deleted
  title::objects_delete_deferred();
  // The place is given back by the deletion and not by the kill, so a release between the two
  // would still find the swarm full at 40. Afterwards the count goes from 39 back to 40.
  EXPECT_EQ(s->child_count, 39);
  Release(*s);
  EXPECT_EQ(s->child_count, 40);
}

TEST_F(ChildSpawnerTest, ChildrenOfADeletedSpawnerDieQuietlyInTheirNextUpdate) {
  title::child_spawner_initial_children.value = 3;
  ChildSpawner* s = Spawner();
  std::vector<SpawnedChild*> children;
  const title::ObjectList& all = title::object_lists[title::kListAllObjects];
  for (const title::ListNode* n = all.next; n->owner != nullptr; n = n->next) {
    if (n->owner->type_id == title::kTypeSpawnedChild) {
      children.push_back(static_cast<SpawnedChild*>(n->owner));
    }
  }
  title::PlayerBase* p = MakePlayer({300.0f, 300.0f});
  s->kill(KillInfo{p, p, title::kCauseProjectile});
  // Killed but not yet deleted: the children go on swarming.
  children[0]->update();
  EXPECT_FALSE(children[0]->dead());
  title::objects_delete_deferred();
  // Taken after the spawner's own death has paid out, so that any later change in score or pickups
  // could come only from the children.
  const uint64_t score = title::game_state.sides[0].score;
  const int pickups = LiveOfType(title::kTypePickup);
  recorder.calls.clear();
  for (SpawnedChild* c : children) {
    // The spawner's deletion has cleared the target of its children, and each then dies in its
    // next update without a cue, a score or a pickup.
    EXPECT_EQ(c->target, nullptr);
    c->update();
    EXPECT_TRUE(c->dead());
  }
  EXPECT_TRUE(recorder.Cues().empty());
  EXPECT_EQ(title::game_state.sides[0].score, score);
  EXPECT_EQ(LiveOfType(title::kTypePickup), pickups);
}

TEST_F(ChildSpawnerTest, AChildsRadiusAndSizeFollowThePulse) {
  title::child_spawner_initial_children.value = 1;
  Spawner();
  auto* c = static_cast<SpawnedChild*>(title::object_lists[title::kListAllObjects].prev->owner);
  for (int frame = 0; frame < 3; ++frame) {
    SCOPED_TRACE(frame);
    // Evaluated from the current phase before the update moves it on. The first pass checks the
    // values set at construction, the later ones those left by an update, so radius, size and
    // phase have to change together.
    const float r = title::spawned_child_pulse(c->phase);
    EXPECT_EQ(c->radius, r);
    EXPECT_EQ(c->size.x, r);
    EXPECT_EQ(c->size.y, r);
    EXPECT_GE(r, title::spawned_child_min_radius.value);
    EXPECT_LE(r, title::spawned_child_max_radius.value);
    c->update();
  }
}

TEST_F(ChildSpawnerTest, AChildThatCannotBeHadIsSkippedAndTheRestAreMade) {
  // A skipped child draws nothing: the game's sequence goes on as if it had not been asked for.
  auto next_word_after = [](int32_t initial, uint32_t failures) {
    // Both runs start from the same seed, so their next words can be compared, and the order in
    // which the two calls below are evaluated does not matter.
    title::rng_seed(title::game_rng, 7);
    title::child_spawner_initial_children.value = initial;
    title::world_alloc_inject_failures(2, failures);  // the spawner, one child, then failures
    ChildSpawner* s = Spawner();
    title::world_alloc_inject_failures(0, 0);
    // With five asked for and two failures, the first child is made, the second and third are
    // skipped, and the fourth and fifth are made: 5 - 2 = 3. A failure does not end the loop.
    EXPECT_EQ(s->child_count, 3);
    EXPECT_EQ(LiveChildren(), 3);
    title::objects_delete_all();
    // The next word shows how far construction advanced the generator. It matches the run that
    // asked for three only if the skipped children drew nothing.
    return title::rng_next_u32(title::game_rng);
  };
  EXPECT_EQ(next_word_after(5, 2), next_word_after(3, 0));
}

TEST_F(ChildSpawnerTest, AChildTurnedToAPlayerByACreditedHitStillCountsForItsSpawner) {
  title::child_spawner_initial_children.value = 2;
  ChildSpawner* s = Spawner();
  auto* child = static_cast<SpawnedChild*>(title::object_lists[title::kListAllObjects].prev->owner);
  ASSERT_EQ(child->type_id, title::kTypeSpawnedChild);
  title::PlayerBase* p = MakePlayer({300.0f, 300.0f});
  child->credited_hit(p);
  ASSERT_EQ(child->target, p);
  child->kill(KillInfo{p, p, title::kCauseProjectile});
  title::objects_delete_deferred();
  // The credited hit changed the child's target to the player, yet its deletion still lowers the
  // count from 2 to 1: the count follows the child's spawner pointer and not its target.
  EXPECT_EQ(s->child_count, 1);
  // Its sibling, turned the same way, outlives the spawner: it counts nowhere once it is gone.
  title::GameObject* found = title::object_lists[title::kListAllObjects].prev->owner;
  while (found->type_id != title::kTypeSpawnedChild) found = found->node.prev->owner;
  // The search runs backwards from the tail because the player was made after the children and
  // comes first from that end.
  auto* sibling = static_cast<SpawnedChild*>(found);
  sibling->credited_hit(p);
  title::object_defer_delete(s);
  title::objects_delete_deferred();
  // Deleting the spawner clears the sibling's pointer to it but leaves the target alone, which by
  // now is the player.
  EXPECT_EQ(sibling->spawner, nullptr);
  EXPECT_EQ(sibling->target, p);
  // No expectation follows: the deletion itself is the check, since a child with no spawner has no
  // count to lower.
  title::object_defer_delete(sibling);
  title::objects_delete_deferred();
}

TEST_F(ChildSpawnerTest, ASpawnerKickedToRestStaysFinite) {
  title::child_spawner_initial_children.value = 1;
  // A cap of 0 overrides the initial count of 1, so no child is made.
  title::child_spawner_max_children.value = 0;
  ChildSpawner* s = Spawner();
  // The copy is taken just before the update and predicts the kick it will draw. Starting from the
  // exact negative of that kick makes the sum exactly zero.
  title::MtRandom g = title::game_rng;
  Point2 kick;
  title::rng_point_in_square(kick, g, title::child_spawner_drift_kick);
  s->velocity = {-kick.x, -kick.y};
  s->update();
  EXPECT_EQ(s->velocity.x, 0.0f);
  EXPECT_EQ(s->velocity.y, 0.0f);
  // This update starts from zero velocity, where dividing by the speed would give NaN. The new
  // kick has to set the spawner moving again.
  s->update();
  EXPECT_TRUE(std::isfinite(s->velocity.x) && std::isfinite(s->velocity.y));
  EXPECT_GT(std::hypot(s->velocity.x, s->velocity.y), 0.0f);
}

}  // namespace
}  // namespace prismora::test

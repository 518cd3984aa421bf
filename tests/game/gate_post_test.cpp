// Gate posts: the pair creation (both posts or neither), a shot's flash, a kill that takes both
// posts with their own debris, the orphan's end, the walls; and the crossing pass: who is caught,
// who is credited, the Blasts before the kills and the combo's cues.
#include <gtest/gtest.h>

#include <cmath>

#include "audio/cues/cue_ids.h"
#include "objects/player/blast.h"
#include "objects/enemy_count.h"
#include "objects/enemy_kill.h"
#include "objects/enemies/gate_crossing.h"
#include "tests/game/attractor_fixtures.h"

namespace prismora::test {
namespace {

using title::GatePost;
using title::KillInfo;
using title::ObjectCall;
using title::Point2;

// Builds pairs and players by hand, so each test fixes the exact geometry, then runs either one
// post's own methods or gate_posts_update, the pass that looks for crossings over all pairs.
// Effects are read back from the recorder, the object lists and game_state.
class GatePostTest : public WaveWorld {
 protected:
  // A linked pair from (-50, 0) to (50, 0), past its appear phase unless asked.
  static GatePost* Pair(bool appearing = false, float half = 50.0f) {
    // Allocated directly rather than through gate_post_pair_create, which places the posts at
    // random and plays the spawn cue. The links and the leader mark must therefore be set here,
    // with both partner pointers agreeing.
    GatePost* c = title::world_alloc<GatePost>(Point2{-half, 0.0f});
    GatePost* o = title::world_alloc<GatePost>(Point2{half, 0.0f});
    c->partner = o;
    o->partner = c;
    c->is_leader = 1;
    if (!appearing) {
      c->flags &= ~static_cast<uint32_t>(title::kFlagAppearing);
      o->flags &= ~static_cast<uint32_t>(title::kFlagAppearing);
    }
    return c;
  }
  static title::PlayerBase* PlayerMoving(Point2 from, Point2 to) {
    title::PlayerBase* p = MakePlayer(to);
    // The crossing pass looks at the way from the previous position to the present one, so both
    // ends must be set. Equal points stand for a player at rest.
    p->previous_position = from;
    return p;
  }
};

TEST_F(GatePostTest, PairCreationLinksTwoPostsAcrossTheTetherAndCues) {
  // Copied before the creation and advanced by hand, then compared with the real generator byte
  // for byte. One draw more or less would shift every random number that follows.
  title::MtRandom expected = title::game_rng;
  for (int w = 0; w < 6; ++w) title::rng_next_u32(expected);  // two squares, two spin signs
  GatePost* first = title::gate_post_pair_create({100.0f, -40.0f});
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(std::memcmp(&expected, &title::game_rng, sizeof expected), 0);
  GatePost* second = first->partner;
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->partner, first);
  EXPECT_EQ(first->is_leader, 1);
  EXPECT_EQ(second->is_leader, 0);
  EXPECT_NEAR(std::hypot(second->position.x - first->position.x,
                         second->position.y - first->position.y),
              title::gate_post_tether_length.value, 1e-3f);
  EXPECT_NEAR((first->position.x + second->position.x) * 0.5f, 100.0f, 1.0f);
  EXPECT_EQ(recorder.Cues(), std::vector<int32_t>{title::cue_number(title::kCueSpawnGatePair)});
  EXPECT_EQ(title::active_enemy_count, 2);
  EXPECT_NE(first->flags & title::kFlagAppearing, 0u);
}

TEST_F(GatePostTest, AFailedSecondPostLeavesNeitherAndCountsUnchanged) {
  // Lets one allocation through and fails the next, so the first post already exists when the
  // second cannot be made and has to be taken back.
  title::world_alloc_inject_failures(1, 1);
  EXPECT_EQ(title::gate_post_pair_create({0.0f, 0.0f}), nullptr);
  EXPECT_EQ(LiveMembers(title::kListGatePosts), 0);
  // A head linked to itself means that no node is left in the list, not even one of a dead post.
  EXPECT_EQ(title::object_lists[title::kListGatePosts].next,
            &title::object_lists[title::kListGatePosts]);
  EXPECT_EQ(title::active_enemy_count, 0);
  EXPECT_TRUE(recorder.Cues().empty());
}

TEST_F(GatePostTest, AShotOnlyFlashesThePostWhichFadesBackByTheCube) {
  title::PlayerBase* player = MakePlayer({300.0f, 300.0f});
  GatePost* c = Pair();
  c->hit(KillInfo{player, player, title::kCauseProjectile});
  EXPECT_EQ(c->post_flash, 1.0f);
  EXPECT_FALSE(c->dead());
  EXPECT_TRUE(recorder.calls.empty());
  EXPECT_EQ(title::game_state.sides[0].score, 0u);
  c->update();
  // One update lowers the flash from 1 to 1 - decay, and the colour blends by the cube of that.
  // With a decay of 0.1, for example, the weight would be 0.9 cubed, or 0.729.
  const float k = std::pow(1.0f - title::gate_flash_decay, 3.0f);
  const float base = title::gate_post_colour.value[1];
  EXPECT_NEAR(c->colour.y, base + (title::gate_flash_green - base) * k, 1e-4f);
}

TEST_F(GatePostTest, AnyOtherKillTakesBothPostsEachWithItsOwnDebris) {
  struct Case {
    const char* what;
    int32_t cause;
    bool scores;
  };
  // The bomb strikes the follower and the other causes strike the leader, so the kill is seen to
  // spread in both directions. Of the three causes, the chain alone scores.
  const Case cases[] = {
      {"a bomb", title::kCauseBomb, false},
      {"a shielded player's touch", title::kCauseContact, false},
      {"a chain", title::kCauseChain, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    recorder.calls.clear();
    title::PlayerBase* player = MakePlayer({300.0f, 300.0f});
    GatePost* leader = Pair();
    GatePost* follower = leader->partner;
    (c.cause == title::kCauseBomb ? follower : leader)->hit(KillInfo{player, player, c.cause});
    EXPECT_TRUE(leader->dead());
    EXPECT_TRUE(follower->dead());
    EXPECT_EQ(recorder.Count(ObjectCall::kDebris), 2u);
    EXPECT_EQ(recorder.Cues(), (std::vector<int32_t>{title::cue_number(title::kCueEnemyKill), title::cue_number(title::kCueEnemyKill)}));
    EXPECT_EQ(LiveMembers(title::kListKillMarkers), 0);  // no markers, no effect bursts
    EXPECT_EQ(title::game_state.sides[0].score > 0u, c.scores);
    title::objects_delete_all();
    // The score lives in game_state, not in an object, so deleting the objects leaves it; without
    // the reset a scoring case would spill into the next one.
    title::game_state.sides[0].score = 0;
  }
}

TEST_F(GatePostTest, AnOrphanKillsItselfAtItsNextUpdateAndStillDamps) {
  GatePost* c = Pair();
  GatePost* o = c->partner;
  title::object_defer_delete(o);
  title::objects_delete_deferred();
  // Deleting one post clears the other's link but does not kill it; that waits for the survivor's
  // own update.
  EXPECT_EQ(c->partner, nullptr);
  EXPECT_FALSE(c->dead());
  c->velocity = {10.0f, -20.0f};
  c->update();
  EXPECT_TRUE(c->dead());
  EXPECT_FLOAT_EQ(c->velocity.x, 10.0f * title::gate_post_damping.value);
  EXPECT_FLOAT_EQ(c->velocity.y, -20.0f * title::gate_post_damping.value);
  EXPECT_EQ(title::game_state.sides[0].score, 0u);  // cause 0: no credit
}

TEST_F(GatePostTest, AWallReflectsTheVelocityAndTheDrift) {
  GatePost* c = Pair();
  c->velocity = {30.0f, 5.0f};
  c->drift = {4.0f, 1.0f};
  // The wall's normal is (-1, 0). Reflection takes twice the part along the normal from the
  // vector: 30 - 2 * 30 = -30 for the velocity and 4 - 2 * 4 = -4 for the drift, with y untouched
  // in both.
  c->wall_contact({-1.0f, 0.0f});
  EXPECT_EQ(c->velocity.x, -30.0f);
  EXPECT_EQ(c->velocity.y, 5.0f);
  EXPECT_EQ(c->drift.x, -4.0f);
  EXPECT_EQ(c->drift.y, 1.0f);
}

TEST_F(GatePostTest, OnlyTheLeadersSpinSignTurnsThePair) {
  for (float sign : {1.0f, -1.0f}) {
    GatePost* c = Pair(false, 100.0f);
    GatePost* o = c->partner;
    c->spin_sign = sign;
    // The opposite sign is deliberate: if the follower used its own, it would be pushed the other
    // way and the check on its velocity would fail.
    o->spin_sign = -sign;
    // With no wander, and the tether at rest because the posts stand 2 * 100 = 200 apart, spin is
    // the one thing left to set the y velocity, so its sign can be tested alone.
    title::gate_post_wander_step.value = 0.0f;
    title::gate_post_tether_length.value = 200.0f;  // at rest length: no tether
    c->update();
    o->update();
    // Leader at -x, follower at +x: a positive sign pushes the leader toward -y, the follower +y.
    EXPECT_EQ(c->velocity.y < 0.0f, sign > 0.0f);
    EXPECT_EQ(o->velocity.y > 0.0f, sign > 0.0f);
    title::objects_delete_all();
  }
}

TEST_F(GatePostTest, CrossingTable) {
  // The band reaches this far from the beam on either side. The edge row ends half a unit outside
  // it, while the jumping row starts and ends far outside and is caught by its path alone.
  const float W = title::gate_beam_half_width;
  struct Case {
    const char* what;
    Point2 from;
    Point2 to;
    bool appearing;
    // The ends of the beam are inclusive: x of exactly -50 or 50 is caught, 60 is not. The appear
    // phase does not exempt a pair either.
    bool caught;
  };
  // The beam runs from the leader at (-50, 0) to the follower at (50, 0).
  const Case cases[] = {
      {"standing in the band", {0.0f, 2.0f}, {0.0f, 2.0f}, false, true},
      {"jumping across between frames", {0.0f, 30.0f}, {0.0f, -30.0f}, false, true},
      {"staying clear on one side", {0.0f, 30.0f}, {0.0f, 28.0f}, false, false},
      {"at the band's edge, outside", {0.0f, W + 1.0f}, {0.0f, W + 0.5f}, false, false},
      {"across, but before the leader", {-60.0f, 30.0f}, {-60.0f, -30.0f}, false, false},
      {"across, but beyond the follower", {60.0f, 30.0f}, {60.0f, -30.0f}, false, false},
      {"in the band exactly at the leader", {-50.0f, 2.0f}, {-50.0f, 2.0f}, false, true},
      {"in the band exactly at the follower", {50.0f, 2.0f}, {50.0f, 2.0f}, false, true},
      {"a pair still appearing", {0.0f, 2.0f}, {0.0f, 2.0f}, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GatePost* leader = Pair(c.appearing);
    GatePost* follower = leader->partner;
    title::PlayerBase* p = PlayerMoving(c.from, c.to);
    title::gate_posts_update();
    EXPECT_EQ(leader->dead(), c.caught);
    EXPECT_EQ(follower->dead(), c.caught);
    EXPECT_EQ(LiveMembers(title::kListBlasts), c.caught ? 2 : 0);
    EXPECT_EQ(title::game_state.slots[0].gate_combo_count, c.caught ? 1 : 0);
    (void)p;
    title::objects_delete_all();
    // The combo count sits in the slot and outlasts the objects, so without this the next caught
    // case would read 2 instead of 1.
    title::game_state.slots[0] = title::PlayerSlot{};
  }
}

TEST_F(GatePostTest, PostsNearerThanOneApartAreLeftAlone) {
  // The posts stand 2 * 0.25 = 0.5 apart with the player right between them, so it is their
  // nearness alone that prevents a crossing.
  GatePost* leader = Pair(false, 0.25f);
  MakePlayer({0.0f, 0.0f});
  title::gate_posts_update();
  EXPECT_FALSE(leader->dead());
}

TEST_F(GatePostTest, OfTwoPlayersCrossingInOneFrameOnlyTheFirstIsCredited) {
  GatePost* leader = Pair();
  GatePost* follower = leader->partner;
  title::PlayerBase* first = PlayerMoving({0.0f, 2.0f}, {0.0f, 2.0f});
  title::PlayerBase* second = PlayerMoving({10.0f, 2.0f}, {10.0f, 2.0f});
  // Slot and side must differ from the first player's, and both counts must be raised to 2, so
  // that credit given to the wrong player would show up in an entry of its own.
  second->slot = 1;
  second->side = 1;
  title::game_state.side_count = 2;
  title::game_state.slot_count = 2;
  title::gate_posts_update();
  EXPECT_TRUE(leader->dead() && follower->dead());
  EXPECT_EQ(title::game_state.slots[0].gate_combo_count, 1);
  EXPECT_EQ(title::game_state.slots[1].gate_combo_count, 0);
  EXPECT_GT(title::game_state.sides[0].score, 0u);
  EXPECT_EQ(title::game_state.sides[1].score, 0u);
  const auto* blast = static_cast<title::Blast*>(
      title::object_lists[title::kListBlasts].next->owner);
  // The Blast's target holds the player who is credited with the crossing.
  EXPECT_EQ(blast->target, first);
}

TEST_F(GatePostTest, TheBlastsStepBeforeThePostsAreKilled) {
  // An enemy beside the leader dies in the gate Blast's first step; at that moment the posts are
  // still alive.
  class Witness : public Target {
   public:
    using Target::Target;
    // Looks at the post before passing the kill on, since the order of events can be seen only at
    // this moment; after the pass the post is dead either way. The call to the base keeps kills
    // and last up to date.
    void kill(const KillInfo& info) override {
      post_alive_at_kill = post != nullptr && !post->dead();
      Target::kill(info);
    }
    GatePost* post = nullptr;
    bool post_alive_at_kill = false;
  };
  GatePost* leader = Pair();
  // Five units from the leader, close enough for the Blast's first step to reach it within the
  // same gate_posts_update call.
  auto* w = title::world_alloc<Witness>(Point2{-50.0f, 5.0f}, prismora::test::kTypeOther,
                                        title::kFlagHarmful);
  w->post = leader;
  PlayerMoving({0.0f, 2.0f}, {0.0f, 2.0f});
  title::gate_posts_update();
  EXPECT_EQ(w->kills, 1);
  EXPECT_EQ(w->last.cause, title::kCauseChain);
  EXPECT_TRUE(w->post_alive_at_kill);
  EXPECT_TRUE(leader->dead());
}

TEST_F(GatePostTest, SixCrossingsInTheWindowPlayTheComboCuesAndALapseRestarts) {
  std::vector<int32_t> cues;
  // Every crossing needs a fresh pair, as the last one died in its own. The recorder is cleared
  // just before the pass, so the cues collected are those of the crossing.
  auto cross = [&] {
    Pair();
    title::PlayerBase* p = PlayerMoving({0.0f, 2.0f}, {0.0f, 2.0f});
    recorder.calls.clear();
    title::gate_posts_update();
    for (int32_t cue : recorder.Cues()) cues.push_back(cue);
    // The player has to go before the next round, or it would still be standing on the line where
    // the next pair is built.
    title::object_defer_delete(p);
    title::objects_delete_deferred();
  };
  for (int i = 0; i < 6; ++i) {
    title::game_state.game_clock += 1.0f;
    cross();
  }
  // The clock moves on one second per crossing, which keeps the run inside the window. The cue
  // climbs from 42 to 46 over five crossings and the sixth starts again at 42.
  EXPECT_EQ(cues, (std::vector<int32_t>{42, 43, 44, 45, 46, 42}));
  cues.clear();
  // Half a second beyond the window since the last crossing. The sixth already played 42, so
  // hearing 42 once more means that the run restarted rather than went on.
  title::game_state.game_clock += title::gate_combo_window.value + 0.5f;
  cross();
  EXPECT_EQ(cues, std::vector<int32_t>{42});
}

TEST_F(GatePostTest, TheTransformFacesThePartnerAndFallsBackFlatWithoutOne) {
  GatePost* c = Pair();
  title::Mat4 m{};
  ASSERT_TRUE(c->build_transform(m));
  // The forward row points along the beam (+x), the last row sits at the post.
  EXPECT_GT(m.m[8], 0.9f);
  EXPECT_FLOAT_EQ(m.m[12], -50.0f);
  // Without a partner there is no beam to face, yet the transform is still built: unrotated along
  // x and still placed at the post.
  c->unpair();
  ASSERT_TRUE(c->build_transform(m));
  EXPECT_FLOAT_EQ(m.m[0], 1.0f);
  EXPECT_FLOAT_EQ(m.m[12], -50.0f);
}

TEST_F(GatePostTest, FailedBlastsAreSkippedAndTheCrossingStillCounts) {
  GatePost* leader = Pair();
  GatePost* follower = leader->partner;
  PlayerMoving({0.0f, 2.0f}, {0.0f, 2.0f});
  // Set after the pair and the player exist, since it fails the very next two allocations, which
  // are then the two Blasts.
  title::world_alloc_inject_failures(0, 2);
  title::gate_posts_update();
  EXPECT_EQ(LiveMembers(title::kListBlasts), 0);
  EXPECT_TRUE(leader->dead() && follower->dead());
  // The kills, the combo and its cue do not depend on the Blasts, so running out of room costs the
  // crossing nothing else.
  EXPECT_EQ(title::game_state.slots[0].gate_combo_count, 1);
  EXPECT_EQ(recorder.Cues(), std::vector<int32_t>{title::cue_number(title::kCueGateCombo1)});
}

}  // namespace
}  // namespace prismora::test

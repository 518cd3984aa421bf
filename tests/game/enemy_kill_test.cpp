// The kill handling: what each suppress mask leaves in or out, where the debris starts, and that
// a victim dies once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "objects/enemies/chaser.h"
#include "objects/enemy_kill.h"
#include "objects/kill_marker.h"
#include "objects/pickup.h"
#include "objects/player_base.h"
#include "objects/shape_effects.h"
#include "tests/game/entity_fixtures.h"
#include "tests/game/kill_fixtures.h"

namespace {

using prismora::test::CallRecorder;
using title::Chaser;
using title::KillInfo;
using title::GameObject;
using title::ObjectCall;

// Runs enemy_kill on a victim and compares what came of it with a table or a fixed list. Two hooks
// feed one event list: the burst routine adds "effect", and the object call observer adds debris,
// score and cue entries, so their relative order can be checked. Markers and pickups are counted
// in the object lists instead, and the award is read from side 0's score. The hooks are installed
// after the base set-up and removed before the base tear-down empties the world.
std::vector<std::string>* effect_trace = nullptr;
// The burst routine receives no context pointer, unlike the observer, so it finds the running
// test's event list through the global pointer. Outside a test that pointer is null and nothing is
// recorded.
void RecordBurst(const title::Vec4& position, int32_t count, float speed) {
  (void)position, (void)count, (void)speed;
  if (effect_trace != nullptr) effect_trace->push_back("effect");
}

class EnemyKill : public prismora::test::EntityWorld {
 protected:
  void SetUp() override {
    EntityWorld::SetUp();
    title::game_state.game_mode = title::kGameModeLives;
    // Sides with a life left, so their kills count.
    for (auto& s : title::game_state.sides) {
      s = {}, s.multiplier = 1, s.next_milestone = 10, s.lives = 1;
    }
    title::SideRecord& side = title::game_state.sides[0];
    // Far above the 50 points a kill brings here, so no score threshold is reached and no extra
    // events follow from one.
    side.next_life_score = side.next_bomb_score = 1000000;
    previous_burst_ = title::shape_effects_set_burst_routine(&RecordBurst);
    effect_trace = &events_;
    title::object_calls_set_observer(&Record, this);
  }
  void TearDown() override {
    // Both hooks lead into this fixture's members, so they are taken out while it still exists and
    // before deleting objects could add events.
    title::object_calls_set_observer(nullptr, nullptr);
    title::shape_effects_set_burst_routine(previous_burst_);
    effect_trace = nullptr;
    EntityWorld::TearDown();
  }
  static void Record(const ObjectCall& call, void* context) {
    auto* self = static_cast<EnemyKill*>(context);
    switch (call.kind) {
      case ObjectCall::kDebris:
        self->events_.push_back("debris");
        self->debris_.push_back(call);
        break;
      case ObjectCall::kTextA:
        self->events_.push_back("score");
        break;
      case ObjectCall::kCue:
        self->events_.push_back("cue " + std::to_string(call.id));
        break;
      default:
        break;
    }
  }
  static size_t ListSize(int32_t list) {
    size_t n = 0;
    // The walk ends at the first node without an owner, so an empty list gives 0.
    for (title::ListNode* k = title::object_lists[list].next; k->owner != nullptr; k = k->next) ++n;
    return n;
  }

  std::vector<std::string> events_;
  std::vector<ObjectCall> debris_;
  title::BurstRoutine previous_burst_ = nullptr;
};

TEST_F(EnemyKill, SuppressMaskTable) {
  struct Case {
    uint32_t mask;
    bool effect, debris, marker, award, drops, cue, deferred;
    bool own_colour;
  };
  // The masks add up single bits: 1 leaves out effect, debris and marker, 2 the award and the
  // drops, 4 the cue, 8 the deletion, and 16 gives the debris the victim's own colour. So 30 is 2
  // + 4 + 8 + 16: effect, debris in the victim's colour and marker remain, and the victim lives
  // on.
  const Case cases[] = {
      {0, true, true, true, true, true, true, true, false},
      {1, false, false, false, true, true, true, true, false},
      {5, false, false, false, true, true, false, true, false},
      {6, true, true, true, false, false, false, true, false},
      {16, true, true, true, true, true, true, true, true},
      {18, true, true, true, false, false, true, true, true},
      {30, true, true, true, false, false, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("mask " + std::to_string(c.mask));
    // Clearing at the start of a round removes the previous round's markers and pickups, which
    // would otherwise be counted again, and the victim that mask 30 leaves alive.
    title::objects_delete_all();
    events_.clear();
    debris_.clear();
    title::game_state.sides[0].score = 0;
    title::PlayerBase* player = MakePlayer({0.0f, 100.0f});
    auto* victim = title::world_alloc<Chaser>(title::Point2{0.0f, 0.0f});
    // Green is 0.5 here and 1 in white, so comparing that one component is enough to tell the two
    // debris colours apart.
    victim->colour = {0.25f, 0.5f, 0.75f, 1.0f};
    const KillInfo info{player, player, title::kCauseProjectile};

    title::enemy_kill(victim, info, c.mask);
    auto count = [&](const char* e) { return std::count(events_.begin(), events_.end(), e); };
    EXPECT_EQ(count("effect"), c.effect ? 1 : 0);
    EXPECT_EQ(count("debris"), c.debris ? 1 : 0);
    EXPECT_EQ(ListSize(title::kListKillMarkers), c.marker ? 1u : 0u);
    EXPECT_EQ(title::game_state.sides[0].score, c.award ? 50u : 0u);
    EXPECT_EQ(ListSize(title::kListPickups) > 0, c.drops);
    EXPECT_EQ(count("cue 2"), c.cue ? 1 : 0);
    EXPECT_EQ(victim->dead(), c.deferred);
    if (c.debris) {
      const title::Vec4 expected =
          c.own_colour ? victim->colour : title::Vec4{1.0f, 1.0f, 1.0f, 1.0f};
      EXPECT_EQ(debris_[0].colour.y, expected.y);
    }
    if (c.mask == 0) {
      const std::vector<std::string> order = {"effect", "debris", "score", "cue 2"};
      EXPECT_EQ(events_, order);
    }

    // A second kill of a dead victim changes nothing.
    if (c.deferred) {
      const size_t before = events_.size();
      const uint64_t score = title::game_state.sides[0].score;
      // Mask 0 suppresses nothing, so only the victim's being dead can hold back the parts that
      // the first mask left out.
      title::enemy_kill(victim, info, 0);
      EXPECT_EQ(events_.size(), before);
      EXPECT_EQ(title::game_state.sides[0].score, score);
      EXPECT_EQ(ListSize(title::kListKillMarkers), c.marker ? 1u : 0u);
    }
  }
}

TEST_F(EnemyKill, DebrisStartsAtTheRimFacingTheKiller) {
  auto* victim = title::world_alloc<Chaser>(title::Point2{100.0f, 0.0f});
  struct Case {
    const char* what;
    title::Point2 source;
    title::Point2 origin;
  };
  // The distance from the victim's centre to the debris origin, along the direction to the killer.
  // A killer at (200, 0) and a victim at (100, 0) give direction (1, 0) and so x = 100 + rim. At
  // half a unit's distance the origin is the killer's own position, x = 100.5.
  const float rim = title::chaser_radius * title::kill_debris_rim_factor;
  const Case cases[] = {
      {"killer to the right: the right rim", {200.0f, 0.0f}, {100.0f + rim, 0.0f}},
      {"killer above: the upper rim", {100.0f, 50.0f}, {100.0f, rim}},
      {"killer on the victim: its position", {100.5f, 0.0f}, {100.5f, 0.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    debris_.clear();
    GameObject* source = prismora::test::MakeTraced(0);
    source->position = c.source;
    source->velocity = {3.0f, 4.0f};
    // Without deletion the same victim can be killed in every case; a dead one would ignore the
    // second kill and leave no debris to examine.
    title::enemy_kill(victim, {source, source, title::kCauseChain}, title::kKillNoDeletion);
    ASSERT_EQ(debris_.size(), 1u);
    EXPECT_FLOAT_EQ(debris_[0].at.x, c.origin.x);
    EXPECT_FLOAT_EQ(debris_[0].at.y, c.origin.y);
    EXPECT_EQ(debris_[0].velocity.y, 4.0f);  // carried along by the killer
  }
}

TEST_F(EnemyKill, AnUnresolvedShapeSkipsEffectAndDebrisButNothingElse) {
  title::PlayerBase* player = MakePlayer({0.0f, 100.0f});
  // A plain Entity with the chaser's type number but a shape name that does not resolve. Score,
  // cue and marker still appear, so they do not depend on the shape.
  auto* victim = title::world_alloc<title::Entity>(title::Point2{0.0f, 0.0f}, title::kTypeChaser,
                                                   "NoSuchShape");
  title::enemy_kill(victim, {player, player, title::kCauseProjectile}, 0);
  const std::vector<std::string> order = {"score", "cue 2"};
  EXPECT_EQ(events_, order);
  EXPECT_EQ(ListSize(title::kListKillMarkers), 1u);
  EXPECT_TRUE(victim->dead());
}

TEST_F(EnemyKill, AFailedMarkerAllocationSkipsOnlyTheMarker) {
  title::PlayerBase* player = MakePlayer({0.0f, 100.0f});
  auto* victim = title::world_alloc<Chaser>(title::Point2{0.0f, 0.0f});
  // Set only after the player and the victim exist, or one of them would take the failure. Just
  // one allocation fails, so the pickups made later in the same kill succeed.
  title::world_alloc_inject_failures(0, 1);  // the marker is the kill's first allocation
  title::enemy_kill(victim, {player, player, title::kCauseProjectile}, 0);
  title::world_alloc_inject_failures(0, 0);
  EXPECT_EQ(ListSize(title::kListKillMarkers), 0u);
  EXPECT_GT(ListSize(title::kListPickups), 0u);
  EXPECT_TRUE(victim->dead());
}

}  // namespace

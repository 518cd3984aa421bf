// One step of an object: appear phase, behaviour, movement, wall test and player contact, in that
// order, with the freeze switch and the wall-test flags.
#include <gtest/gtest.h>

#include <string>

#include "objects/object_update.h"
#include "tests/game/entity_fixtures.h"
#include "world/arena.h"

namespace {

using namespace title;
using prismora::test::EntityWorld;
using prismora::test::FixturePlayer;

// An enemy that records its operations in order: u update, a after_move, w wall_contact.
class Stepper : public Entity {
 public:
  // The extra flags are or-ed in so that those set by the Entity constructor survive. The radius
  // of 5 and the player's 10 give the contact distance of 15 used below.
  Stepper(Point2 at, uint32_t extra_flags)
      : Entity(at, title::object_type_from_number(40), "FixtureFlat") {
    flags |= extra_flags;
    radius = 5.0f;
  }
  void update() override { calls += 'u'; }
  void after_move() override {
    calls += 'a';
    Entity::after_move();
  }
  // Neither moves the object nor calls the base, so the pull back inside the arena that
  // WallTestMatrix expects must come from elsewhere in the step.
  void wall_contact(const Point2& n) override {
    calls += 'w';
    normal = n;
  }
  std::string calls;
  Point2 normal{0.0f, 0.0f};
};

class ObjectUpdate : public EntityWorld {};

TEST_F(ObjectUpdate, StepTable) {
  struct Case {
    const char* what;
    uint32_t flags;
    float appear_progress;
    bool frozen;
    Point2 at;
    Point2 velocity;
    const char* calls;
    Point2 moved_to;  // expected position after the step (inside the arena)
    int touches;      // harmful_touch calls on the player at (0, 0)
  };
  // At this step length a velocity of 60 moves an object by one unit. x_far keeps the movement
  // cases well out of the player's reach.
  const float dt = 1.0f / 60.0f;
  const float x_far = 200.0f;
  const Case cases[] = {
      {"plain enemy: update, move, after-move", 0, 0.0f, false, {x_far, 0}, {60, 0}, "ua",
       {x_far + 60 * dt, 0}, 0},
      {"still appearing: neither updated nor moved", kFlagAppearing, 0.0f, false, {x_far, 0},
       {60, 0}, "", {x_far, 0}, 0},
      {"finishing the appear phase: updated and moved, but no contact",
       kFlagAppearing | kFlagHarmful, 1.0f - dt / 2, false, {3, 0}, {60, 0}, "ua",
       {3 + 60 * dt, 0}, 0},
      {"frozen enemy: updated and after-moved, not moved", 0, 0.0f, true, {x_far, 0}, {60, 0},
       "ua", {x_far, 0}, 0},
      {"frozen but always moving: moved", kFlagAlwaysMoves, 0.0f, true, {x_far, 0}, {60, 0}, "ua",
       {x_far + 60 * dt, 0}, 0},
      {"harmful, touching: contact", kFlagHarmful, 0.0f, false, {15, 0}, {0, 0}, "ua", {15, 0},
       1},
      {"harmful without contact flag: no contact", kFlagHarmful | kFlagNoPlayerContact, 0.0f,
       false, {3, 0}, {0, 0}, "ua", {3, 0}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    enemies_frozen.value = c.frozen ? 1 : 0;
    FixturePlayer* player = MakePlayer({0, 0});
    auto* s = world_alloc<Stepper>(c.at, c.flags);
    s->velocity = c.velocity;
    s->appear_progress = c.appear_progress;
    s->calls.clear();
    object_update(*s);
    EXPECT_EQ(s->calls, c.calls);
    EXPECT_FLOAT_EQ(s->position.x, c.moved_to.x);
    EXPECT_FLOAT_EQ(s->position.y, c.moved_to.y);
    EXPECT_EQ(static_cast<int>(player->touched_by.size()), c.touches);
    // Otherwise this case's player and Stepper would still be there to meet those of the next.
    // Both pointers are dangling from here on.
    objects_delete_all();
  }
}

// A step of 1/60 would take 0.999 to about 1.016, so the exact comparison shows that progress is
// capped at 1 and that the flag goes in the same step.
TEST_F(ObjectUpdate, AppearPhaseEndsAtExactlyOne) {
  auto* s = world_alloc<Stepper>(Point2{100, 0}, kFlagAppearing);
  s->appear_progress = 0.999f;
  object_update(*s);
  EXPECT_EQ(s->appear_progress, 1.0f);
  EXPECT_EQ(s->flags & kFlagAppearing, 0u);
}

// kFlagNoWallTest takes an object out of the wall test unless kFlagAlwaysMoves is set too, which
// overrides it.
TEST_F(ObjectUpdate, WallTestMatrix) {
  struct Case {
    const char* what;
    uint32_t flags;
    bool tested;
  };
  const Case cases[] = {
      {"neither bit: tested", 0, true},
      {"always moves: tested", kFlagAlwaysMoves, true},
      {"no wall test: untested", kFlagNoWallTest, false},
      {"both bits: tested", kFlagNoWallTest | kFlagAlwaysMoves, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Point2 outside{arena_extent_x + 50.0f, 0.0f};
    auto* s = world_alloc<Stepper>(outside, c.flags);
    object_update(*s);
    EXPECT_EQ(s->calls.find('w') != std::string::npos, c.tested);
    if (c.tested) {
      EXPECT_EQ(s->normal.x, -1.0f);
      EXPECT_LE(s->position.x, arena_extent_x - s->radius);
    }
    objects_delete_all();
  }
}

TEST_F(ObjectUpdate, ConfinedPlayerBouncesOnItsRectangleNotTheArena) {
  FixturePlayer* p = MakePlayer({50, 0});
  // The confinement is kept in the slot record, not in the player, so slot number and record are
  // linked here. At 50 the player is 10 beyond the rectangle's edge and must come back to 40 less
  // its radius.
  p->slot = 2;
  game_state.slots[2].player = p;
  game_state.slots[2].confined = 1;
  const float rect[4] = {-40, -40, 40, 40};
  for (int i = 0; i < 4; ++i) game_state.slots[2].confine_rect[i] = rect[i];
  object_update(*p);
  EXPECT_FLOAT_EQ(p->position.x, 40.0f - p->radius);

  // The rectangle stays stored but stops applying once confined is 0, and x = 50 is well inside
  // the arena.
  game_state.slots[2].confined = 0;
  p->position = {50, 0};
  object_update(*p);
  EXPECT_FLOAT_EQ(p->position.x, 50.0f);
}

TEST_F(ObjectUpdate, ContactAtExactlyTheSumOfRadiiTouchesEveryLivePlayerInListOrder) {
  FixturePlayer* first = MakePlayer({0, 0});
  FixturePlayer* dead = MakePlayer({0, 0});
  FixturePlayer* second = MakePlayer({30, 0});
  // Queued but not yet freed, so it can still be read below. It stands exactly where the first
  // player does, so being dead is what spares it.
  object_defer_delete(dead);
  // 15 from each player, radii 5 + 10.
  auto* s = world_alloc<Stepper>(Point2{15, 0}, kFlagHarmful);
  object_update(*s);
  ASSERT_EQ(first->touched_by.size(), 1u);
  EXPECT_EQ(first->touched_by[0], s);
  EXPECT_TRUE(dead->touched_by.empty());
  EXPECT_EQ(second->touched_by.size(), 1u);

  // Just over the contact distance of 15. touched_by accumulates, so a size still at 1 means that
  // this second step added nothing.
  s->position = {15.01f, 0};
  object_update(*s);
  EXPECT_EQ(first->touched_by.size(), 1u);
}

}  // namespace

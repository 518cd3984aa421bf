// The Attractor's pull and push: who is swallowed, pulled, bent or pushed, the square walk's wrap,
// the exemptions, and the mended divisions (a member on the centre, a shot at rest) staying finite.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "objects/player/bullet.h"
#include "objects/enemies/tail_segment.h"
#include "objects/type_ids.h"
#include "objects/enemies/attractor_field.h"
#include "tests/game/attractor_fixtures.h"

namespace prismora::test {
namespace {

using title::Attractor;
using title::Point2;

// Places an Attractor and a few hand-made members at known offsets, calls attractor_pull or
// attractor_repel once on it, and reads what that single call did to velocities, kill counts and
// mass. Neither call goes through update(), so nothing else moves the members between placement
// and check. The tests that pull set active to 1 first. The tests share the global object lists,
// the generator and the tunables, which is why table tests either delete their objects or mark
// them dead between cases.
class AttractorFieldTest : public WaveWorld {};

// The rows sit on both sides of two boundaries: about 1 from the centre, where swallowing gives
// way to pulling, and R, which is still inside. The push has only the outer one, so a row can be
// untouched by the pull and still be pushed.
TEST_F(AttractorFieldTest, PullAndPushTable) {
  const float R = title::attractor_range;
  enum Kind { kPlain, kHarmful, kHarmfulProtected, kOtherAttractor, kPlayer };
  struct Case {
    const char* what;
    Kind kind;
    float x;  // the member's offset along x from the Attractor at the origin
    bool swallowed;
    bool pulled;
    bool pushed;
  };
  const Case cases[] = {
      {"harmful at 0.5: swallowed", kHarmful, 0.5f, true, false, true},
      {"plain at 0.5: untouched by the pull", kPlain, 0.5f, false, false, true},
      {"plain at 1.5: pulled", kPlain, 1.5f, false, true, true},
      {"harmful but protected at 0.5: not swallowed, too near to pull", kHarmfulProtected, 0.5f,
       false, false, true},
      {"harmful on the centre: swallowed", kHarmful, 0.0f, true, false, true},
      {"another Attractor inside the radius: pulled, never swallowed", kOtherAttractor, 5.0f,
       false, true, true},
      {"a player inside the radius: pulled", kPlayer, 5.0f, false, true, true},
      {"plain at exactly R: pulled and pushed", kPlain, R, false, true, true},
      {"plain at R + 0.01: neither", kPlain, R + 0.01f, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The pull and the push run on separate, freshly built pairs, because a pull may already have
    // changed the member's velocity or killed it.
    for (bool push : {false, true}) {
      Attractor* a = Awake({0.0f, 0.0f});
      a->active = 1;
      title::GameObject* member = nullptr;
      // Stays null for Attractors and players, which have no kill counter. The rows marked
      // swallowed are both kHarmful, so the later reads through it in that branch have a Target to
      // look at.
      Target* target = nullptr;
      switch (c.kind) {
        case kPlain:
          member = target = MakeTarget({c.x, 0.0f});
          break;
        case kHarmful:
          member = target = MakeTarget({c.x, 0.0f}, kTypeOther, title::kFlagHarmful);
          break;
        case kHarmfulProtected:
          member = target =
              MakeTarget({c.x, 0.0f}, kTypeOther, title::kFlagHarmful | title::kFlagNeverSwallowed);
          break;
        case kOtherAttractor:
          member = Awake({c.x, 0.0f});
          break;
        case kPlayer:
          member = MakePlayer({c.x, 0.0f});
          break;
      }
      if (push) {
        title::attractor_repel(*a);
        EXPECT_EQ(member->velocity.x != 0.0f, c.pushed);
        // A member at offset 0 has no direction of its own. It must still satisfy the non-zero
        // check above, so a zero push there fails the test.
        EXPECT_GE(member->velocity.x, 0.0f);  // away from the centre, +x on it
        EXPECT_TRUE(std::isfinite(member->velocity.x) && std::isfinite(member->velocity.y));
      } else {
        title::attractor_pull(*a);
        if (target != nullptr) {
          EXPECT_EQ(target->kills, c.swallowed ? 1 : 0);
        }
        if (c.swallowed) {
          // A swallow is an ordinary kill whose record names the Attractor as both source and
          // attacker, with contact as the cause.
          EXPECT_EQ(target->last.cause, title::kCauseContact);
          EXPECT_EQ(target->last.source, a);
          EXPECT_EQ(target->last.attacker, a);
          // The fixture's start mass is 6, and one swallowed member adds one: 6 + 1 = 7.
          EXPECT_EQ(a->mass, 7);
          EXPECT_EQ(a->swallowed, 1);
          EXPECT_EQ(a->flashed, 1);
        } else {
          EXPECT_EQ(a->mass, 6);
          EXPECT_FALSE(member->dead());
        }
        // Either component counts as movement, since the heavy pull also has a sideways part. A
        // swallowed member must show none: it is killed without being pulled as well.
        const bool moved = member->velocity.x != 0.0f || member->velocity.y != 0.0f;
        EXPECT_EQ(moved, c.pulled);
        if (c.pulled) {
          EXPECT_LT(member->velocity.x, 0.0f);  // toward the Attractor
        }
        if (c.kind == kPlayer) {
          EXPECT_EQ(member->velocity.y, 0.0f);  // straight in, no swirl
        }
        if (c.kind == kOtherAttractor) {
          // The heavy rule: half the capped reach pull, with a swirl.
          const float w = std::min(title::attractor_pull_reach / c.x, title::attractor_pull_cap);
          // The swirl turns the impulse away from the x axis, so the length of the velocity is
          // compared rather than its x. The member sits at offset 5, which makes w the smaller of
          // attractor_pull_reach / 5 and the cap.
          EXPECT_NEAR(std::hypot(member->velocity.x, member->velocity.y),
                      w * title::attractor_heavy_pull_scale * title::attractor_impulse_scale,
                      1e-4f);
          EXPECT_NE(member->velocity.y, 0.0f);
        }
      }
      // Objects left behind would be reached by the next pull or push at the same origin and spoil
      // its mass and velocity checks.
      title::objects_delete_all();
    }
  }
}

// A span whose first column is greater than its last has to be walked across the seam: 31, then 0,
// then 1. A plain loop from first to last would visit nothing.
TEST_F(AttractorFieldTest, TheSquareWalkWrapsItsColumns) {
  // x = 10, R = 40: -30 truncates to -30, >> 5 is -1, & 31 is 31; 50 >> 5 is 1.
  const title::CellSpan span = title::attractor_cell_span(10.0f, 40.0f);
  EXPECT_EQ(span.first, 31);
  EXPECT_EQ(span.last, 1);
  // A member in column 0 (x = 5) and one in column 31 (x = -20) are both reached.
  Attractor* a = Awake({10.0f, 0.0f});
  a->active = 1;
  // By the same arithmetic -20 >> 5 is -1, which masks to column 31, and 45 >> 5 is column 1. The
  // two targets therefore stand at the two ends of the span, 30 to the left and 35 to the right of
  // the Attractor.
  Target* left = MakeTarget({-20.0f, 0.0f});
  Target* right = MakeTarget({45.0f, 0.0f});
  title::attractor_pull(*a);
  EXPECT_GT(left->velocity.x, 0.0f);
  EXPECT_LT(right->velocity.x, 0.0f);
}

// All targets stand at the same offset of 30, so only the type and the flags can decide the
// outcome. The shot is the row that shows the offset itself is within reach.
TEST_F(AttractorFieldTest, ThePushPassesOverExemptObjectsAndTailSegments) {
  struct Case {
    const char* what;
    title::ObjectType type_id;
    uint32_t flags;
    bool pushed;
  };
  const Case cases[] = {
      {"push-exempt (ghosts)", kTypeOther, title::kFlagPushExempt, false},
      {"field-exempt (pickups)", kTypeOther, title::kFlagFieldExempt, false},
      {"a tail segment", title::kTypeTailSegment, 0, false},
      {"a dead object", kTypeOther, title::kFlagDead, false},
      {"a shot", title::kTypeBullet, 0, true},
  };
  Attractor* a = Awake({0.0f, 0.0f});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Target* t = MakeTarget({30.0f, 0.0f}, c.type_id, c.flags);
    title::attractor_repel(*a);
    EXPECT_EQ(t->velocity.x > 0.0f, c.pushed);
    // The Attractor is kept for all rows, so the used target is retired by flag instead of being
    // deleted. The push passes over dead objects, as the row before last checks.
    t->flags |= title::kFlagDead;
  }
  // Five pushes have run by now and the value is still 1: it is a flag that a push happened, not a
  // count.
  EXPECT_EQ(a->repelled, 1);
}

// With the shot straight above the centre, the line to the Attractor runs along y and its
// perpendicular along x. A correct bend therefore shows up in x alone, and its sign tells which of
// the two perpendiculars was taken.
TEST_F(AttractorFieldTest, ShotsAreBentSidewaysWithTheirMotionAndNeverSwallowed) {
  struct Case {
    const char* what;
    Point2 at;
    Point2 velocity;
    float bend_x_sign;  // 0: not bent
  };
  // Above the centre the perpendicular is -x; it is flipped to bend with the shot's motion, and a
  // shot at rest has no motion to flip it by.
  const Case cases[] = {
      {"passing above, moving +x", {0.0f, 50.0f}, {600.0f, 0.0f}, 1.0f},
      {"passing above, moving -x", {0.0f, 50.0f}, {-600.0f, 0.0f}, -1.0f},
      {"at rest", {0.0f, 50.0f}, {0.0f, 0.0f}, -1.0f},
      {"on the centre", {0.0f, 0.0f}, {600.0f, 0.0f}, 0.0f},
      {"beyond reach", {0.0f, title::attractor_range + 1.0f}, {600.0f, 0.0f}, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Attractor* a = Awake({0.0f, 0.0f});
    a->active = 1;
    title::Bullet* b = title::bullet_spawn(c.at, {0.0f, 0.0f}, title::kBulletEnemy, 0, 0.0f, 0.0f);
    ASSERT_NE(b, nullptr);
    // Overwrites whatever velocity the spawn gave the shot, so the row's value is the exact
    // baseline for the differences below.
    b->velocity = c.velocity;
    title::attractor_pull(*a);
    const float dvx = b->velocity.x - c.velocity.x;
    const float dvy = b->velocity.y - c.velocity.y;
    // The rows at rest and on the centre are the ones where normalising a zero-length vector would
    // give NaN.
    EXPECT_TRUE(std::isfinite(dvx) && std::isfinite(dvy));
    EXPECT_EQ(dvy, 0.0f);  // sideways to the line toward the Attractor, never along it
    if (c.bend_x_sign == 0.0f) {
      EXPECT_EQ(dvx, 0.0f);
    } else {
      EXPECT_GT(dvx * c.bend_x_sign, 0.0f);
    }
    EXPECT_FALSE(b->dead());
    title::objects_delete_all();
  }
}

TEST_F(AttractorFieldTest, AMemberOnTheCentreIsPushedAlongXWithoutARandomDraw) {
  Attractor* a = Awake({0.0f, 0.0f});
  Target* t = MakeTarget({0.0f, 0.0f});
  const title::MtRandom before = title::game_rng;
  title::attractor_repel(*a);
  // Comparing the generator's whole state catches even one drawn word, which would shift all later
  // random results.
  EXPECT_EQ(std::memcmp(&before, &title::game_rng, sizeof before), 0);
  // Exactly the impulse scale means a weight of 1 along the fallback direction (1, 0).
  EXPECT_EQ(t->velocity.x, title::attractor_impulse_scale);
  EXPECT_EQ(t->velocity.y, 0.0f);
}

TEST_F(AttractorFieldTest, AStartMassOfZeroStillPullsNothingNearerThanOne) {
  // Must be set before Awake, because the constructor takes its mass from this tunable. SetUp puts
  // it back to 6 for the next test.
  title::attractor_start_mass.value = 0;
  Attractor* a = Awake({0.0f, 0.0f});
  a->active = 1;
  // Distances 0.25 and 0 are both under 1, so neither may be pulled even with no mass. The second
  // would also divide by zero if the distance were not checked.
  Target* near = MakeTarget({0.25f, 0.0f});
  Target* on = MakeTarget({0.0f, 0.0f});
  title::attractor_pull(*a);
  EXPECT_EQ(near->velocity.x, 0.0f);
  EXPECT_EQ(on->velocity.x, 0.0f);
  EXPECT_TRUE(std::isfinite(on->velocity.y));
}

TEST_F(AttractorFieldTest, AboveTheLimitHarmfulMembersInsideAreLeftAlone) {
  Attractor* a = Awake({0.0f, 0.0f});
  a->active = 1;
  // One over the fixture's limit of 12. The prey at 5 is harmful and unprotected, so it is the
  // mass that keeps it from being swallowed, and it is not pulled instead.
  a->mass = 13;
  Target* prey = MakeTarget({5.0f, 0.0f}, kTypeOther, title::kFlagHarmful);
  title::attractor_pull(*a);
  EXPECT_EQ(prey->kills, 0);
  EXPECT_EQ(prey->velocity.x, 0.0f);
  EXPECT_EQ(a->mass, 13);
}

}  // namespace
}  // namespace prismora::test

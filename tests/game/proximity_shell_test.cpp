// The ProximityShell: closed exactly while the nearest live player is strictly within the close
// distance (kept with no player), its radius and outline by state, hits absorbed while closed,
// blasts killing it either way.
#include <gtest/gtest.h>

#include "objects/player/blast.h"
#include "objects/enemies/proximity_shell.h"
#include "tests/game/attractor_fixtures.h"

namespace prismora::test {
namespace {

using title::Point2;
using title::ProximityShell;

// Updates or hits a shell with a player at a chosen distance and checks its closed state, its
// radius and outline, and whether it dies. An update looks for the nearest player who is alive and
// not frozen, sets the closed state from the distance and makes radius and outline follow it; hit
// then depends on that state, while kill does not. The hit test writes the state by hand and runs
// no update, which would set it again from the player's distance.
class ProximityShellTest : public WaveWorld {
 protected:
  void SetUp() override {
    WaveWorld::SetUp();
    title::proximity_shell_close_distance.value = 100.0f;
  }
  // Clears the appearing flag that construction sets, so the shell behaves as fully present from
  // its first update.
  static ProximityShell* Ready(Point2 at) {
    auto* s = static_cast<ProximityShell*>(title::proximity_shell_construct(at));
    s->flags &= ~static_cast<uint32_t>(title::kFlagAppearing);
    return s;
  }
};

TEST_F(ProximityShellTest, TheNearestLivePlayerOpensOrClosesIt) {
  struct Case {
    const char* what;
    float distance;
    bool frozen;  // a frozen player is passed over
    uint8_t closed;
  };
  // The limit is 100: 99 closes the shell and 100 does not. The frozen player at 50 would close it
  // if counted; being passed over, he leaves the new shell in its open state.
  const Case cases[] = {
      {"far: open", 150.0f, false, 0},
      {"exactly at the distance: open (strict)", 100.0f, false, 0},
      {"inside: closed", 99.0f, false, 1},
      {"inside but frozen: the state is kept (open)", 50.0f, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FixturePlayer* p = MakePlayer({c.distance, 0.0f});
    p->freeze_time = c.frozen ? 1.0f : 0.0f;
    ProximityShell* s = Ready({0.0f, 0.0f});
    s->update();
    EXPECT_EQ(s->closed, c.closed);
    EXPECT_EQ(s->radius, c.closed ? title::proximity_shell_radius_closed
                                  : title::proximity_shell_radius_open);
    // The closed outline is longer because the ring points follow the body points in one array, so
    // the count alone decides whether the ring is included.
    EXPECT_EQ(s->outline_count, c.closed ? title::kProximityShellOutlinePoints
                                         : title::kProximityShellBodyPoints);
    title::objects_delete_all();
  }
}

// The shell is closed first, because a new shell is open and an open result would not tell a kept
// state from a reset one.
TEST_F(ProximityShellTest, WithEveryPlayerGoneItStaysInItsLastState) {
  FixturePlayer* p = MakePlayer({20.0f, 0.0f});
  ProximityShell* s = Ready({0.0f, 0.0f});
  s->update();
  ASSERT_EQ(s->closed, 1);
  p->destroy(true);
  s->update();
  EXPECT_EQ(s->closed, 1);
  EXPECT_EQ(s->radius, title::proximity_shell_radius_closed);
}

TEST_F(ProximityShellTest, ClosedItAbsorbsEveryHitOpenAnyHitKillsAndBlastsKillItEitherWay) {
  title::PlayerBase* player = MakePlayer({300.0f, 0.0f});
  struct Case {
    const char* what;
    uint8_t closed;
    int32_t cause;
    bool direct_kill;  // a blast or sweep calls kill, not hit
    bool dies;
  };
  const Case cases[] = {
      {"closed, shot: absorbed", 1, title::kCauseProjectile, false, false},
      {"closed, touched: absorbed", 1, title::kCauseContact, false, false},
      {"closed, bomb blast: killed", 1, title::kCauseBomb, true, true},
      {"open, shot: killed", 0, title::kCauseProjectile, false, true},
      {"open, any cause: killed", 0, title::kCauseSwept, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProximityShell* s = Ready({0.0f, 0.0f});
    // Set directly, since the player stands at 300 and an update would open the shell.
    s->closed = c.closed;
    const title::KillInfo info{player, player, c.cause};
    if (c.direct_kill) {
      s->kill(info);
    } else {
      s->hit(info);
    }
    EXPECT_EQ(s->dead(), c.dies);
  }
  // Three of the five rows kill their shell, but the total is 50: the bomb and the swept cause add
  // nothing to the score.
  EXPECT_EQ(title::game_state.sides[0].score, 50u) << "the open shot scores its base once";
}

TEST_F(ProximityShellTest, TheRingIsBuiltOnceAfterTheBody) {
  // Read before the shell is made, to show that building the ring leaves the body points in front
  // of it untouched.
  const title::Point2 body0 = title::proximity_shell_outline[0];
  Ready({0.0f, 0.0f});
  EXPECT_EQ(title::proximity_shell_ring_built, 1);
  EXPECT_EQ(title::proximity_shell_outline[0].x, body0.x) << "the body is data, never built";
  const title::Point2 r0 = title::proximity_shell_outline[title::kProximityShellBodyPoints];
  EXPECT_FLOAT_EQ(r0.x, title::proximity_shell_ring_radius);
  EXPECT_FLOAT_EQ(r0.y, 0.0f);
  // The last point comes back to the start of the circle, but only to within rounding, hence the
  // tolerance.
  EXPECT_NEAR(title::proximity_shell_outline[title::kProximityShellOutlinePoints - 1].x,
              title::proximity_shell_ring_radius, 1e-4f)
      << "the ring closes";
}

}  // namespace
}  // namespace prismora::test

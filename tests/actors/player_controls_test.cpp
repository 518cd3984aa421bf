// Steering, aiming, turning and the exhaust of the Player, driven through fixture pads.
#include <cmath>
#include <limits>

#include "objects/player/player.h"
#include "objects/player/player_controls.h"
#include "foundation/mat4.h"
#include "tests/actors/actor_fixtures.h"

namespace prismora::test {
namespace {

using title::Player;

// Every test here drives ships from one helper and plays its stick input through fixture pads, so
// a ship's update can be checked without hardware.
class PlayerControlsTest : public ActorTest {
 protected:
  // The appearing flag is cleared by hand, so a test's first update already acts on a ship that is
  // done appearing.
  Player* Ship(int32_t move_pad = 0, int32_t aim_pad = 0) {
    Player* p = title::player_spawn({0.0f, 0.0f}, move_pad, aim_pad, 0, 0, 0, 0);
    p->flags &= ~title::kFlagAppearing;
    return p;
  }
};

TEST_F(PlayerControlsTest, StickFilterTable) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* what;
    float x, y;
    float length;  // of the filtered vector
  };
  // The dead zone bound counts as deflection, and the filter does not rescale above it: 0.5 stays
  // 0.5. Longer input is cut to length 1, so (1, 1) with length 1.414 and (40, -30) with length 50
  // both give 1. A NaN on either axis, or an infinity, gives a zero vector.
  const Case cases[] = {
      {"rest", 0.0f, 0.0f, 0.0f},
      {"inside the dead zone", 0.2f, 0.0f, 0.0f},
      {"at the dead zone", title::player_stick_dead_zone, 0.0f, title::player_stick_dead_zone},
      {"half way", 0.0f, -0.5f, 0.5f},
      {"full deflection", 1.0f, 0.0f, 1.0f},
      {"diagonal corner (1, 1)", 1.0f, 1.0f, 1.0f},
      {"broken pad far beyond full", 40.0f, -30.0f, 1.0f},
      {"NaN x", nan, 0.5f, 0.0f},
      {"NaN y", 0.5f, nan, 0.0f},
      {"infinite", std::numeric_limits<float>::infinity(), 0.0f, 0.0f},
  };
  for (const Case& c : cases) {
    // Starting at (9, 9), a length near 12.7, makes a filter that returns without writing its
    // result fail the length check.
    title::Point2 out{9.0f, 9.0f};
    title::player_stick_vector(out, c.x, c.y);
    EXPECT_TRUE(std::isfinite(out.x) && std::isfinite(out.y)) << c.what;
    EXPECT_NEAR(std::sqrt(out.x * out.x + out.y * out.y), c.length, 1e-6f) << c.what;
    // This bound has no tolerance, unlike the length check above, which would let a vector
    // slightly longer than 1 pass.
    EXPECT_LE(out.x * out.x + out.y * out.y, 1.0f) << c.what;
  }
}

TEST_F(PlayerControlsTest, DeadZoneLeavesTheShipAloneAndFullDeflectionGivesFullThrottle) {
  Player* p = Ship();
  // The stick points along angle 0, so a facing of 0.7 would show any turn that input inside the
  // dead zone caused.
  p->angle = 0.7f;
  SetStick(0, false, 0.2f, 0.0f);
  p->update();
  EXPECT_EQ(p->velocity.x, 0.0f);
  EXPECT_EQ(p->velocity.y, 0.0f);
  EXPECT_EQ(p->throttle, 0.0f);
  EXPECT_EQ(p->angle, 0.7f);
  EXPECT_EQ(Record().particles, 0);

  SetStick(0, false, 1.0f, 0.0f);
  p->update();
  EXPECT_EQ(p->throttle, 1.0f);
  EXPECT_GT(p->velocity.x, 0.0f);
}

TEST_F(PlayerControlsTest, OptionBitsChooseTheSticks) {
  struct Case {
    const char* what;
    uint32_t options;
    bool steer_right, aim_right;
  };
  const Case cases[] = {
      {"defaults: left steers, right aims", title::kOptionDefaults, false, true},
      {"both bits clear: left does both", 0, false, false},
      {"steer with the right stick", title::kOptionSteerRightStick, true, false},
      {"both bits: right does both", title::kOptionSteerRightStick | title::kOptionAimRightStick,
       true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PadOptions(0) = c.options;
    Player* p = Ship();
    ReleaseAll();
    // Steering stick right, the other stick down; the aim decides where the volley flies.
    SetStick(0, c.steer_right, 1.0f, 0.0f);
    // With one stick in both roles a second call would overwrite the steering deflection, so it is
    // made only when the roles differ.
    if (c.aim_right != c.steer_right) SetStick(0, c.aim_right, 0.0f, 1.0f);
    Record().cues.clear();
    p->update();
    EXPECT_GT(p->velocity.x, 0.0f);
    EXPECT_NEAR(p->velocity.y, 0.0f, 0.01f);  // a centred stick reads a hair off 0
    // A volley was fired along the aim: with one stick, the steering direction.
    ASSERT_EQ(CueCount(title::kCuePlayerShot), 1);
    const bool aims_down = c.aim_right != c.steer_right;
    // The list is circular, so the node after the head holds the first shot. Deleting all objects
    // at the end of each case keeps an earlier volley from being read here.
    const title::GameObject& shot = *title::object_lists[title::kListBullets].next->owner;
    // Comparing only the larger axis leaves room for spread within the volley.
    EXPECT_EQ(std::fabs(shot.velocity.y) > std::fabs(shot.velocity.x), aims_down);
    title::objects_delete_all();
  }
}

TEST_F(PlayerControlsTest, TurnsTheShortWayThroughHalfATurn) {
  Player* p = Ship();
  p->angle = 3.0f;
  // Steer toward -3.0 rad: the short way passes pi, never 0.
  SetStick(0, false, static_cast<float>(std::cos(-3.0)), static_cast<float>(std::sin(-3.0)));
  // The target is 0.283 rad ahead going up through pi, but 6 rad away going down through 0. A turn
  // the long way would drop below 3.0 on its first frame.
  for (int i = 0; i < 60; ++i) {
    p->update();
    EXPECT_GT(p->angle, 3.0f - 1e-4f) << "frame " << i;
  }
  // The angle is not wrapped on the way, so it ends near 3.283 and not at -3.0.
  EXPECT_NEAR(p->angle, static_cast<float>(-3.0 + 2.0 * M_PI), 1e-3f);
}

TEST_F(PlayerControlsTest, ExhaustParticlesPerUpdate) {
  struct Case {
    const char* what;
    float stick;
    float boost, slow;
    int particles;
  };
  // Boost doubles the exhaust from 4 to 8, but only while the ship is steered; slowing does not
  // reduce it.
  const Case cases[] = {
      {"at rest", 0.0f, 0.0f, 0.0f, 0},
      {"steered", 1.0f, 0.0f, 0.0f, 4},
      {"steered while slowed", 1.0f, 0.0f, 5.0f, 4},
      {"steered while boosted", 1.0f, 5.0f, 0.0f, 8},
      {"boosted at rest", 0.0f, 5.0f, 0.0f, 0},
  };
  for (const Case& c : cases) {
    Player* p = Ship();
    p->boost_time = c.boost;
    p->slow_time = c.slow;
    SetStick(0, false, c.stick, 0.0f);
    Record().particles = 0;
    p->update();
    EXPECT_EQ(Record().particles, c.particles) << c.what;
    title::objects_delete_all();
  }
}

TEST_F(PlayerControlsTest, FreeLookGatesTheSticks) {
  struct Case {
    uint8_t free_look, keep_input;
    bool steers;
  };
  // Free look alone cuts off the sticks; the keep-input setting gives them back and has no effect
  // without free look.
  const Case cases[] = {{0, 0, true}, {0, 1, true}, {1, 0, false}, {1, 1, true}};
  for (const Case& c : cases) {
    title::free_look.value = c.free_look;
    title::player_keep_stick_input.value = c.keep_input;
    Player* p = Ship();
    SetStick(0, false, 1.0f, 0.0f);
    p->update();
    EXPECT_EQ(p->velocity.x > 0.0f, c.steers)
        << "free look " << int(c.free_look) << ", keep input " << int(c.keep_input);
    title::objects_delete_all();
  }
  // Both settings are globals that outlive the test, so they go back to 0 for the tests that
  // follow.
  title::free_look.value = 0;
  title::player_keep_stick_input.value = 0;
}

TEST_F(PlayerControlsTest, PositionsStayFiniteOnABrokenCameraFrame) {
  Player* p = Ship();
  for (float& v : title::scene_camera_matrix.m) v = std::numeric_limits<float>::quiet_NaN();
  SetStick(0, false, 1.0f, 1.0f);
  for (int i = 0; i < 10; ++i) StepObject(*p);
  EXPECT_TRUE(std::isfinite(p->position.x) && std::isfinite(p->position.y));
  // Checking that the ship moves shows the finite position does not come from a ship that merely
  // stood still.
  EXPECT_GT(p->velocity.x, 0.0f);
  title::scene_camera_matrix = title::mat4_identity();
}

TEST_F(PlayerControlsTest, WallSlideKeepsTheTangentialSpeedAndCuesOncePerContact) {
  Player* p = Ship();
  p->velocity = {30.0f, -40.0f};
  // The normal points left, away from the wall. Only the 30 units of speed going into the wall are
  // removed.
  p->wall_contact({-1.0f, 0.0f});  // the right wall
  EXPECT_EQ(p->velocity.x, 0.0f);
  EXPECT_EQ(p->velocity.y, -40.0f);
  p->update();
  p->wall_contact({-1.0f, 0.0f});  // the next frame: still within two frames
  p->update();
  p->update();
  p->wall_contact({-1.0f, 0.0f});  // after two quiet frames it may play again
  // Three contacts give two cues, because the second comes one update after the first and counts
  // as the same contact.
  EXPECT_EQ(CueCount(title::kCueWallContact), 2);
}

}  // namespace
}  // namespace prismora::test

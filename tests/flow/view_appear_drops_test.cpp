// The view's tracking and shake, the appear burst and the attract screen, and the versus drops.
#include <cmath>
#include <vector>

#include "game/actors/blast.h"
#include "game/flow/flow_constants.h"
#include "game/flow/flow_globals.h"
#include "game/flow/frame_steps.h"
#include "game/flow/game_setup.h"
#include "game/objects/player_base.h"
#include "game/objects/world_alloc.h"
#include "render/view/views.h"
#include "tests/flow/flow_fixtures.h"
#include "world/particles.h"

namespace {

using title::game_state;

class Ship : public title::PlayerBase {
 public:
  explicit Ship(const title::Point2& p) : PlayerBase(p, "Player") {}
  void update() override {}
  void harmful_touch(title::GameObject*) override {}
};

class ViewAppearDropsTest : public flow_test::FlowTest {
 protected:
  void SetUp() override {
    FlowTest::SetUp();
    title::view_centre = {0.0f, 0.0f};
    title::view_zoom = 1.0f;
    title::view_offset = {0.0f, 0.0f};
  }
  void TearDown() override {
    title::view_shake_enabled.value = 0;
    title::attract_screen.value = 0;
    title::spawning_disabled.value = 0;
    FlowTest::TearDown();
  }
  static void StartMode(void (*setup)()) {
    title::session.owner_pad = 0;
    title::session.state = title::kSessionClaimed;
    title::session_set_setup_callback(setup);
    title::game_start();
    title::audio_cues_clear();
  }
  static Ship* Player(int32_t slot, const title::Point2& p) {
    Ship* s = title::world_alloc<Ship>(p);
    s->slot = slot;
    game_state.slots[slot].player = s;
    return s;
  }
};

TEST_F(ViewAppearDropsTest, OneSlotConvergesOnTwiceTheMidScaleOfItsPlayer) {
  StartMode(title::mode_start_1);
  Player(0, {100.0f, -40.0f});
  for (int f = 0; f < 400; ++f) title::view_update_step();
  const float k = 2.0f * title::kMidScale;
  EXPECT_NEAR(title::view_centre.x, k * 100.0f, 1e-3f);
  EXPECT_NEAR(title::view_centre.y, k * -40.0f, 1e-3f);
  EXPECT_EQ(game_state.slots[0].track_points[2].x, 100.0f);
}

TEST_F(ViewAppearDropsTest, MultiplayerTrackingPointsLagInOrder) {
  StartMode(title::mode_start_1);
  game_state.multiplayer = 1;
  Ship* s = Player(0, {0.0f, 0.0f});
  title::view_update_step();
  s->position = {200.0f, 0.0f};
  for (int f = 0; f < 5; ++f) title::view_update_step();
  const title::Point2* t = game_state.slots[0].track_points;
  EXPECT_GT(t[0].x, t[1].x);
  EXPECT_GT(t[1].x, t[2].x);
  EXPECT_GT(t[2].x, 0.0f);
  EXPECT_LT(t[0].x, 200.0f);
}

TEST_F(ViewAppearDropsTest, OnlyBombBlastsShake) {
  StartMode(title::mode_start_1);
  title::view_shake_enabled.value = 1;
  title::view_update_step();
  EXPECT_EQ(title::view_offset.x, 0.0f);
  EXPECT_EQ(title::view_offset.y, 0.0f);
  for (uint32_t kind : {1u, 2u}) {
    title::world_alloc<title::Blast>(title::Point2{300.0f, 300.0f}, nullptr, kind, 100.0f, 10.0f);
  }
  title::view_update_step();
  EXPECT_EQ(title::view_offset.x, 0.0f) << "gate and attractor blasts do not shake";
  auto* bomb = title::world_alloc<title::Blast>(title::Point2{300.0f, 300.0f}, nullptr, 0u, 100.0f,
                                               10.0f);
  bomb->blast_radius = 30.0f;
  title::view_update_step();
  EXPECT_NE(std::hypot(title::view_offset.x, title::view_offset.y), 0.0f);
}

TEST_F(ViewAppearDropsTest, TheViewHoldsWhileBlocked) {
  StartMode(title::mode_start_1);
  Player(0, {100.0f, 0.0f});
  title::game_frame_update();
  title::session.state = title::kSessionPaused;
  const title::Point2 centre = title::view_centre;
  for (int f = 0; f < 10; ++f) title::game_frame_update();
  EXPECT_EQ(title::view_centre.x, centre.x);
}

TEST_F(ViewAppearDropsTest, TheAppearEdgeAsksForTheBurstOnceInSinglePlayerOnly) {
  struct Case {
    const char* what;
    uint8_t multiplayer;
    bool player;
    uint64_t requests;
  };
  const Case cases[] = {{"single player", 0, true, 2880},
                        {"multiplayer", 1, true, 0},
                        {"no lead player", 0, false, 0}};
  for (const Case& c : cases) {
    SetUp();
    StartMode(title::mode_start_1);
    game_state.multiplayer = c.multiplayer;
    Ship* s = c.player ? Player(0, {0.0f, 0.0f}) : nullptr;
    if (s != nullptr) s->flags |= title::kFlagAppearing;
    if (!c.player) {
      // An appearing player that is dying: no lead player.
      Ship* d = Player(0, {0.0f, 0.0f});
      d->flags |= title::kFlagAppearing;
      d->created_stamp = 2e30f;
    }
    const uint64_t before = title::particle_alloc_request_count;
    title::appear_burst_step();
    title::appear_burst_step();
    EXPECT_EQ(title::particle_alloc_request_count - before, c.requests) << c.what;
  }
}

TEST_F(ViewAppearDropsTest, AttractBurstsComeEverySecondFrameOutOfAGameAfterTheIntro) {
  title::attract_screen.value = 1;
  title::frontend_intro_active = 0;
  title::attract_counter = 0;
  std::vector<int32_t> counters;
  for (int f = 0; f < 4; ++f) {
    title::attract_screen_step();
    counters.push_back(title::attract_counter);
  }
  EXPECT_EQ(counters, (std::vector<int32_t>{1, 2, 3, 4}));
  title::frontend_intro_active = 1;
  title::attract_screen_step();
  EXPECT_EQ(title::attract_counter, 4) << "paused while the intro is up";
  title::frontend_intro_active = 0;
}

TEST_F(ViewAppearDropsTest, VersusDropsNeverInSinglePlayerAndNotStoppedBySpawningDisabled) {
  StartMode(title::mode_start_1);
  Player(0, {0.0f, 0.0f});
  const float timer = game_state.power_up_drop_timer;
  title::gameplay_update();
  EXPECT_EQ(game_state.power_up_drop_timer, timer) << "single player: no countdown";

  game_state.multiplayer = 1;
  game_state.side_count = 2;
  title::spawning_disabled.value = 1;
  game_state.power_up_drop_timer = title::frame_time / 2.0f;
  title::gameplay_update();
  EXPECT_EQ(title::audio_cue_count(title::kCuePowerUpDrop), 1);
  EXPECT_EQ(game_state.power_up_drop_timer, title::kDropInterval);
}

}  // namespace

// The view's tracking, zoom, debug rectangles and shake, the appear burst and the attract screen
// with its Attractors, and the versus drops.
#include <algorithm>
#include <cmath>
#include <vector>

#include "audio/cues/cue_ids.h"
#include "foundation/random.h"
#include "objects/player/blast.h"
#include "objects/side_ranking.h"
#include "flow/flow_constants.h"
#include "flow/flow_globals.h"
#include "flow/frame_steps.h"
#include "flow/game_setup.h"
#include "flow/scripted_mode.h"
#include "flow/spawn_placement.h"
#include "objects/enemies/attractor.h"
#include "objects/flow_object_services.h"
#include "objects/object_lists.h"
#include "objects/player_base.h"
#include "objects/world_alloc.h"
#include "render/batch/glow_line_queue.h"
#include "render/view/views.h"
#include "tests/flow/flow_fixtures.h"
#include "world/arena.h"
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
    title::view_follow.value = 1;  // its default; the globals are not built in this binary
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
  // In a game the view never rises above the arena's centre (that would lower the arena toward
  // the screen's bottom), so a ship above the centre pulls it only sideways.
  EXPECT_EQ(title::view_centre.y, 0.0f);
  EXPECT_EQ(game_state.slots[0].track_points[2].x, 100.0f);
}

// Where a point of the arena lands through the scene camera, in clip space divided by w: on
// screen while both coordinates lie within -1..1.
title::Point2 OnScreen(const title::Mat4& vp, float x, float y) {
  const float v[4] = {x, y, 0.0f, 1.0f};
  float c[4] = {};
  for (int col = 0; col < 4; ++col) {
    for (int r = 0; r < 4; ++r) c[col] += v[r] * vp.m[4 * r + col];
  }
  return {c[0] / c[3], c[1] / c[3]};
}

// A ship flown into a corner or against a wall: the view leans toward it sideways, yet every
// corner of the arena stays on screen, so the far walls never leave the picture.
TEST_F(ViewAppearDropsTest, ASinglePlayerViewLeansTowardTheShipAndKeepsTheArenaOnScreen) {
  title::fov_divisor.value = 1.0f;  // the renderer's defaults; its globals are not built here
  title::projection_scale.value = 1.0f;
  title::projection_shift_x.value = 0.0f;
  title::projection_shift_y.value = 0.0f;
  title::free_look.value = 0;
  StartMode(title::mode_start_1);
  const float ex = title::arena_extent_x;
  const float ey = title::arena_extent_y;
  const title::Point2 places[] = {{ex, ey},   {-ex, ey}, {ex, -ey}, {-ex, -ey},
                                  {ex, 0.0f}, {0.0f, -ey}, {0.0f, 0.0f}};
  Ship* ship = Player(0, {0.0f, 0.0f});
  for (const title::Point2& p : places) {
    SCOPED_TRACE(::testing::Message() << "ship at " << p.x << ", " << p.y);
    ship->position = p;
    for (int f = 0; f < 400; ++f) title::view_update_step();
    if (p.x != 0.0f) {
      EXPECT_GT(title::view_centre.x * p.x, 0.0f) << "the view leans toward it";
    }
    EXPECT_GE(title::view_centre.y, 0.0f) << "the view never rises above the arena's centre";
    const title::Mat4 vp = title::scene_view_projection();
    for (const title::Point2& corner : {title::Point2{ex, ey}, title::Point2{-ex, ey},
                                        title::Point2{ex, -ey}, title::Point2{-ex, -ey}}) {
      const title::Point2 s = OnScreen(vp, corner.x, corner.y);
      EXPECT_LE(std::fabs(s.x), 1.0f) << "arena corner " << corner.x << ", " << corner.y;
      EXPECT_LE(std::fabs(s.y), 1.0f) << "arena corner " << corner.x << ", " << corner.y;
    }
  }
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
  title::intro_active = 0;
  title::attract_counter = 0;
  std::vector<int32_t> counters;
  for (int f = 0; f < 4; ++f) {
    title::attract_screen_step();
    counters.push_back(title::attract_counter);
  }
  EXPECT_EQ(counters, (std::vector<int32_t>{1, 2, 3, 4}));
  title::intro_active = 1;
  title::attract_screen_step();
  EXPECT_EQ(title::attract_counter, 4) << "paused while the intro is up";
  title::intro_active = 0;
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
  EXPECT_EQ(title::audio_cue_count(title::kCueVersusPowerUpDrop), 1);
  EXPECT_EQ(game_state.power_up_drop_timer, title::kDropInterval);
}

// How many words of the game generator `step` draws from the seed (searched up to 1000).
template <class F>
int32_t WordsUsed(uint32_t seed, F step) {
  title::rng_seed(title::game_rng, seed);
  step();
  const uint32_t next = title::rng_next_u32(title::game_rng);
  title::MtRandom fresh{};
  title::rng_seed(fresh, seed);
  for (int32_t k = 0; k < 1000; ++k) {
    if (title::rng_next_u32(fresh) == next) return k;
  }
  return -1;
}

// The drop's place: near the trailing side's player when that side is strictly last and a
// candidate fits in the arena, else the away point. The place is read from the generator: after
// the away point's words the chance takes one, the member draw one and each placement try one
// more, and the PowerUp made there draws its own.
TEST_F(ViewAppearDropsTest, ASharedLastPlaceOrAPlayerOutsideTheReachUsesTheAwayPoint) {
  struct Case {
    const char* what;
    uint64_t score0, score1;
    title::Point2 trailing_player;
    int32_t extra_draws;  // beyond the away point and the chance word
  };
  const Case cases[] = {
      {"shared last place", 100, 100, {0.0f, 0.0f}, 0},
      // Slot 1 trails; its player stands far outside the arena, so all ten tries miss.
      {"ten misses", 200, 100, {5000.0f, 5000.0f}, 1 + 10},
      {"a fitting try ends the tries", 200, 100, {0.0f, 0.0f}, 1 + 1},
  };
  for (const Case& c : cases) {
    SetUp();
    StartMode(title::mode_start_1);
    game_state.multiplayer = 1;
    game_state.side_count = 2;
    game_state.slot_count = 2;
    game_state.slots[1] = game_state.slots[0];
    game_state.slots[1].side = 1;
    for (int32_t j = 0; j < 2; ++j) {
      game_state.sides[j].member_count = 1;
      game_state.sides[j].member_slots[0] = j;
      game_state.sides[j].lives = 1;
    }
    game_state.sides[0].score = c.score0;
    game_state.sides[1].score = c.score1;
    title::sides_assign_ranks();
    Player(0, {0.0f, 0.0f});
    Player(1, c.trailing_player);
    // A seed whose chance word (right after the away point's words) passes, so the trailing
    // side is tried.
    uint32_t seed = 1;
    int32_t away_words = 0;
    for (;; ++seed) {
      away_words = WordsUsed(seed, [] {
        title::Point2 p{};
        title::arena_point_away_from_players(p, title::kDropClearance);
      });
      title::rng_seed(title::game_rng, seed);
      for (int32_t d = 0; d < away_words; ++d) title::rng_next_u32(title::game_rng);
      if (title::rng_float(title::game_rng, 1.0f) > title::kDropChance) break;
    }
    const int32_t used = WordsUsed(seed, [] { title::versus_power_up_drop(); });
    const int32_t extra = c.score0 == c.score1 ? 0 : c.extra_draws;
    // The PowerUp's own: its angle, then its drift's y and x.
    constexpr int32_t kPowerUpWords = 3;
    EXPECT_EQ(used, away_words + 1 + extra + kPowerUpWords) << c.what;
    EXPECT_EQ(title::audio_cue_count(title::kCueVersusPowerUpDrop), 1) << c.what;
  }
}

}  // namespace

namespace {

class ViewZoomAndDebugTest : public ViewAppearDropsTest {
 protected:
  void TearDown() override {
    title::view_debug_draw.value = 0;
    ViewAppearDropsTest::TearDown();
  }
  // Two slots whose players stand still at a and b; the tracking points settle on them. A
  // non-zero `arena` replaces the game's arena half extents.
  void TwoPlayersSettled(const title::Point2& a, const title::Point2& b,
                         title::Point2 arena = {0.0f, 0.0f}) {
    StartMode(title::mode_start_1);
    if (arena.x > 0.0f) {
      title::arena_extent_x = arena.x;
      title::arena_extent_y = arena.y;
    }
    game_state.multiplayer = 1;
    game_state.slot_count = 2;
    game_state.view_track_slots = 1;
    Player(0, a);
    Player(1, b);
    for (int f = 0; f < 600; ++f) title::view_update_step();
  }
};

TEST_F(ViewZoomAndDebugTest, MultiplayerZoomFollowsTheLargerSpreadRatioUpToTheWholeArena) {
  // The game's arena (500 x 330) is whole on screen at zoom 1: S is 1, the zoom never moves.
  EXPECT_EQ(std::max(500.0f * title::kSpanScale * title::kFitX,
                     330.0f * title::kSpanScale * title::kFitY),
            1.0f);
  TwoPlayersSettled({-480.0f, -310.0f}, {480.0f, 310.0f});
  EXPECT_NEAR(title::view_zoom, 1.0f, 1e-4f) << "players in opposite corners";
  // A larger arena (800 x 500): S = 800 / 500 (the x term beats 500 / 330), and the zoom follows
  // the spread ratio up to it.
  const title::Point2 big{800.0f, 500.0f};
  const float s = std::max(800.0f * title::kSpanScale * title::kFitX,
                           500.0f * title::kSpanScale * title::kFitY);
  EXPECT_NEAR(s, 800.0f / 500.0f, 1e-5f);
  struct Case {
    const char* what;
    title::Point2 a, b;
    float ratio;  // the larger clamped spread ratio
  };
  const Case cases[] = {
      {"close together: ratio 0, zoom 1", {-10.0f, 0.0f}, {10.0f, 0.0f}, 0.0f},
      {"400 apart in x, within the margin: ratio 0", {-200.0f, 0.0f}, {200.0f, 0.0f}, 0.0f},
      // x: (1000 - 400) / ((800 - 260) x kSpanScale) = 0.556; y: below its margin, 0.
      {"1000 apart in x", {-500.0f, 0.0f}, {500.0f, 0.0f}, 600.0f / 1080.0f},
      // y: (500 - 200) / ((500 - 160) x kSpanScale) = 0.441 beats x, below its margin.
      {"500 apart in y", {0.0f, -250.0f}, {0.0f, 250.0f}, 300.0f / 680.0f},
      {"corner to corner: clamped to 1", {-800.0f, -500.0f}, {800.0f, 500.0f}, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    TwoPlayersSettled(c.a, c.b, big);
    EXPECT_NEAR(title::view_zoom, 1.0f + (s - 1.0f) * c.ratio, 1e-4f);
    EXPECT_LE(title::view_zoom, s + 1e-4f);
  }
}

TEST_F(ViewZoomAndDebugTest, DebugDrawQueuesTheTrackingSquaresAndInMultiplayerThreeRectangles) {
  title::view_debug_draw.value = 1;
  const auto colour_of = [](int32_t rect) {
    const title::GlowLineQueueEntry& e = title::glow_line_queue.entries[rect * 4];
    return std::vector<float>{e.r, e.g, e.b, e.a};
  };
  const std::vector<float> yellow{1, 1, 0, 1}, white{1, 1, 1, 1}, green{0, 1, 0, 1},
      red{1, 0, 0, 1};

  // One slot in single player: its three tracking points, yellow squares, nothing else.
  StartMode(title::mode_start_1);
  Player(0, {100.0f, -40.0f});
  title::glow_line_queue_clear();
  title::view_update_step();
  ASSERT_EQ(title::glow_line_queue.count, 3 * 4);
  for (int32_t r = 0; r < 3; ++r) EXPECT_EQ(colour_of(r), yellow);
  const title::GlowLineQueueEntry& first = title::glow_line_queue.entries[0];
  EXPECT_EQ(first.x0, 100.0f - title::kSpanScale);
  EXPECT_EQ(first.y0, -40.0f - title::kSpanScale);

  // Two slots in multiplayer: six squares, then the centre target, the box and the view, the
  // view limited to the arena however far the zoom reaches.
  SetUp();
  title::view_debug_draw.value = 1;
  TwoPlayersSettled({-500.0f, -330.0f}, {500.0f, 330.0f});
  title::glow_line_queue_clear();
  title::view_update_step();
  ASSERT_EQ(title::glow_line_queue.count, (6 + 3) * 4);
  for (int32_t r = 0; r < 6; ++r) EXPECT_EQ(colour_of(r), yellow);
  EXPECT_EQ(colour_of(6), white);
  EXPECT_EQ(colour_of(7), green);
  EXPECT_EQ(colour_of(8), red);
  const title::GlowLineQueueEntry& box = title::glow_line_queue.entries[7 * 4];
  EXPECT_NEAR(box.x0, -500.0f, 1e-2f);
  EXPECT_NEAR(box.y0, -330.0f, 1e-2f);
  const title::GlowLineQueueEntry& view = title::glow_line_queue.entries[8 * 4];
  EXPECT_NEAR(view.x0, title::view_centre.x - std::min(title::view_zoom * title::kViewHalfX, 500.0f),
              1e-3f);
  EXPECT_NEAR(view.y0, title::view_centre.y - 330.0f, 1e-3f) << "limited to the arena";

  // Without the switch nothing is queued.
  title::view_debug_draw.value = 0;
  title::glow_line_queue_clear();
  title::view_update_step();
  EXPECT_EQ(title::glow_line_queue.count, 0);
}

TEST_F(ViewAppearDropsTest, TheAttractScreenAddsOneAttractorEvery300Frames) {
  title::attract_screen.value = 1;
  title::intro_active = 0;
  const auto attract_attractors = [] {
    int32_t n = 0;
    const title::ObjectList& list = title::object_lists[title::kListAttractors];
    for (const title::ListNode* node = list.next; node->owner != nullptr; node = node->next) {
      const auto* a = static_cast<const title::Attractor*>(node->owner);
      EXPECT_EQ(a->attract_mode, 1) << "an attract-screen Attractor";
      ++n;
    }
    return n;
  };
  for (uint8_t enabled : {uint8_t{1}, uint8_t{0}}) {
    SCOPED_TRACE(enabled ? "attract_attractors on" : "attract_attractors off");
    title::attract_attractors.value = enabled;
    title::attract_counter = 0;
    std::vector<int32_t> counts;
    for (int f = 0; f < 601; ++f) {
      title::attract_screen_step();
      if (f == 0 || f == 299 || f == 300 || f == 600) counts.push_back(attract_attractors());
    }
    const std::vector<int32_t> want =
        enabled ? std::vector<int32_t>{1, 1, 2, 3} : std::vector<int32_t>{0, 0, 0, 0};
    EXPECT_EQ(counts, want);
    title::objects_delete_all();
  }
  title::attract_attractors.value = 0;
}

}  // namespace

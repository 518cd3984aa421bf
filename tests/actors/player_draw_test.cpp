// How a ship is drawn: the appear rings and when a faint one is left out, the shield ring that
// blinks through the shield's last second, the grey of a frozen ship, the magnet's pulse and the
// look's glow sprite. The fixture ship's hull is a triangle (three edges, its tip 16 units ahead)
// and its shield ring an arc of 12 steps of radius 24.
#include <cmath>
#include <vector>

#include "objects/player/player.h"
#include "objects/player/player_draw.h"
#include "render/batch/quad_batch.h"
#include "render/batch/vertex_ring.h"
#include "tests/actors/actor_fixtures.h"
#include "tests/game/entity_fixtures.h"

namespace prismora::test {
namespace {

using title::LineVertex;
using title::Player;
using title::SpriteVertex;

constexpr uint32_t kHullEdges = 3;
constexpr uint32_t kRingSteps = 12;
constexpr float kHullTip = 16.0f;

// One glow line as drawn: its colour (alpha-weighted, as the core quad holds it) and how far its
// farther end lies from the ship's centre.
struct Line {
  float r, g, b;
  float reach;
};

class PlayerDrawTest : public ActorTest {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(title::vertex_ring_create()); }
  static void TearDownTestSuite() { title::vertex_ring_destroy(); }
  void SetUp() override {
    LinkFixtureShapes();
    ActorTest::SetUp();
  }
  void TearDown() override {
    for (title::QuadBatch* b : title::global_quad_batches) title::quad_batch_reset(*b);
    ActorTest::TearDown();
  }
  // Draws the ship (pre-draw and draw) into freshly opened batches and reads its lines back.
  static std::vector<Line> Draw(Player& p) {
    for (title::QuadBatch* b : title::global_quad_batches) {
      title::quad_batch_reset(*b);
      title::quad_batch_begin(*b);
    }
    p.pre_draw();
    p.draw();
    std::vector<Line> lines;
    const title::QuadBatch& core = title::object_glow_core_batch;
    const auto* v = reinterpret_cast<const LineVertex*>(core.chunk_data);
    for (uint32_t q = 0; v != nullptr && q + 4 <= core.used; q += 4) {
      // Corners 1 and 2 lie on the +N edge at the two ends; their mid-width points are the ends.
      const float x0 = 0.5f * (v[q].x + v[q + 1].x) - p.position.x;
      const float y0 = 0.5f * (v[q].y + v[q + 1].y) - p.position.y;
      const float x1 = 0.5f * (v[q + 2].x + v[q + 3].x) - p.position.x;
      const float y1 = 0.5f * (v[q + 2].y + v[q + 3].y) - p.position.y;
      lines.push_back({v[q].r, v[q].g, v[q].b,
                       std::max(std::hypot(x0, y0), std::hypot(x1, y1))});
    }
    return lines;
  }
  static uint32_t Sprites() { return title::glow_sprite_batch.used / 4; }
  static const SpriteVertex* Sprite() {
    return reinterpret_cast<const SpriteVertex*>(title::glow_sprite_batch.chunk_data);
  }
  static float Reach(const std::vector<Line>& lines) {
    float r = 0.0f;
    for (const Line& l : lines) r = std::max(r, l.reach);
    return r;
  }
  // A ship of look 2 (its own record: colour (1, 0.5, 0.2), glow 0.5 x (1, 0.5, 0.2), half
  // size 20), done appearing, without its spawn shield.
  static Player* Ship(int32_t look = 2) {
    Player* p = title::player_spawn({40.0f, -30.0f}, 0, 0, 0, 0, look, 1);
    p->flags &= ~title::kFlagAppearing;
    p->shield_time = 0.0f;
    p->shield_shown = 0;
    return p;
  }
};

TEST_F(PlayerDrawTest, AppearingDrawsOnlyTheRingsAndLeavesOutOneBelowTheMinimum) {
  // q = the ring phase (appear progress x rate, its fraction); ring 0 has p = q, ring 1 has
  // p = 1 - q; a ring is drawn at p x scale rate + scale base of the ship's size, alpha p.
  struct Case {
    const char* what;
    float q;
    uint32_t rings;
  };
  const float min = title::player_appear_min;
  const Case cases[] = {
      {"both rings midway", 0.5f, 2},
      {"ring 0 just above the minimum", min + 0.01f, 2},
      {"ring 0 below the minimum: left out", min - 0.01f, 1},
      {"ring 1 below the minimum: left out", 1.0f - min + 0.01f, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Player* p = Ship();
    p->flags |= title::kFlagAppearing;
    p->appear_progress = c.q / title::player_appear_rate;
    const std::vector<Line> lines = Draw(*p);
    ASSERT_EQ(lines.size(), c.rings * kHullEdges) << "rings only: no plain outline";
    // The larger ring belongs to the larger p.
    const float p_max = std::max(c.q, 1.0f - c.q);
    const float scale = p_max * title::player_appear_scale_rate + title::player_appear_scale_base;
    EXPECT_NEAR(Reach(lines), kHullTip * scale, 1e-3f);
    for (const Line& l : lines) {
      // Look 2's colour (1, 0.5, 0.2) weighted by the ring's alpha p: a ring never above p_max.
      EXPECT_LE(l.r, p_max + 1e-5f);
      EXPECT_GE(l.r, min);
      EXPECT_NEAR(l.g, 0.5f * l.r, 1e-5f);
    }
    title::objects_delete_all();
  }
}

TEST_F(PlayerDrawTest, TheShieldRingIsDrawnWhileShownAndBlinksThroughTheLastSecond) {
  Player* p = Ship();
  p->shield_time = 3.0f;
  std::vector<bool> ring_on;
  // Three seconds of updates: shown throughout the first two, blinking in the last, gone after.
  for (int f = 0; f < 200; ++f) {
    p->update();
    const std::vector<Line> lines = Draw(*p);
    ASSERT_TRUE(lines.size() == kHullEdges || lines.size() == kHullEdges + kRingSteps)
        << lines.size();
    const bool on = lines.size() == kHullEdges + kRingSteps;
    EXPECT_EQ(on, p->shield_shown != 0) << "frame " << f;
    ring_on.push_back(on);
  }
  const int second = static_cast<int>(1.0f / title::frame_time);
  for (int f = 0; f < second; ++f) EXPECT_TRUE(ring_on[f]) << "frame " << f;
  int changes = 0;
  for (int f = 2 * second + 1; f < 3 * second - 1; ++f) changes += ring_on[f] != ring_on[f - 1];
  EXPECT_GE(changes, 4) << "it blinks in the last second";
  EXPECT_FALSE(ring_on.back()) << "gone once the shield has run out";
}

TEST_F(PlayerDrawTest, AFrozenShipIsGreyAndTheMagnetPulsesItsSize) {
  struct Case {
    const char* what;
    float freeze, magnet;
    bool grey;
  };
  const Case cases[] = {
      {"plain: the look's colour at its own size", 0.0f, 0.0f, false},
      {"frozen: grey", 2.0f, 0.0f, true},
      {"magnet: pulsing", 0.0f, 2.3f, false},
      {"frozen with the magnet: grey and pulsing", 2.0f, 2.3f, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Player* p = Ship();
    p->freeze_time = c.freeze;
    p->magnet_time = c.magnet;
    const std::vector<Line> lines = Draw(*p);
    ASSERT_EQ(lines.size(), kHullEdges);
    const float grey = title::player_frozen_grey;
    for (const Line& l : lines) {
      if (c.grey) {
        EXPECT_FLOAT_EQ(l.r, grey);
        EXPECT_FLOAT_EQ(l.g, grey);
        EXPECT_FLOAT_EQ(l.b, grey);
      } else {
        EXPECT_FLOAT_EQ(l.r, 1.0f);
        EXPECT_FLOAT_EQ(l.g, 0.5f);
        EXPECT_NEAR(l.b, 0.2f, 1e-6f);
      }
    }
    const float s =
        c.magnet > 0.0f
            ? 1.0f + title::player_magnet_pulse_depth *
                         std::sin(title::player_magnet_pulse_rate * title::player_ring_angle_unit *
                                  c.magnet)
            : 1.0f;
    EXPECT_NEAR(Reach(lines), kHullTip * s, 1e-3f);
    title::objects_delete_all();
  }
  // The pulse really moves: two magnet times a quarter period apart differ in size.
  Player* p = Ship();
  p->magnet_time = 1.0f;
  const float a = Reach(Draw(*p));
  p->magnet_time += 3.14159265f / (2.0f * title::player_magnet_pulse_rate *
                                  title::player_ring_angle_unit);
  EXPECT_GT(std::fabs(Reach(Draw(*p)) - a), 0.05f * kHullTip * title::player_magnet_pulse_depth);
}

TEST_F(PlayerDrawTest, TheLookGlowsUnderTheShipAndPulsesWhileItAppears) {
  // The plain ship (look 0) has no look record: no glow.
  Player* plain = Ship(0);
  Draw(*plain);
  EXPECT_EQ(Sprites(), 0u);
  title::objects_delete_all();

  Player* p = Ship(2);
  Draw(*p);
  ASSERT_EQ(Sprites(), 1u);
  const SpriteVertex* v = Sprite();
  EXPECT_FLOAT_EQ(v[2].x - v[0].x, 2.0f * 20.0f) << "the look's glow half size";
  EXPECT_FLOAT_EQ(0.5f * (v[0].x + v[2].x), p->position.x);
  EXPECT_FLOAT_EQ(v[0].r, 0.5f);
  EXPECT_FLOAT_EQ(v[0].g, 0.25f);
  const float steady = v[0].r;

  // Appearing at ring phase q, the glow is brighter by 1 + gain x q.
  const float q = 0.4f;
  p->flags |= title::kFlagAppearing;
  p->appear_progress = q / title::player_appear_rate;
  Draw(*p);
  ASSERT_EQ(Sprites(), 1u);
  EXPECT_NEAR(Sprite()[0].r, steady * (1.0f + title::player_appear_glow_gain * q), 1e-5f);
}

}  // namespace
}  // namespace prismora::test

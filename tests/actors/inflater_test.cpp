// Inflater: the segment-circle test, which hit points kill, growth and its cap, the short kill of
// a well-aimed shot against the full kill of a bomb, the shove pass, a shot judged on the path the
// hit pass swept, and the shape the built game data gives it.
#include <algorithm>
#include <cmath>
#include <vector>

#include "audio/cues/cue_ids.h"
#include "foundation/random.h"
#include "objects/player/bullet.h"
#include "objects/player/bullet_hits.h"
#include "objects/enemies/inflater.h"
#include "objects/player/player.h"
#include "objects/type_ids.h"
#include "objects/enemy_count.h"
#include "tests/actors/actor_fixtures.h"
#include "tests/datamodule/data_test_support.h"

namespace prismora::test {
namespace {

using title::Inflater;
using title::Point2;

class InflaterTest : public ActorTest {
 protected:
  void SetUp() override {
    ActorTest::SetUp();
    title::rng_seed(title::game_rng, 5150);
  }
  // An Inflater at `at`, done appearing, facing `angle`.
  static Inflater* Awake(Point2 at, float angle) {
    Inflater* i = title::world_alloc<Inflater>(at);
    i->flags &= ~title::kFlagAppearing;
    i->angle = angle;
    return i;
  }
  // A player shot that flew from `from` to `to` this frame with velocity `v`.
  static title::Bullet* Shot(Point2 from, Point2 to, Point2 v) {
    title::Bullet* b = title::bullet_spawn(from, {0.0f, 0.0f}, title::kBulletSide, 0, 0.0f, 600.0f);
    b->prev_x = from.x;
    b->prev_y = from.y;
    b->position = to;
    b->velocity = v;
    b->after_move();
    return b;
  }
};

TEST_F(InflaterTest, SegmentCircleTestFindsEntryExitOrMidpoint) {
  struct Case {
    const char* what;
    Point2 p0, p1;
    bool hit;
    Point2 out;
  };
  const Point2 centre{0.0f, 0.0f};
  const float r = 10.0f;
  const Case cases[] = {
      {"enters the circle: the entry point", {-20.0f, 0.0f}, {0.0f, 0.0f}, true, {-10.0f, 0.0f}},
      {"crosses it: the entry point", {-20.0f, 0.0f}, {20.0f, 0.0f}, true, {-10.0f, 0.0f}},
      {"starts inside and leaves: the exit point", {0.0f, 0.0f}, {0.0f, 20.0f}, true,
       {0.0f, 10.0f}},
      {"wholly inside: the midpoint", {-4.0f, 2.0f}, {4.0f, 4.0f}, true, {0.0f, 3.0f}},
      {"only touches it", {-20.0f, 10.0f}, {20.0f, 10.0f}, false, {}},
      {"ends before reaching it", {-30.0f, 0.0f}, {-15.0f, 0.0f}, false, {}},
      {"starts beyond it", {15.0f, 0.0f}, {30.0f, 0.0f}, false, {}},
      {"passes by", {-20.0f, 12.0f}, {20.0f, 12.0f}, false, {}},
      {"no length, inside", {3.0f, 0.0f}, {3.0f, 0.0f}, true, {3.0f, 0.0f}},
      {"no length, outside", {13.0f, 0.0f}, {13.0f, 0.0f}, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Point2 out{99.0f, 99.0f};
    EXPECT_EQ(title::inflater_hit_test(centre, c.p0, c.p1, out, r), c.hit);
    if (!c.hit) continue;
    EXPECT_NEAR(out.x, c.out.x, 1e-4f);
    EXPECT_NEAR(out.y, c.out.y, 1e-4f);
  }
}

TEST_F(InflaterTest, AHitPointWithinTheKillAngleOfTheFacingKills) {
  const float k = title::inflater_kill_angle;
  struct Case {
    const char* what;
    float facing;
    float direction;  // of the hit point from the centre
    bool kills;
  };
  const Case cases[] = {
      {"on the facing", 0.0f, 0.0f, true},
      {"exactly the kill angle off (the bound counts)", 0.0f, k, true},
      {"exactly the kill angle off the other way", 0.0f, -k, true},
      {"just beyond it", 0.0f, k + 1e-3f, false},
      {"behind", 0.0f, 3.0f, false},
      {"across the wrap: facing near half a turn", 3.1f, -3.1f, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Inflater* inflater = Awake({0.0f, 0.0f}, c.facing);
    EXPECT_EQ(title::inflater_kill_point(*inflater, PointAtAngle(c.direction, 16.0f)), c.kills);
  }
}

TEST_F(InflaterTest, MissedShotsGrowItUpToTheCap) {
  Inflater* inflater = Awake({0.0f, 0.0f}, 0.0f);
  const float growth = title::inflater_growth.value;
  ASSERT_GT(growth, 0.0f);
  // Shots from behind, flying through the centre: each one a miss.
  const int n = 5;
  for (int i = 0; i < n; ++i) {
    auto* shot = Shot({-100.0f, 0.0f}, {0.0f, 0.0f}, {600.0f, 0.0f});
    inflater->hit({shot, nullptr, title::kCauseProjectile});
  }
  EXPECT_FALSE(inflater->dead());
  EXPECT_FLOAT_EQ(inflater->radius, title::inflater_start_radius + n * growth);
  EXPECT_FLOAT_EQ(inflater->size.x, inflater->radius * title::inflater_size_per_radius);
  EXPECT_FLOAT_EQ(inflater->size.y, inflater->size.x);
  EXPECT_EQ(inflater->flash, 1.0f);
  for (int i = 0; i < 1000; ++i) {
    auto* shot = Shot({-200.0f, 0.0f}, {0.0f, 0.0f}, {600.0f, 0.0f});
    inflater->hit({shot, nullptr, title::kCauseProjectile});
  }
  EXPECT_EQ(inflater->radius, title::inflater_max_radius);
  EXPECT_FLOAT_EQ(inflater->size.x, title::inflater_max_radius * title::inflater_size_per_radius);
}

// The drawn shape reaches inflater_start_radius at size 1 (its star's tips); placed by the class,
// those tips land on the hit circle in every direction, whatever its facing, as it grows to the cap.
TEST_F(InflaterTest, ItsDrawnOutlineStaysOnItsHitCircleAsItGrows) {
  Inflater* inflater = Awake({120.0f, -40.0f}, 0.7f);
  const float growth = title::inflater_growth.value;
  ASSERT_GT(growth, 0.0f);
  const float tips[][2] = {{1.0f, 0.0f}, {0.0f, 1.0f}, {-0.6f, 0.8f}, {0.8f, -0.6f}};
  for (int shots = 0; shots <= 40; shots += 10) {
    SCOPED_TRACE(::testing::Message() << shots << " missed shots, radius " << inflater->radius);
    title::Mat4 m;
    ASSERT_TRUE(inflater->build_transform(m));
    for (const auto& t : tips) {
      const title::Vec4 tip{t[0] * title::inflater_start_radius, t[1] * title::inflater_start_radius,
                            0.0f, 1.0f};
      title::Vec4 drawn;
      title::vec4_transform_mat4(drawn, tip, m);
      EXPECT_NEAR(std::hypot(drawn.x - inflater->position.x, drawn.y - inflater->position.y),
                  inflater->radius, 1e-3f * inflater->radius);
    }
    for (int i = 0; i < 10; ++i) {
      auto* shot = Shot({-100.0f + 120.0f, -40.0f}, {120.0f, -40.0f}, {600.0f, 0.0f});
      inflater->angle = 0.0f;  // facing away from the shot: a miss, it grows
      inflater->hit({shot, nullptr, title::kCauseProjectile});
      inflater->angle = 0.7f;
    }
  }
  EXPECT_FALSE(inflater->dead());
  EXPECT_GT(inflater->radius, title::inflater_start_radius + 30.0f * growth);
}

// The placement above reaches the screen only when the built game data gives the Inflater's shape
// the placed kind (any other kind draws it flat, at its start size however far it grows) and a
// star whose tips lie at inflater_start_radius.
TEST(InflaterData, TheBuiltDataLetsTheInflaterPlaceItsShapeWithTipsOnTheStartRadius) {
  const std::vector<std::uint8_t> image = datatest::CompileShipped();
  datatest::LinkFixture link;
  ASSERT_NE(link.Link(image), nullptr);
  const auto* ref = link.Find(title::kInflaterShapeName).resolve_as<title::ShapeRef>();
  ASSERT_NE(ref, nullptr);
  EXPECT_EQ(ref->kind, title::ShapeKind::placed);
  const auto* shape = ref->shape.resolve_as<title::Shape>();
  ASSERT_NE(shape, nullptr);
  float reach = 0.0f;
  for (const title::ShapeCorner& c : shape->corners) reach = std::max(reach, std::hypot(c.x, c.y));
  EXPECT_NEAR(reach, title::inflater_start_radius, 1e-3f);
}

TEST_F(InflaterTest, AWellAimedShotKillsWithoutDebrisOrMarkerWhileABombTakesTheFullKill) {
  RecordObjectCues();
  struct Case {
    const char* what;
    bool by_shot;
    int markers;
  };
  const Case cases[] = {{"a shot into its facing", true, 0}, {"a bomb", false, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Cues().clear();
    Inflater* inflater = Awake({0.0f, 0.0f}, 0.0f);
    const int32_t counted = title::active_enemy_count;
    if (c.by_shot) {
      auto* shot = Shot({100.0f, 0.0f}, {0.0f, 0.0f}, {-600.0f, 0.0f});
      inflater->hit({shot, nullptr, title::kCauseProjectile});
    } else {
      inflater->kill({inflater, nullptr, title::kCauseBomb});
    }
    EXPECT_TRUE(inflater->dead());
    EXPECT_EQ(ObjectListSize(title::kListKillMarkers), c.markers);
    EXPECT_EQ(CueCount(title::kCueEnemyKill), 1);
    title::objects_delete_deferred();
    EXPECT_EQ(title::active_enemy_count, counted - 1);
    title::objects_delete_all();
  }
}

TEST_F(InflaterTest, AnythingButAShotKillsItThroughTheShortKill) {
  Inflater* inflater = Awake({0.0f, 0.0f}, 0.0f);
  auto* toucher = MakeSource({-20.0f, 0.0f}, {100.0f, 0.0f}, title::kTypePlayer);
  inflater->hit({toucher, nullptr, title::kCauseContact});
  EXPECT_TRUE(inflater->dead());
  EXPECT_EQ(ObjectListSize(title::kListKillMarkers), 0);
  // A second report of the same death changes nothing.
  inflater->hit({toucher, nullptr, title::kCauseContact});
  EXPECT_EQ(CueCount(title::kCueEnemyKill), 1);
}

TEST_F(InflaterTest, AShotIsJudgedOnThePathTheHitPassSwept) {
  // The shot swept in from the left along y = 0, but its velocity has since been turned (as a
  // gate bounce turns it): the path the velocity gives would pass above the circle.
  Inflater* inflater = Awake({0.0f, 0.0f}, 3.1415927f);  // facing the shot's side
  title::Bullet* shot = Shot({-100.0f, 0.0f}, {100.0f, 0.0f}, {0.0f, 6000.0f});
  title::bullet_step(*shot);
  EXPECT_TRUE(inflater->dead()) << "struck at (-R, 0), right on its facing";
}

TEST_F(InflaterTest, ShovesEveryOverlappingEntityButItself) {
  struct Case {
    const char* what;
    Point2 at;
    float radius;
    title::ObjectType type_id;
    bool pushed;
  };
  const Case cases[] = {
      {"an enemy of another kind, overlapping", {20.0f, 0.0f}, 10.0f, kTypeOther, true},
      {"a player, overlapping", {0.0f, -20.0f}, 10.0f, title::kTypePlayer, true},
      {"another Inflater, overlapping", {-20.0f, 0.0f}, 10.0f, title::kTypeInflater, true},
      {"an enemy just out of reach", {27.0f, 0.0f}, 10.0f, kTypeOther, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Inflater* inflater = Awake({0.0f, 0.0f}, 0.0f);
    ProbeEntity* other = MakeProbe(c.at.x, c.at.y, c.radius, c.type_id, 0);
    title::inflater_separate(*inflater, inflater->radius, title::inflater_push_strength);
    EXPECT_EQ(inflater->velocity.x, 0.0f) << "the Inflater itself is not pushed";
    EXPECT_EQ(inflater->velocity.y, 0.0f);
    const float d = std::sqrt(c.at.x * c.at.x + c.at.y * c.at.y);
    const float overlap = c.radius + inflater->radius - d;
    const float k = c.pushed ? title::inflater_push_strength * overlap *
                                   title::inflater_push_share / d
                             : 0.0f;
    EXPECT_NEAR(other->velocity.x, k * c.at.x, 1e-4f);
    EXPECT_NEAR(other->velocity.y, k * c.at.y, 1e-4f);
    title::objects_delete_all();
  }
}

TEST_F(InflaterTest, ANearlyCoincidentNeighbourAndTheInflaterBothGetKicks) {
  Inflater* inflater = Awake({0.0f, 0.0f}, 0.0f);
  ProbeEntity* other = MakeProbe(0.1f, 0.1f, 10.0f, kTypeOther, 0);
  title::MtRandom expected = title::game_rng;
  Point2 first, second;
  title::rng_point_in_square(first, expected, title::inflater_kick_size);
  title::rng_point_in_square(second, expected, title::inflater_kick_size);
  title::inflater_separate(*inflater, inflater->radius, title::inflater_push_strength);
  EXPECT_EQ(inflater->velocity.x, first.x);
  EXPECT_EQ(inflater->velocity.y, first.y);
  EXPECT_EQ(other->velocity.x, second.x);
  EXPECT_EQ(other->velocity.y, second.y);
}

TEST_F(InflaterTest, UpdateShowsTheFlashThenFadesItAndDampsTheDrift) {
  Inflater* inflater = Awake({0.0f, 0.0f}, 0.0f);
  inflater->flash = 1.0f;
  inflater->velocity = {100.0f, -50.0f};
  inflater->update();
  EXPECT_FLOAT_EQ(inflater->colour.x, 1.0f + title::inflater_base_rb);
  EXPECT_FLOAT_EQ(inflater->colour.y, 2.0f);
  EXPECT_FLOAT_EQ(inflater->colour.z, 1.0f + title::inflater_base_rb);
  EXPECT_EQ(inflater->colour.w, 1.0f);
  EXPECT_FLOAT_EQ(inflater->flash, title::inflater_flash_decay);
  EXPECT_FLOAT_EQ(inflater->velocity.x, 100.0f * title::inflater_damping);
  EXPECT_FLOAT_EQ(inflater->velocity.y, -50.0f * title::inflater_damping);
  EXPECT_EQ(inflater->angle, 0.0f) << "the facing never changes";
}

}  // namespace
}  // namespace prismora::test

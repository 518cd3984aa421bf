// The draw dispatch and the frame's walks over the object lists, read from the glow batches.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "objects/object_draw.h"
#include "render/batch/quad_batch.h"
#include "render/batch/vertex_ring.h"
#include "tests/game/object_fixtures.h"

namespace {

using prismora::test::TracedObject;
using title::GameObject;

// Draws fixture objects whose hooks log a letter and whose outline is this one segment, then reads
// the global glow core batches to see what was added. Which batch grew tells an ordinary object
// from a pickup, and the log tells which hooks ran and in what order. The batches keep their
// contents between draws, so they are reset and begun again before a fresh count. The vertex ring
// is created once, ahead of the tests.
constexpr title::Point2 kSegment[2] = {{0.0f, 0.0f}, {1.0f, 0.0f}};

class DrawnObject : public TracedObject {
 public:
  // The traced base passes kTypeNone up, so the type is set here afterwards; a list below 0 leaves
  // the object in the all-objects list alone.
  DrawnObject(int list, uint32_t flags_in, title::ObjectType type = title::kTypeNone)
      : TracedObject(0, list) {
    flags = flags_in;
    type_id = type;
    outline = kSegment;
    outline_count = 2;
  }
  void pre_draw() override { calls.push_back('p'); }
  void draw() override { calls.push_back('d'); }
  std::vector<char> calls;
};

class ObjectDraw : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(title::vertex_ring_create()); }
  static void TearDownTestSuite() { title::vertex_ring_destroy(); }
  void SetUp() override { Reopen(); }
  void TearDown() override {
    title::objects_delete_all();
    for (title::QuadBatch* b : title::global_quad_batches) title::quad_batch_reset(*b);
  }
  static void Reopen() {
    for (title::QuadBatch* b : title::global_quad_batches) {
      title::quad_batch_reset(*b);
      title::quad_batch_begin(*b);
    }
  }
  // One line takes four entries of the batch, so the two-point outline shows up as a count of 1.
  static uint32_t ObjectLines() { return title::object_glow_core_batch.used / 4; }
  static uint32_t PickupLines() { return title::pickup_glow_core_batch.used / 4; }
};

TEST_F(ObjectDraw, DispatchByFlags) {
  using namespace title;
  struct Case {
    const char* what;
    uint32_t flags;
    ObjectType type;
    float progress;
    const char* calls;
    uint32_t object_lines;
    uint32_t pickup_lines;
  };
  // At progress 0 ring 1 alone is drawn, hence one line; at 0.1 both rings have enough fade and
  // give two.
  const Case cases[] = {
      {"plain: the outline", 0, kTypeNone, 0.0f, "", 1, 0},
      {"pickup: the pickup pair", 0, kTypePickup, 0.0f, "", 0, 1},
      {"custom draw only", kFlagCustomDraw, kTypeNone, 0.0f, "d", 0, 0},
      {"pre-draw, then custom draw", kFlagPreDraw | kFlagCustomDraw, kTypeNone, 0.0f, "pd", 0, 0},
      {"pre-draw, then the outline", kFlagPreDraw, kTypeNone, 0.0f, "p", 1, 0},
      {"appearing at 0: ring 0 has no fade and is left out", kFlagAppearing, kTypeNone, 0.0f, "", 1,
       0},
      {"appearing midway: both rings", kFlagAppearing, kTypeNone, 0.1f, "", 2, 0},
      {"appearing without the effect: the outline", kFlagAppearing | kFlagNoAppearEffect, kTypeNone,
       0.0f, "", 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Reopen();
    auto* o = world_alloc<DrawnObject>(-1, c.flags, c.type);
    o->appear_progress = c.progress;
    object_draw(*o);
    EXPECT_EQ(std::string(o->calls.begin(), o->calls.end()), c.calls);
    EXPECT_EQ(ObjectLines(), c.object_lines);
    EXPECT_EQ(PickupLines(), c.pickup_lines);
    object_defer_delete(o);
    objects_delete_deferred();
  }
}

TEST_F(ObjectDraw, AppearRingsFadeInThenOutAndDropBelowTheMinimum) {
  float fade = 0.0f, scale = 0.0f;
  // The two rings are out of step: at progress 0 ring 0 is still invisible while ring 1 is at full
  // fade, and just before the period ends ring 0 is drawn and ring 1 is not.
  EXPECT_FALSE(title::object_appear_ring(0.0f, 0, &fade, &scale));
  EXPECT_TRUE(title::object_appear_ring(0.0f, 1, &fade, &scale));
  EXPECT_EQ(fade, 1.0f);
  EXPECT_EQ(scale, title::appear_ring_growth + title::appear_ring_base);
  // Progress just short of a full ring period: ring 1 has faded almost out.
  const float late = 0.999f / title::appear_ring_rate;
  EXPECT_TRUE(title::object_appear_ring(late, 0, &fade, &scale));
  EXPECT_FALSE(title::object_appear_ring(late, 1, &fade, &scale));
}

TEST_F(ObjectDraw, EntityWalkSkipsDeadAndPlayersAndVisitsAllForTheRings) {
  using namespace title;
  world_alloc<DrawnObject>(kListEntities, 0);
  world_alloc<DrawnObject>(kListEntities, kFlagPlayer);
  auto* dead = world_alloc<DrawnObject>(kListEntities, 0);
  // Queueing marks the object dead but leaves it linked, so the entity draw has to pass over it
  // while the visit still reports it.
  object_defer_delete(dead);
  auto* bullet = world_alloc<DrawnObject>(kListBullets, 0, kTypeBullet);
  bullet->radius = 3.0f;
  object_list_draw(DrawList::kEntity);
  // One line from four objects: the player-flagged and the dead one are skipped, and the bullet
  // sits in another list.
  EXPECT_EQ(ObjectLines(), 1u);
  object_list_draw(DrawList::kPlayer);  // no member of the player list here
  EXPECT_EQ(ObjectLines(), 1u);

  struct Seen {
    int count = 0, dead = 0, bullets = 0;
    float bullet_radius = 0.0f;
  } seen;
  // The lambda captures nothing, so the tally reaches it through the context pointer.
  object_list_visit_all(
      [](const ObjectRingInfo& info, void* context) {
        auto& s = *static_cast<Seen*>(context);
        ++s.count;
        s.dead += info.dead;
        s.bullets += info.is_bullet;
        if (info.is_bullet) s.bullet_radius = info.radius;
      },
      &seen);
  EXPECT_EQ(seen.count, 4);
  EXPECT_EQ(seen.dead, 1);
  EXPECT_EQ(seen.bullets, 1);
  EXPECT_EQ(seen.bullet_radius, 3.0f);
}

}  // namespace

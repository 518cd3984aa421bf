// Ghosts of a player's killer: how many ghosts each kind of killer leaves, what is removed with
// it, and the flicker.
#include <gtest/gtest.h>

#include <string>

#include "objects/enemies/tail_leader.h"
#include "objects/enemies/attractor.h"
#include "objects/enemies/chaser.h"
#include "objects/enemies/gate_post.h"
#include "objects/object_draw.h"
#include "objects/enemies/shape_ghost.h"
#include "render/batch/quad_batch.h"
#include "render/batch/vertex_ring.h"
#include "tests/game/entity_fixtures.h"
#include "tests/game/object_fixtures.h"

namespace {

using title::GameObject;
using title::ShapeGhost;

// Hands killers of different kinds to shape_ghost_replace_object and checks the ghosts that appear
// in their list and the objects that are queued for deletion. Removed objects stay readable until
// the deferred deletions run, which is what lets the tests count them. Ghosts join the list at its
// end, so the first made is at next and the latest at prev. The drawing tests reset the batches
// before each draw and work out the number of lines from how far the glow batch is filled; they
// need the vertex ring.
constexpr title::Point2 kSegment[2] = {{0.0f, 0.0f}, {4.0f, 0.0f}};

class ShapeGhosts : public prismora::test::EntityWorld {
 protected:
  static size_t Ghosts() {
    size_t n = 0;
    title::ObjectList& list = title::object_lists[title::kListShapeGhosts];
    // The list is circular and its head is the one node without an owner, so a null owner ends the
    // walk.
    for (title::ListNode* k = list.next; k->owner != nullptr; k = k->next) ++n;
    return n;
  }
  static ShapeGhost* FirstGhost() {
    // On an empty list this is null, because next is then the head itself.
    return static_cast<ShapeGhost*>(title::object_lists[title::kListShapeGhosts].next->owner);
  }
  static title::Entity* Child(GameObject* spawner) {
    auto* e =
        title::world_alloc<title::Entity>(title::Point2{0.0f, 0.0f}, title::kTypeSpawnedChild, "");
    // The target is the link from a child to its spawner, and it is how the siblings of a killer
    // are found.
    e->target = spawner;
    return e;
  }
  // An object of a chosen type with a two-point outline and no further links, for which one ghost
  // is enough.
  static GameObject* Plain(title::ObjectType type) {
    GameObject* o = prismora::test::MakeTraced(0);
    o->type_id = type;
    o->outline = kSegment;
    o->outline_count = 2;
    return o;
  }
};

TEST_F(ShapeGhosts, GhostCountsByKiller) {
  struct Case {
    const char* what;
    size_t ghosts;
    size_t removed;
  };
  // Each row builds its world, replaces its killer and counts.
  auto run = [&](const Case& c, auto build) {
    SCOPED_TRACE(c.what);
    title::objects_delete_all();
    std::vector<GameObject*> all;
    GameObject* killer = build(all);
    title::shape_ghost_replace_object(killer);
    EXPECT_EQ(Ghosts(), c.ghosts);
    size_t removed = 0;
    for (GameObject* o : all) removed += o->dead() ? 1 : 0;
    EXPECT_EQ(removed, c.removed);
  };
  run({"null", 0, 0}, [](std::vector<GameObject*>&) -> GameObject* { return nullptr; });
  run({"a Chaser", 1, 1}, [](std::vector<GameObject*>& all) -> GameObject* {
    all.push_back(title::world_alloc<title::Chaser>(title::Point2{5.0f, 5.0f}));
    return all.back();
  });
  run({"a child whose spawner has 3 live and 1 dead children", 4, 4},
      [](std::vector<GameObject*>& all) -> GameObject* {
        auto* spawner = title::world_alloc<title::Entity>(title::Point2{0.0f, 0.0f},
                                                          title::kTypeChildSpawner, "");
        all.push_back(spawner);
        for (int i = 0; i < 3; ++i) all.push_back(Child(spawner));
        title::object_defer_delete(Child(spawner));  // already dead: no ghost
        // The killer is the first child, not the spawner. The spawner and the three live children
        // make 4 ghosts and 4 removals; the dead child is not in all and must add no ghost.
        return all[1];
      });
  run({"a spawner without target: itself only", 1, 1},
      [](std::vector<GameObject*>& all) -> GameObject* {
        auto* spawner = title::world_alloc<title::Entity>(title::Point2{0.0f, 0.0f},
                                                          title::kTypeChildSpawner, "");
        all.push_back(spawner);
        all.push_back(Child(spawner));  // not replaced: the spawner has no target
        return spawner;
      });
  // The beam gets a ghost of its own but is no object, so there are 3 ghosts for 2 removals.
  // Either post may be the killer.
  run({"a gate post pair: two posts and the beam", 3, 2},
      [](std::vector<GameObject*>& all) -> GameObject* {
        auto* a = title::world_alloc<title::GatePost>(title::Point2{-20.0f, 0.0f});
        auto* b = title::world_alloc<title::GatePost>(title::Point2{20.0f, 0.0f});
        a->partner = b;
        b->partner = a;
        all = {a, b};
        return b;
      });
  run({"an unpaired gate post", 1, 1}, [](std::vector<GameObject*>& all) -> GameObject* {
    all.push_back(title::world_alloc<title::GatePost>(title::Point2{0.0f, 0.0f}));
    return all.back();
  });
  constexpr size_t kTail = 1 + title::kTailSegmentCount;  // the leader and its segments
  run({"a tail segment: the leader and every segment, dead ones too", kTail, kTail},
      [](std::vector<GameObject*>& all) -> GameObject* {
        auto* leader = title::world_alloc<title::TailLeader>(title::Point2{0.0f, 0.0f});
        all.push_back(leader);
        // Gives all the order leader, first segment, second and so on: all[1] is the segment used
        // as the killer, and all[3] is the third segment, made dead beforehand.
        for (title::TailSegment* s = leader->first_segment; s != nullptr; s = s->follower) {
          all.push_back(s);
        }
        title::object_defer_delete(all[3]);
        // The segments of another tail stay.
        title::world_alloc<title::TailLeader>(title::Point2{0.0f, 0.0f});
        return all[1];
      });
  run({"a leaderless tail segment: ghosted and removed alone", 1, 1},
      [](std::vector<GameObject*>& all) -> GameObject* {
        all.push_back(title::world_alloc<title::TailSegment>(
            title::Point2{0.0f, 0.0f}, nullptr, nullptr, 1.0f, 1.0f, 1.0f, 0.0f, 1.0f, 2));
        return all.back();
      });
}

TEST_F(ShapeGhosts, TintsAndTheBeam) {
  auto* attractor = title::world_alloc<title::Attractor>(title::Point2{0.0f, 0.0f});
  attractor->colour = {1.0f, 0.5f, 0.25f, 1.0f};
  title::shape_ghost_replace_object(attractor);
  // The tint multiplies the colour and the alpha alike: the green of 0.5 gives half the factor and
  // the alpha of 1 gives the factor itself.
  EXPECT_EQ(FirstGhost()->tint.y, 0.5f * title::shape_ghost_attractor_tint);
  EXPECT_EQ(FirstGhost()->tint.w, title::shape_ghost_attractor_tint);

  title::objects_delete_all();
  auto* a = title::world_alloc<title::GatePost>(title::Point2{-20.0f, 10.0f});
  auto* b = title::world_alloc<title::GatePost>(title::Point2{20.0f, 30.0f});
  a->partner = b;
  b->partner = a;
  title::shape_ghost_replace_object(a);
  auto* beam = static_cast<ShapeGhost*>(title::object_lists[title::kListShapeGhosts].prev->owner);
  // The beam sits midway between the posts: x is (-20 + 20) / 2 = 0 and y is (10 + 30) / 2 = 20.
  EXPECT_EQ(beam->position.x, 0.0f);
  EXPECT_EQ(beam->position.y, 20.0f);
  ASSERT_EQ(beam->saved_outline_count, 2);
  // The saved points are relative to that middle: the first post's x is -20 - 0 = -20 and the
  // second post's y is 30 - 20 = 10.
  EXPECT_EQ(beam->saved_outline[0].x, -20.0f);
  EXPECT_EQ(beam->saved_outline[1].y, 10.0f);
  EXPECT_EQ(beam->colour.x, title::shape_ghost_beam_colour.x);
}

TEST_F(ShapeGhosts, FlickerFadeAndEnd) {
  // A shape ghost (custom draw) and an outline ghost follow the same rhythm.
  title::shape_ghost_replace_object(title::world_alloc<title::Chaser>(title::Point2{0.0f, 0.0f}));
  ShapeGhost* shape_ghost = FirstGhost();
  ASSERT_NE(shape_ghost->flags & title::kFlagCustomDraw, 0u);
  title::shape_ghost_replace_object(Plain(title::kTypeDodger));
  auto* outline_ghost =
      static_cast<ShapeGhost*>(title::object_lists[title::kListShapeGhosts].prev->owner);
  ASSERT_EQ(outline_ghost->flags & title::kFlagCustomDraw, 0u);
  // The alpha differs from the rgb, so the fade check below can tell that only the rgb is scaled.
  // Both colours are set, as the fade works from the start colour.
  outline_ghost->start_colour = outline_ghost->colour = {1.0f, 1.0f, 1.0f, 0.75f};

  title::frame_time = 1.0f / 60.0f;
  ASSERT_TRUE(title::vertex_ring_create());
  // Lines each ghost puts into the object glow batch when drawn now.
  auto drawn = [](ShapeGhost* g) {
    for (title::QuadBatch* b : title::global_quad_batches) {
      title::quad_batch_reset(*b);
      title::quad_batch_begin(*b);
    }
    title::object_draw(*g);
    return title::object_glow_core_batch.used / 4;
  };
  std::string shown;
  for (int update = 1; update <= 20; ++update) {
    for (ShapeGhost* g : {shape_ghost, outline_ghost}) g->update();
    const uint32_t shape_lines = drawn(shape_ghost);
    const uint32_t outline_lines = drawn(outline_ghost);
    // Both ghosts have to be hidden or shown in the same update; when shown, the shape draws 2
    // lines.
    EXPECT_EQ(shape_lines, outline_lines == 0 ? 0u : 2u) << "update " << update;
    shown += outline_lines != 0 ? 'x' : '.';
  }
  // The batches are emptied while the ring still exists, so nothing is left waiting in them when
  // it is destroyed.
  for (title::QuadBatch* b : title::global_quad_batches) title::quad_batch_reset(*b);
  title::vertex_ring_destroy();
  // The ghost starts hidden and changes on updates 5, 10, 15 and 20: four hidden, five shown, five
  // hidden, five shown, then hidden again.
  EXPECT_EQ(shown, "....xxxxx.....xxxxx.");
  // Full colour while life x rate is at least 1; then the rgb fades and the alpha stays.
  EXPECT_EQ(outline_ghost->colour.x, 1.0f);
  // The update takes one frame off the life before it works out the colour, so the extra frame
  // time leaves exactly 0.25 for the fade.
  outline_ghost->life = 0.25f + title::frame_time;
  outline_ghost->update();
  EXPECT_FLOAT_EQ(outline_ghost->colour.x, 0.25f * title::shape_ghost_fade_rate);
  EXPECT_EQ(outline_ghost->colour.w, 0.75f);
  // Queued on the update that takes its life to 0; the deletion frees its outline copy.
  outline_ghost->life = title::frame_time;
  outline_ghost->update();
  EXPECT_TRUE(outline_ghost->dead());
  EXPECT_FALSE(shape_ghost->dead());
  title::objects_delete_deferred();
  // Only the outline ghost was queued; the shape ghost is the one that remains.
  EXPECT_EQ(Ghosts(), 1u);
}

TEST_F(ShapeGhosts, AChargersGhostDrawsBothPartsOfItsShape) {
  ASSERT_TRUE(title::vertex_ring_create());
  struct Case {
    title::ObjectType type;
    uint32_t lines;
  };
  // Both killers use the same shape, so the third line can come only from the type: the second
  // part is drawn for the Charger and not for the Dodger.
  for (const Case& c : {Case{title::kTypeCharger, 3}, Case{title::kTypeDodger, 2}}) {
    SCOPED_TRACE(title::object_type_number(c.type));
    title::objects_delete_all();
    auto* killer =
        title::world_alloc<title::Entity>(title::Point2{0.0f, 0.0f}, c.type, "FixtureTwoParts");
    // The flicker shows the ghost through its outline copy, so the killer needs an outline.
    killer->outline = kSegment;
    killer->outline_count = 2;
    title::shape_ghost_replace_object(killer);
    ShapeGhost* ghost = FirstGhost();
    // A new ghost starts hidden, and this many updates bring it to its first change.
    for (int i = 0; i < title::kShapeGhostBlinkUpdates; ++i) ghost->update();  // now shown
    for (title::QuadBatch* b : title::global_quad_batches) {
      title::quad_batch_reset(*b);
      title::quad_batch_begin(*b);
    }
    title::object_draw(*ghost);
    EXPECT_EQ(title::object_glow_core_batch.used / 4, c.lines);
  }
  for (title::QuadBatch* b : title::global_quad_batches) title::quad_batch_reset(*b);
  title::vertex_ring_destroy();
}

// Removing the killer must not depend on memory: it is queued for deletion whether or not a ghost
// could be made.
TEST_F(ShapeGhosts, FailedAllocationsStillRemoveTheKiller) {
  GameObject* killer = Plain(title::kTypeDodger);
  title::world_alloc_inject_failures(0, 1);
  title::shape_ghost_replace_object(killer);
  EXPECT_EQ(Ghosts(), 0u);
  EXPECT_TRUE(killer->dead());
  // The ghost is made but its outline copy fails: it lives on, invisible.
  GameObject* second = Plain(title::kTypeDodger);
  // One allocation succeeds and the next fails, which puts the failure on the outline copy and not
  // on the ghost.
  title::world_alloc_inject_failures(1, 1);
  title::shape_ghost_replace_object(second);
  title::world_alloc_inject_failures(0, 0);
  ASSERT_EQ(Ghosts(), 1u);
  EXPECT_EQ(FirstGhost()->saved_outline, nullptr);
  // The count has to be 0 along with the null pointer, or code that walks the outline by its count
  // would read through null.
  EXPECT_EQ(FirstGhost()->saved_outline_count, 0);
}

}  // namespace

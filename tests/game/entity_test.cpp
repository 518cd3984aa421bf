// The Entity: its grid cell, its draw flags from the shape, the references it clears when it
// goes, and the three ways entities push each other apart.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "objects/entity_shape.h"
#include "tests/game/entity_fixtures.h"
#include "tests/game/object_fixtures.h"

namespace {

using namespace title;
using prismora::test::EntityWorld;
using prismora::test::FixturePlayer;

// An Entity that adds nothing but a radius, so the tests see the base behaviour alone. Type 40 is
// the default; the separation tests pass 41 where they need a partner of another type.
class Plain : public Entity {
 public:
  Plain(Point2 at, const char* shape_name = "FixtureFlat",
        title::ObjectType type = title::object_type_from_number(40))
      : Entity(at, type, shape_name) {
    // The separation numbers below rest on this value: two of these overlap when their centres are
    // less than 20 apart, so at x 100 and 110 the overlap is 20 - 10 = 10.
    radius = 10.0f;
  }
};

Plain* MakePlain(Point2 at, const char* shape_name = "FixtureFlat",
                 title::ObjectType type = title::object_type_from_number(40)) {
  return world_alloc<Plain>(at, shape_name, type);
}

// The members of one cell, from the head.
std::vector<void*> CellMembers(int32_t cell) {
  // The cell is a circular list and its head is a sentinel, not a member. The walk ends on coming
  // back to the head, so an empty cell, whose head links to itself, gives an empty vector.
  std::vector<void*> out;
  CellGridNode& head = entity_cell_grid[cell];
  for (CellGridNode* n = head.next; n != &head; n = n->next) out.push_back(n->owner);
  return out;
}

class EntityGrid : public EntityWorld {};

TEST_F(EntityGrid, ConstructionPlacesTheEntityAndMovesRelinkAtTheTail) {
  Plain* a = MakePlain({-1, -1});
  Plain* b = MakePlain({-2, -2});
  EXPECT_EQ(a->grid_node.cell, 1023);
  EXPECT_EQ(CellMembers(1023), (std::vector<void*>{a, b}));
  EXPECT_EQ(a->flags & (kFlagEntity | kFlagAfterMove), kFlagEntity | kFlagAfterMove);

  // Within its cell the entity keeps its place; into another it goes to the tail.
  a->position = {-3, -3};
  // Assigning the position relinks nothing by itself; the node changes cells in this call.
  entity_grid_update(*a);
  EXPECT_EQ(CellMembers(1023), (std::vector<void*>{a, b}));
  b->position = {-0.5f, 5.0f};
  entity_grid_update(*b);
  // b entered cell 0 first, so finding a behind it shows that a newcomer joins at the tail;
  // joining at the head would give {a, b}.
  a->position = {3, 3};
  entity_grid_update(*a);
  EXPECT_EQ(CellMembers(0), (std::vector<void*>{b, a}));
  EXPECT_TRUE(CellMembers(1023).empty());

  // Removal takes two steps, the request and then the deferred pass. The cell is read after the
  // second, when the node must be unlinked or the list would still lead to a deleted entity.
  object_defer_delete(a);
  objects_delete_deferred();
  EXPECT_EQ(CellMembers(0), (std::vector<void*>{b}));
}

TEST_F(EntityGrid, NonFinitePositionsStillHaveACell) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  Plain* e = MakePlain({nan, std::numeric_limits<float>::infinity()});
  // The cell number indexes entity_cell_grid, so it must stay within the array even for NaN and
  // infinity, which have no integer value to derive a cell from.
  EXPECT_GE(e->grid_node.cell, 0);
  EXPECT_LT(e->grid_node.cell, kCellGridCells);
}

TEST_F(EntityGrid, DrawFlagsFollowTheShapeAndTheOutlineSwitch) {
  struct Case {
    const char* what;
    const char* shape;
    bool outlines_on;
    uint32_t flags;  // of kFlagPreDraw | kFlagCustomDraw
  };
  const Case cases[] = {
      {"glowing shape with edges", "FixtureFlat", true, kFlagPreDraw | kFlagCustomDraw},
      {"edges without glow", "FixtureVelocity", true, kFlagCustomDraw},
      {"outlines off: the fallback outline", "FixtureFlat", false, kFlagPreDraw},
      {"no edge data: the fallback outline, still glowing", "FixtureNoEdges", true, kFlagPreDraw},
      {"unexported name: nothing from the shape", "NoSuchShape", true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Set before the entity is made, because the flags are checked straight after construction
    // with no move in between.
    entity_shape_outlines.value = c.outlines_on ? 1 : 0;
    Plain* e = MakePlain({0, 0}, c.shape);
    EXPECT_EQ(e->flags & (kFlagPreDraw | kFlagCustomDraw), c.flags);
    objects_delete_all();
  }
}

TEST_F(EntityGrid, TurningOutlinesOffTakesEffectAtTheNextMoveAndKeepsTheGlow) {
  Plain* e = MakePlain({0, 0});
  ASSERT_NE(e->flags & kFlagCustomDraw, 0u);
  entity_shape_outlines.value = 0;
  e->after_move();
  EXPECT_EQ(e->flags & kFlagCustomDraw, 0u);
  EXPECT_NE(e->flags & kFlagPreDraw, 0u);
}

TEST_F(EntityGrid, DestroyingAReferencedEntityClearsEveryTargetOnIt) {
  for (bool referenced : {true, false}) {
    SCOPED_TRACE(referenced ? "flagged 0x4000" : "not flagged");
    Plain* victim = MakePlain({0, 0});
    // The flag is what makes deletion look for references. Code that stores an entity in a target
    // must also set it on that entity, or the pointer keeps its old value after the entity is
    // gone, as the second run shows.
    if (referenced) victim->flags |= kFlagTargeted;
    Plain* chaser = MakePlain({50, 0});
    auto* homing = prismora::test::MakeTraced(1, kListPickups);  // a homing pickup's lock
    Plain* other = MakePlain({60, 0});
    chaser->target = victim;
    homing->target = victim;
    // The control: chaser survives, so this reference must too. It tells clearing the pointers to
    // the victim apart from clearing every target.
    other->target = chaser;
    object_defer_delete(victim);
    objects_delete_deferred();
    EXPECT_EQ(chaser->target, referenced ? nullptr : victim);
    EXPECT_EQ(homing->target, referenced ? nullptr : victim);
    EXPECT_EQ(other->target, chaser);
    objects_delete_all();
  }
}

TEST_F(EntityGrid, ACountedEntityIsCountedOnceAndUncountedOnce) {
  Plain* e = MakePlain({0, 0});
  object_mark_counted(*e);
  // Marking again must not add to the count. The deletion takes off one, so a count of 2 here
  // would leave 1 behind for good.
  object_mark_counted(*e);
  EXPECT_EQ(active_enemy_count, 1);
  object_defer_delete(e);
  objects_delete_deferred();
  EXPECT_EQ(active_enemy_count, 0);
}

class Separation : public EntityWorld {
 protected:
  // Counts the random words a step consumes by comparing whole generator states. It takes a plain
  // function pointer, so the lambdas passed in cannot capture, and the entities they use are
  // static locals.
  static uint32_t DrawsDuring(void (*step)()) {
    const MtRandom before = game_rng;
    step();
    // Replays the generator from the saved state until it matches.
    MtRandom replay = before;
    // The comparison comes before the draw, so a step that draws nothing returns 0 and the largest
    // count that can be found is 63.
    for (uint32_t n = 0; n < 64; ++n) {
      if (std::memcmp(&replay, &game_rng, sizeof replay) == 0) return n;
      rng_next_u32(replay);
    }
    // Outside the range of real counts, so a step that draws more than 63 words fails the caller's
    // comparison.
    return 999;
  }
};

TEST_F(Separation, OverlappingPairsGetEqualAndOppositePushes) {
  Plain* a = MakePlain({100, 100});
  Plain* b = MakePlain({110, 100});  // overlap 10 of radii 10 + 10
  // One call on a pushes both partners. They lie level, so the push has no y part, which is why y
  // is compared with exact zero.
  entity_separate_same_type(*a, a->radius, 1.0f);
  EXPECT_FLOAT_EQ(a->velocity.x, -10.0f * entity_separation_share);
  EXPECT_FLOAT_EQ(b->velocity.x, 10.0f * entity_separation_share);
  EXPECT_EQ(a->velocity.y, 0.0f);
  EXPECT_EQ(b->velocity.y, 0.0f);
}

TEST_F(Separation, OnlyOverlappingEntitiesOfTheSameTypeArePushed) {
  struct Case {
    const char* what;
    Point2 other_at;
    int32_t other_type;
    bool pushed;
  };
  // With radii of 10 + 10, x 115 is 15 away and overlaps by 5, while 120 is exactly 20 away and
  // does not count. The last row shares a's cell from 1024 units off, so sharing a cell is not
  // enough and the real distance must decide.
  const Case cases[] = {
      {"overlapping, same type", {115, 100}, 40, true},
      {"touching exactly: no overlap", {120, 100}, 40, false},
      {"overlapping, other type", {115, 100}, 41, false},
      {"1024 apart: same cell, no overlap", {100 + 1024, 100}, 40, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Plain* a = MakePlain({100, 100});
    Plain* b = MakePlain(c.other_at, "FixtureFlat", title::object_type_from_number(c.other_type));
    entity_separate_same_type(*a, a->radius, 1.0f);
    EXPECT_EQ(a->velocity.x != 0.0f, c.pushed);
    EXPECT_EQ(b->velocity.x != 0.0f, c.pushed);
    objects_delete_all();
  }
}

TEST_F(Separation, ACoincidentPairIsKickedWithFourWords) {
  static Plain* a;
  static Plain* b;
  a = MakePlain({100, 100});
  b = MakePlain({100, 100});
  // Coincident centres give no direction to push along, so random kicks part the pair: two words
  // for each object, as the count of 2 for a single kicked object in the next test confirms.
  EXPECT_EQ(DrawsDuring([] { entity_separate_same_type(*a, a->radius, 1.0f); }), 4u);
  EXPECT_NE(a->velocity.x, 0.0f);
  EXPECT_NE(b->velocity.x, 0.0f);
  EXPECT_LT(std::fabs(a->velocity.x), 1.0f);
}

TEST_F(Separation, APlayerPartnerIsHeldStillAndTheEntityTakesThePushTwice) {
  FixturePlayer* p = MakePlayer({110, 100});
  Plain* a = MakePlain({100, 100});
  entity_separate_same_type_or_players(*a, a->radius, 1.0f);
  // The player's half of the push goes to the entity as well: -20 times the share here, where the
  // same overlap between two entities gives -10 times.
  EXPECT_FLOAT_EQ(a->velocity.x, -2.0f * 10.0f * entity_separation_share);
  EXPECT_EQ(p->velocity.x, 0.0f);

  // Coincident, the player is kicked too; the extra object of the third variant is not.
  static Plain* b;
  // Placed well away from the first pair, since that entity has the same type and would otherwise
  // be pushed, or draw words, in this call too.
  b = MakePlain({300, 300});
  FixturePlayer* q = MakePlayer({300, 300});
  EXPECT_EQ(DrawsDuring([] { entity_separate_same_type_or_players(*b, b->radius, 1.0f); }), 4u);
  EXPECT_NE(q->velocity.x, 0.0f);
  static Plain* c;
  static Plain* extra;
  c = MakePlain({500, 300});
  extra = MakePlain({500, 300}, "FixtureFlat", title::object_type_from_number(41));
  // The extra object takes part although its type is 41, because it is passed in by hand. Only c
  // is kicked, hence two words instead of four.
  EXPECT_EQ(DrawsDuring([] { entity_separate_same_type_or(*c, c->radius, 1.0f, extra); }), 2u);
  EXPECT_EQ(extra->velocity.x, 0.0f);
}

}  // namespace

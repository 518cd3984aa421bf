// The ship's look: which shape and colour a Player takes from its look and look index, with the
// fixture data giving the plain shape, one look shape and one look record.
#include "foundation/datamodule/data_handle_pool.h"
#include "objects/player/player.h"
#include "objects/player/player_controls.h"
#include "objects/missing_data_log.h"
#include "objects/type_ids.h"
#include "tests/actors/actor_fixtures.h"
#include "tests/support/log_capture.h"
#include "tests/game/entity_fixtures.h"

namespace prismora::test {
namespace {

// The shapes are linked before the base setup runs, so they are already in place for it and for
// the first ship a test spawns.
class PlayerLookTest : public ActorTest {
 protected:
  void SetUp() override {
    LinkFixtureShapes();
    ActorTest::SetUp();
  }
};

// Each row spawns one ship and compares resolved pointers. The rows keep two choices apart: the
// colour follows the look's record, and the shape follows the look index. Look 2 with index 4 has
// the record's colour on the plain shape, while look 5 with index 1 has the second ship's shape
// but stays white because it has no record.
TEST_F(PlayerLookTest, LookTable) {
  title::ResourceHandle plain{}, ship2{};
  title::module_find_export(&plain, "Player");
  title::module_find_export(&ship2, "PlayerShip2");
  // If the plain shape were missing, the rows that expect it could pass by comparing null with
  // null, so the test stops here first.
  ASSERT_NE(plain.resolve(), nullptr);
  struct Case {
    const char* what;
    int32_t look, look_index;
    const title::ResourceHandle* shape;
    title::Vec4 colour;
    bool look_record;
  };
  const title::Vec4 white{1.0f, 1.0f, 1.0f, 1.0f};
  const Case cases[] = {
      {"plain ship", 0, 1, &plain, white, false},
      {"look 2 with its ship", 2, 1, &ship2, {1.0f, 0.5f, 0.2f, 1.0f}, true},
      {"look 3: its record is missing", 3, 1, &ship2, white, false},
      {"look 5: no record, still the look index's ship", 5, 1, &ship2, white, false},
      {"look index 4 keeps the plain shape", 2, 4, &plain, {1.0f, 0.5f, 0.2f, 1.0f}, true},
      {"look 1, its ship missing: the shape resolves to nothing", 1, 0, nullptr, white, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    title::Player* p = title::player_spawn({0.0f, 0.0f}, 0, 0, 0, 0, c.look, c.look_index);
    // A null shape in a row means that the handle must resolve to nothing, which also shows that
    // the ship does not quietly take the plain shape instead.
    if (c.shape != nullptr) {
      EXPECT_EQ(p->shape.resolve(), c.shape->resolve());
    } else {
      EXPECT_EQ(p->shape.resolve(), nullptr);
    }
    EXPECT_EQ(p->colour.x, c.colour.x);
    EXPECT_EQ(p->colour.y, c.colour.y);
    EXPECT_EQ(p->colour.z, c.colour.z);
    EXPECT_EQ(p->colour.w, 1.0f);
    EXPECT_EQ(p->look_handle.resolve() != nullptr, c.look_record);
    // Every row spawns into slot 0 of side 0, so the ship is removed before the next row builds
    // its own.
    title::objects_delete_all();
  }
}

// The numbers after the position are steering pad 1, aiming pad 3, side 1 and slot 2, then look 0
// and look index 0. They differ from one another so that a mix-up of slot and side would show.
TEST_F(PlayerLookTest, ConstructionSetsTheShipUp) {
  // The slot is reset first, so the player pointer found in it afterwards can only come from this
  // construction.
  title::game_state.slots[2] = title::PlayerSlot{};
  title::Player* p = title::player_spawn({12.0f, 34.0f}, 1, 3, 1, 2, 0, 0);
  EXPECT_EQ(p->type_id, title::kTypePlayer);
  EXPECT_EQ(p->flags & title::kFlagPlayerShip, title::kFlagPlayerShip);
  EXPECT_EQ(title::game_state.slots[2].player, p);
  EXPECT_EQ(p->shield_time, title::player_spawn_shield_time);
  EXPECT_EQ(p->shield_shown, 1);
  EXPECT_EQ(p->outline_count, title::kShipShieldOutlinePoints);
  EXPECT_EQ(p->radius, title::player_radius);
  EXPECT_EQ(p->previous_position.x, 12.0f);
  // The stamp need not equal the clock: it may run ahead by up to one frame, so the test checks a
  // range.
  EXPECT_GE(p->created_stamp, title::game_state.game_clock);
  EXPECT_LE(p->created_stamp, title::game_state.game_clock + title::frame_time);
  // The table's ring closes on itself, and its ship part is the ship outline.
  EXPECT_EQ(title::player_outline_table[0].x, title::player_ship_outline[0].x);
  // The ring occupies entries 16 to 95, and its last point falls on its first again, within
  // rounding.
  EXPECT_NEAR(title::player_outline_table[95].x, title::player_outline_table[16].x, 1e-3f);
  EXPECT_NEAR(title::player_outline_table[95].y, title::player_outline_table[16].y, 1e-3f);
  p->destroy(true);
  EXPECT_EQ(title::game_state.slots[2].player, nullptr);
  // An empty list is a sentinel whose next pointer leads back to itself.
  EXPECT_EQ(title::object_lists[title::kListPlayers].next,
            &title::object_lists[title::kListPlayers]);
}

TEST_F(PlayerLookTest, TheOutlineTableIsBuiltByTheFirstShipOnly) {
  title::player_spawn({0.0f, 0.0f}, 0, 0, 0, 0, 0, 0);
  const title::Point2 saved = title::player_outline_table[20];
  // The marker works as a probe: a second ship that rebuilt the table would overwrite 999 with a
  // real point.
  title::player_outline_table[20] = {999.0f, 999.0f};
  title::player_spawn({0.0f, 0.0f}, 0, 0, 0, 1, 0, 0);
  EXPECT_EQ(title::player_outline_table[20].x, 999.0f);
  // The table is global and later ships do not rebuild it, so the true point has to be put back
  // for the tests that follow.
  title::player_outline_table[20] = saved;
}

// Logging is remembered by name, so the names here belong to this test alone. One that had been
// logged before would stay silent and give no match. Three calls for each name must leave one line
// each.
TEST_F(PlayerLookTest, MissingDataIsLoggedOncePerName) {
  ScopedLogCapture log;
  for (int i = 0; i < 3; ++i) {
    title::actor_log_missing_once("look record", "LookOnlyThisTest", "default colour");
    title::actor_log_missing_once("ship shape", "ShipOnlyThisTest", "fallback outline");
  }
  EXPECT_EQ(log.Matching({"look record 'LookOnlyThisTest' is missing"}).size(), 1u) << log.All();
  EXPECT_EQ(log.Matching({"ship shape 'ShipOnlyThisTest' is missing"}).size(), 1u) << log.All();
}

}  // namespace
}  // namespace prismora::test

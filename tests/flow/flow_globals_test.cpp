// The game flow's globals as the construction sequence builds them: the registry rows in order
// with their defaults and ranges, the game state's slot floats at rest, the stage records zero,
// and a fixed seed before the wave script's state is reset.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/global_construction.h"
#include "foundation/global_families.h"
#include "foundation/random.h"
#include "flow/flow_globals.h"
#include "objects/game_state.h"
#include "flow/scripted_mode.h"
#include "flow/session.h"

namespace title {
namespace {

// Runs the game flow's initializers over storage that has been dirtied on purpose, then inspects
// what they left behind. SetUp first runs the exit routines, puts an empty registry head in place,
// plants values that are not at rest, and only then constructs. One test walks the linked registry
// from its head and compares it with a table. The other reads the plain storage and the random
// generator. TearDown runs the exit routines again, so one test's construction does not leak into
// the next.
class FlowGlobalsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    globals_run_exit_routines();
    named_var_registry = NamedVar{};
    named_var_registry_changed = 0;
    // The sevens here and the 9.0f below make construction do the clearing. If the storage were
    // zero already, the test of the records and slot floats would pass even when no initializer
    // had run.
    for (StageRecord& r : script_stage_records) r = {7, 7, 7, 7, 7};
    game_state.slots[2].confine_rect[1] = 9.0f;
    const GlobalInitializer head[] = {{432, global_registry_head}};
    const InitializerBlock blocks[] = {game_flow_initializers(), head};
    // A fatal failure in SetUp makes googletest skip the test body but still call TearDown, so no
    // test reads half-built globals.
    ASSERT_TRUE(globals_construct(blocks));
  }
  void TearDown() override { globals_run_exit_routines(); }
};

TEST_F(FlowGlobalsTest, TheRowsInOrderWithTheirDefaultsAndRanges) {
  struct Row {
    const char* name;
    int32_t type;
    // One double serves three kinds of row because the defaults in the table, such as 400, 0.5 and
    // 120, are exact in binary. A default like 0.1 would not equal its own float copy.
    double value;  // flags and integers too
    double min, max;  // both 0: no range
  };
  const std::vector<Row> rows = {
      {"input_block_switch", kNamedVarFlag, 0, 0, 0},
      {"free_look_play_switch", kNamedVarFlag, 0, 0, 0},
      {"progress_max", kNamedVarInt, 400, 0, 0},
      {"view_follow", kNamedVarFlag, 1, 0, 0},
      {"attract_attractors", kNamedVarFlag, 0, 0, 0},
      {"attract_screen", kNamedVarFlag, 0, 0, 0},
      {"flow_spare_a", kNamedVarFloat, 1.0, 0, 10},
      {"flow_spare_b", kNamedVarFloat, 0.5, 0, 1},
      {"view_debug_draw", kNamedVarFlag, 0, 0, 0},
      {"view_shake_enabled", kNamedVarFlag, 0, 0, 0},
      {"script_override", kNamedVarInt, -1, -1, 19},
      {"start_stage", kNamedVarInt, 0, 0, 19},
      {"slide_stiffness", kNamedVarFloat, 120, 0, 1000},
      {"slide_damping", kNamedVarFloat, 12, 0, 100},
      {"sway_stiffness", kNamedVarFloat, 60, 0, 1000},
      {"sway_damping", kNamedVarFloat, 0, 0, 100},
      {"script_debug_reset", kNamedVarRoutine, 0, 0, 0},
      {"script_debug_end_stage_1", kNamedVarRoutine, 0, 0, 0},
      {"script_debug_end_stage_2", kNamedVarRoutine, 0, 0, 0},
      {"script_debug_end_stage_3", kNamedVarRoutine, 0, 0, 0},
      {"attractor_spawn_block", kNamedVarFlag, 0, 0, 0},
      {"spawning_disabled", kNamedVarFlag, 0, 0, 0},
      {"test_spawn_code", kNamedVarReference, 19, 0, 0},
      {"test_spawn_random_positions", kNamedVarRoutine, 0, 0, 0},
      {"test_spawn_edge_line_0", kNamedVarRoutine, 0, 0, 0},
      {"test_spawn_edge_line_1", kNamedVarRoutine, 0, 0, 0},
      {"test_spawn_edge_line_2", kNamedVarRoutine, 0, 0, 0},
      {"test_spawn_edge_line_3", kNamedVarRoutine, 0, 0, 0},
      {"test_spawn_rings_around_lead", kNamedVarRoutine, 0, 0, 0},
      {"test_spawn_nothing", kNamedVarRoutine, 0, 0, 0},
      {"test_spawn_row_across_lead", kNamedVarRoutine, 0, 0, 0},
      {"test_spawn_count", kNamedVarInt, 1, 1, 250},
      {"director_debug_bump", kNamedVarRoutine, 0, 0, 0},
  };
  std::vector<const NamedVar*> entries;
  // The list is circular and its head is itself a NamedVar, so the walk starts behind the head and
  // stops on meeting it again. The head is not counted as a row.
  for (const NamedVar* v = named_var_registry.next; v != &named_var_registry; v = v->next) {
    entries.push_back(v);
  }
  // Fatal, because the loop below indexes entries by the table's size.
  ASSERT_EQ(entries.size(), rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    const Row& r = rows[i];
    const NamedVar* v = entries[i];
    EXPECT_EQ(std::string(v->name), r.name) << i;
    EXPECT_EQ(v->type, r.type) << r.name;
    // The entry's own type picks the cast, not the table's, so a row of the wrong type is reported
    // above without being read as something it is not. Routine rows end in the default branch:
    // only their name and type are compared.
    switch (v->type) {
      case kNamedVarFlag:
        EXPECT_EQ(static_cast<const TunableFlag*>(v)->value, r.value) << r.name;
        break;
      case kNamedVarInt: {
        const auto* t = static_cast<const TunableInt*>(v);
        EXPECT_EQ(t->value, r.value) << r.name;
        EXPECT_EQ(t->min, r.min) << r.name;
        EXPECT_EQ(t->max, r.max) << r.name;
        break;
      }
      case kNamedVarFloat: {
        const auto* t = static_cast<const TunableFloat*>(v);
        EXPECT_EQ(t->value, r.value) << r.name;
        EXPECT_EQ(t->min, r.min) << r.name;
        EXPECT_EQ(t->max, r.max) << r.name;
        break;
      }
      case kNamedVarReference:
        EXPECT_EQ(static_cast<const NamedVarRefInt*>(v)->value, r.value) << r.name;
        break;
      default:
        break;
    }
  }
}

TEST_F(FlowGlobalsTest, StageRecordsSlotFloatsAndTheSeed) {
  for (const StageRecord& r : script_stage_records) {
    // The OR is zero only when all five fields are zero; in a sum, a negative field could cancel a
    // positive one.
    EXPECT_EQ(r.grade | r.expected_value | r.scheduled | r.collected | r.kills, 0);
  }
  EXPECT_EQ(game_state.slots[2].confine_rect[1], 0.0f);
  // The stage map's first layout drew its 20 words from the fixed seed, and nothing else did.
  MtRandom expected{};
  rng_seed(expected, kConstructionSeed);
  for (int32_t i = 0; i < 20; ++i) rng_next_u32(expected);
  // Compares word 21 of both sequences. One draw more or fewer during construction would leave
  // game_rng at another place in the sequence.
  EXPECT_EQ(rng_next_u32(game_rng), rng_next_u32(expected));
}

}  // namespace
}  // namespace title

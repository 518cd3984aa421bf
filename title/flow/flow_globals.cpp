/*
 * Defines the flow's tunables, stage records and debug commands, and lists in one table how each
 * is set up. The definitions carry no names, defaults or ranges; a variable gets these when its
 * table entry runs, so code that reads one earlier sees only its bare initial state. Some entries
 * prepare state instead: the game state block, the stage records and the stage map.
 * game_flow_initializers() hands the table to the construction sequence, and nothing here runs the
 * entries itself.
 */
#include "flow/flow_globals.h"

#include "foundation/global_families.h"
#include "foundation/random.h"
#include "flow/game_state_reset.h"
#include "flow/script_load.h"
#include "flow/scripted_mode.h"
#include "flow/stage_map.h"
#include "flow/session.h"
#include "wave_script/spawn_codes.h"

namespace title {

TunableFlag input_block_switch;
TunableFlag free_look_play_switch;
// Starts at 400. Its initializer passes no range, unlike those of the other integer tunables here.
TunableInt progress_max;
// The one flag in this group whose initializer sets it to true; the others start false.
TunableFlag view_follow;
TunableFlag attract_attractors;
TunableFlag attract_screen;
TunableFloat flow_spare_a;
TunableFloat flow_spare_b;
TunableFlag view_debug_draw;
TunableFlag view_shake_enabled;
// -1 is both the default and the lowest value allowed, so "no override" lies just below the first
// stage, 0.
TunableInt script_override;
TunableInt start_stage;
TunableFloat slide_stiffness;
TunableFloat slide_damping;
TunableFloat sway_stiffness;
TunableFloat sway_damping;
TunableFlag attractor_spawn_block;
TunableFlag spawning_disabled;
// A named reference, not a plain tunable: its initializer ties it to a separate storage word and
// gives it a default code.
NamedVarRefInt test_spawn_code;
TunableInt test_spawn_count;
StageRecord script_stage_records[kStageCount];

namespace {

// The storage word of test_spawn_code's reference; the entry's own value is what is read.
int32_t test_spawn_code_storage = 0;

// Each entry is passed by reference to global_command_entry along with its name and function. They
// stay file-local because the rest of the code shown has no need of them.
CommandEntry script_debug_reset_entry;
CommandEntry script_debug_end_stage_1_entry;
CommandEntry script_debug_end_stage_2_entry;
CommandEntry script_debug_end_stage_3_entry;
CommandEntry test_spawn_random_positions_entry;
CommandEntry test_spawn_edge_line_0_entry;
CommandEntry test_spawn_edge_line_1_entry;
CommandEntry test_spawn_edge_line_2_entry;
CommandEntry test_spawn_edge_line_3_entry;
CommandEntry test_spawn_rings_around_lead_entry;
CommandEntry test_spawn_nothing_entry;
CommandEntry test_spawn_row_across_lead_entry;
CommandEntry director_debug_bump_entry;

// Stages count from 0, so the highest valid one is the count less one. It is the upper limit of
// both script_override and start_stage, which therefore follow a change of kStageCount.
constexpr int32_t kLastStage = kStageCount - 1;
constexpr int32_t kTestSpawnCodeDefault = spawn_code_number(kSpawnChainRoot);

// Assigns a fresh value to each record, so running it again leaves the same state as running it
// once.
void StageRecordsClear() {
  for (StageRecord& r : script_stage_records) r = {};
}

// The stage map's reset draws from the game generator: seed it first, so the draws are the same
// at every start-up.
void StageMapConstruct() {
  rng_seed(game_rng, kConstructionSeed);
  stage_map_reset();
}

// At exit the command list frees its commands and its storage.
void ScriptCommandTableExit() {
  // Nothing is cleared at construction time; this step only registers the clearing. The lambda
  // ignores its argument, so a null context is enough.
  globals_atexit([](void*) { script_commands_clear(); }, nullptr);
}
// Constructs no object of its own and only registers an exit routine, as the last step of this
// table.
void FlowEmptyExit() { globals_atexit(empty_exit_routine, nullptr); }

// The number in front of each entry is its construction index. The indexes jump from 11 to 30, so
// a position in the array is not an index. A new tunable needs both a definition above and an
// entry here, or it keeps no name, default or range. Entry 44 clears the stage records before
// entry 45 seeds the generator and resets the stage map; keep those two in that order. The lambdas
// capture nothing and reach the globals directly, which lets the whole table be constant.
constexpr GlobalInitializer kInitializers[] = {
    {8, [] { global_flag_tunable(input_block_switch, "input_block_switch", false); }},
    {9, [] { global_flag_tunable(free_look_play_switch, "free_look_play_switch", false); }},
    {10, [] { global_inline_int_tunable(progress_max, "progress_max", 400); }},
    {11, [] { game_state_block_construct(game_state); }},
    {30, [] { global_flag_tunable(view_follow, "view_follow", true); }},
    {31, [] { global_flag_tunable(attract_attractors, "attract_attractors", false); }},
    {32, [] { global_flag_tunable(attract_screen, "attract_screen", false); }},
    {33, [] { global_float_tunable(flow_spare_a, "flow_spare_a", 1.0f, 0.0f, 10.0f); }},
    {34, [] { global_float_tunable(flow_spare_b, "flow_spare_b", 0.5f, 0.0f, 1.0f); }},
    {35, [] { global_flag_tunable(view_debug_draw, "view_debug_draw", false); }},
    {36, [] { global_flag_tunable(view_shake_enabled, "view_shake_enabled", false); }},
    {37, [] { global_int_tunable(script_override, "script_override", -1, -1, kLastStage); }},
    {38, [] { global_int_tunable(start_stage, "start_stage", 0, 0, kLastStage); }},
    {39, [] { global_float_tunable(slide_stiffness, "slide_stiffness", 120.0f, 0.0f, 1000.0f); }},
    {40, [] { global_float_tunable(slide_damping, "slide_damping", 12.0f, 0.0f, 100.0f); }},
    {41, [] { global_float_tunable(sway_stiffness, "sway_stiffness", 60.0f, 0.0f, 1000.0f); }},
    {42, [] { global_float_tunable(sway_damping, "sway_damping", 0.0f, 0.0f, 100.0f); }},
    {43, ScriptCommandTableExit},
    {44, StageRecordsClear},
    {45, StageMapConstruct},
    {46, [] { global_command_entry(script_debug_reset_entry, "script_debug_reset",
                                   stage_map_debug_reset, 0); }},
    {47, [] { global_command_entry(script_debug_end_stage_1_entry, "script_debug_end_stage_1",
                                   stage_finish_cleared, 0); }},
    {48, [] { global_command_entry(script_debug_end_stage_2_entry, "script_debug_end_stage_2",
                                   stage_finish_failed, 0); }},
    {49, [] { global_command_entry(script_debug_end_stage_3_entry, "script_debug_end_stage_3",
                                   stage_finish_timeout, 0); }},
    {50, [] { global_flag_tunable(attractor_spawn_block, "attractor_spawn_block", false); }},
    {51, [] { global_flag_tunable(spawning_disabled, "spawning_disabled", false); }},
    {52, [] { global_var_ref_int(test_spawn_code, "test_spawn_code", &test_spawn_code_storage,
                                 kTestSpawnCodeDefault); }},
    {53, [] { global_command_entry(test_spawn_random_positions_entry,
                                   "test_spawn_random_positions", test_spawn_random_positions,
                                   0); }},
    {54, [] { global_command_entry(test_spawn_edge_line_0_entry, "test_spawn_edge_line_0",
                                   test_spawn_edge_line_0, 0); }},
    {55, [] { global_command_entry(test_spawn_edge_line_1_entry, "test_spawn_edge_line_1",
                                   test_spawn_edge_line_1, 0); }},
    {56, [] { global_command_entry(test_spawn_edge_line_2_entry, "test_spawn_edge_line_2",
                                   test_spawn_edge_line_2, 0); }},
    {57, [] { global_command_entry(test_spawn_edge_line_3_entry, "test_spawn_edge_line_3",
                                   test_spawn_edge_line_3, 0); }},
    {58, [] { global_command_entry(test_spawn_rings_around_lead_entry,
                                   "test_spawn_rings_around_lead", test_spawn_rings_around_lead,
                                   0); }},
    {59, [] { global_command_entry(test_spawn_nothing_entry, "test_spawn_nothing",
                                   test_spawn_nothing, 0); }},
    {60, [] { global_command_entry(test_spawn_row_across_lead_entry,
                                   "test_spawn_row_across_lead", test_spawn_row_across_lead, 0); }},
    {61, [] { global_int_tunable(test_spawn_count, "test_spawn_count", 1, kTestSpawnCountMin,
                                 kTestSpawnCountMax); }},
    {62, [] { global_command_entry(director_debug_bump_entry, "director_debug_bump",
                                   director_debug_bump, 0); }},
    {63, FlowEmptyExit},
};

}  // namespace

// The table has static storage, so a block that refers to it stays valid for the whole run.
InitializerBlock game_flow_initializers() { return kInitializers; }

}  // namespace title

namespace title {

// The test action that makes nothing: its entry exists so the list of actions is complete.
void test_spawn_nothing(int32_t /*argument*/) {}

}  // namespace title

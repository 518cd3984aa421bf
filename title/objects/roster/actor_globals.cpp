/*
 * Builds the numbered table of start-up steps for the player, shot, blast and enemy modules and
 * hands it out as one block. Nothing is registered while the table is built: each row holds a
 * small lambda, and running it registers a flag, tunable, colour, reference or command under a
 * text name, fills an outline table, or books the bullet grid's release at exit. Until its row has
 * run, a global has neither its name nor its default, so code that reads it must come later.
 * Ranged tunables carry their limits with them, and the actors clamp to those on reading.
 */
#include "objects/roster/actor_globals.h"

#include <new>

#include "foundation/global_families.h"
#include "objects/enemies/arc_guard.h"
#include "objects/player/blast.h"
#include "objects/enemies/charger.h"
#include "objects/enemies/dodger.h"
#include "objects/player/bullet.h"
#include "objects/enemies/inflater.h"
#include "objects/enemies/knockback_blob.h"
#include "objects/player/player.h"
#include "objects/player/player_controls.h"
#include "objects/enemies/shooter.h"
#include "objects/enemies/spin_homer.h"
#include "objects/enemies/splitter.h"
#include "objects/enemies/splitter_piece.h"
#include "objects/enemies/tail_leader.h"
#include "objects/enemies/tail_segment.h"
#include "objects/enemies/wanderer.h"
#include "objects/enemies/wobble_chaser.h"
#include "objects/cell_grids.h"
#include "objects/player_queries.h"

namespace title {

// These three have external linkage for use by other modules. The variables in the unnamed
// namespace below can be reached from elsewhere only through the registry name their row gives
// them.
TunableFlag player_invulnerable;
TunableFlag player_keep_stick_input;
TunableFloat player_exhaust_speed_factor;

namespace {

// Registered with the rest of the module's rows; no code reads them.
TunableFloat player_spare_factor;
NamedVarRefInt player_spare_reference;
int32_t player_spare_storage = 0;
TunableFloat shooter_spare_interval;

// Rows 135 to 138 bind these entries to the four handlers below. They have static storage, so they
// outlive the start-up call that fills them in.
CommandEntry player_cmd_extra_life;
CommandEntry player_cmd_extra_bomb;
CommandEntry player_cmd_game_over;
CommandEntry player_cmd_mark_leader;

// The handlers take the int32_t a command entry passes and ignore it, so one command makes one
// call whatever number comes with it.
void ExtraLife(int32_t) { player_award_extra_life(); }
void ExtraBomb(int32_t) { player_award_extra_bomb(); }
void GameOver(int32_t) { player_game_over(); }
void MarkLeader(int32_t) { player_mark_leader(); }

// The shared range limits of the module's tunables.
constexpr float kRangeLow = 0.0f;
// Serves as the upper limit of several factors and also as the default of player_spare_factor, so
// a change here moves both.
constexpr float kRangeUnit = 1.0f;
constexpr float kRangeWide = 100.0f;
// Caps both shooter_shot_speed and wanderer_look_ahead, so widening it for one widens it for the
// other.
constexpr float kRangeSpeed = 2000.0f;
// The Wanderer's dampings, read clamped to their range, stay below 1 whatever the registry holds.
constexpr float kWandererDampingDefault = 0.9f;
constexpr float kWandererDampingMax = 0.99f;
static_assert(kWandererDampingDefault < 1.0f && kWandererDampingMax < 1.0f);
// A fire interval of 0 would fire every update; the range keeps a floor.
constexpr float kFireIntervalMin = 0.05f;
// Stops the build if the floor is ever set to 0, since a clamped read could then return 0 again.
static_assert(kFireIntervalMin > 0.0f);
// Also the ceiling of shooter_spare_interval, whose floor is 0 rather than kFireIntervalMin.
constexpr float kFireIntervalMax = 10.0f;

// Booked for exit by row 144 with the address of bullet_cell_grid rather than its value, so it
// frees whatever block the pointer holds at that time, even one made after the booking. A null
// pointer leaves nothing to free. The raw operator delete runs no destructor, so the block must
// come from the matching operator new. Clearing the pointer afterwards makes a second call do
// nothing.
void ReleaseBulletGrid(void* word) {
  auto** grid = static_cast<CellGridNode**>(word);
  if (*grid == nullptr) return;
  ::operator delete(*grid);
  *grid = nullptr;
}

// N is deduced from the array, so the whole table is covered and resizing it needs no change here.
// T must accept two floats in braces; each point becomes {0, 0}.
template <class T, int N>
void FillDefault(T (&table)[N]) {
  for (T& p : table) p = T{kRangeLow, kRangeLow};
}

// Points first..N-1 of a table whose leading points are fixed data.
template <class T, int N>
void FillDefaultFrom(T (&table)[N], int first) {
  // Row 176 starts at kArcGuardBodyPoints, so the fixed points before it keep their data. A first
  // of N or more writes nothing; a negative one would write before the array.
  for (int i = first; i < N; ++i) table[i] = T{kRangeLow, kRangeLow};
}

// The Charger's thrust is added each update while charging: the top charging speed is
// thrust x damping / (1 - damping).
constexpr float kChargerThrustMax = 200.0f;
// A damping of 1 or more would never bring the ArcGuard to rest.
constexpr float kArcGuardDampingMin = 0.5f;
// Shared by both ArcGuard dampings, spin and body, so the assertion below covers the two together.
constexpr float kArcGuardDampingMax = 0.99f;
static_assert(kArcGuardDampingMax < 1.0f);

// The rows stand in ascending order of their numbers, 133 to 184 without a gap; the number is the
// step's place in the title's construction sequence. The lambdas capture nothing, which lets the
// table be a compile-time constant, and they can still name the globals directly because those
// have static storage.
constexpr GlobalInitializer kInitializers[] = {
    {133, [] { global_flag_tunable(player_invulnerable, "player_invulnerable", false); }},
    {134, [] { global_flag_tunable(player_keep_stick_input, "player_keep_stick_input", false); }},
    {135, [] {
       global_command_entry(player_cmd_extra_life, "player_cmd_extra_life", ExtraLife, 0);
     }},
    {136, [] {
       global_command_entry(player_cmd_extra_bomb, "player_cmd_extra_bomb", ExtraBomb, 0);
     }},
    {137, [] { global_command_entry(player_cmd_game_over, "player_cmd_game_over", GameOver, 0); }},
    {138, [] {
       global_command_entry(player_cmd_mark_leader, "player_cmd_mark_leader", MarkLeader, 0);
     }},
    {139, [] {
       global_float_tunable(player_exhaust_speed_factor, "player_exhaust_speed_factor",
                            player_exhaust_speed_factor_default, kRangeLow, kRangeWide);
     }},
    {140, [] {
       global_float_tunable(player_spare_factor, "player_spare_factor", kRangeUnit, kRangeLow,
                            kRangeWide);
     }},
    {141, [] {
       global_var_ref_int(player_spare_reference, "player_spare_reference",
                          &player_spare_storage, 0);
     }},
    {142, [] { FillDefault(player_outline_table); }},
    {143, [] {
       // The registry name differs from the variable's: bullet_glow_size is registered as
       // bullet_glow_size_factor. The same goes for charger_thrust, inflater_growth,
       // arc_guard_push and knockback_push, so search for the string as well when tracing a
       // setting.
       global_float_tunable(bullet_glow_size, "bullet_glow_size_factor", 3.0f, kRangeLow,
                            kRangeWide);
     }},
    {144, [] { globals_atexit(ReleaseBulletGrid, &bullet_cell_grid); }},
    {145, [] { FillDefault(ring_outline_table); }},
    {146, [] { FillDefault(wobble_chaser_outline); }},
    {147, [] {
       // With a damping of 0.9, for example, the default of 20 gives a top speed of 20 x 0.9 / 0.1
       // = 180, and the ceiling of 200 gives 1800.
       global_float_tunable(charger_thrust, "charger_charge_thrust", 20.0f, kRangeLow,
                            kChargerThrustMax);
     }},
    {148, [] {
       global_float_tunable(charger_deflect_push, "charger_deflect_push", 0.3f, kRangeLow,
                            kRangeUnit);
     }},
    {149, [] {
       global_float_tunable(charger_deflect_kick, "charger_deflect_kick", 0.5f, kRangeLow,
                            kRangeUnit);
     }},
    {150, [] {
       global_float_tunable(charger_deflect_kick_falloff, "charger_deflect_kick_falloff", 1.0f,
                            kRangeLow, kRangeWide);
     }},
    {151, [] {
       global_float_tunable(charger_deflect_pause, "charger_deflect_pause", 0.5f, kRangeLow,
                            kRangeUnit);
     }},
    {152, [] { FillDefault(charger_outline); }},
    {153, [] {
       global_float_tunable(wanderer_thrust, "wanderer_thrust", 12.0f, kRangeLow, kRangeWide);
     }},
    {154, [] {
       // A clamped read turns a registry value of 1.5 into 0.99 and NaN into 0, because
       // tunable_read returns the minimum for a value that fails its >= test.
       global_float_tunable(wanderer_damping, "wanderer_damping", kWandererDampingDefault,
                            kRangeLow, kWandererDampingMax);
     }},
    {155, [] {
       global_float_tunable(wanderer_turn_damping, "wanderer_turn_damping", kWandererDampingDefault,
                            kRangeLow, kWandererDampingMax);
     }},
    {156, [] {
       global_float_tunable(wanderer_look_ahead, "wanderer_look_ahead", 60.0f, kRangeLow,
                            kRangeSpeed);
     }},
    {157, [] {
       global_float_tunable(wanderer_turn_gain, "wanderer_turn_gain", 0.2f, kRangeLow, kRangeUnit);
     }},
    {158, [] {
       global_float_tunable(wanderer_turn_max, "wanderer_turn_max", 0.15f, kRangeLow, kRangeUnit);
     }},
    {159, [] { global_vec4_tunable(wanderer_colour, "wanderer_colour", 1.0f, 0.5f, 0.3f, 1.0f); }},
    {160, [] { global_vec4_tunable(shooter_colour, "shooter_colour", 1.0f, 0.8f, 0.2f, 1.0f); }},
    {161, [] {
       global_float_tunable(shooter_shot_speed, "shooter_shot_speed", 300.0f, kRangeLow,
                            kRangeSpeed);
     }},
    {162, [] {
       // Through a clamped read a registry value of 0 becomes 0.05 and one of 60 becomes 10.
       global_float_tunable(shooter_fire_interval, "shooter_fire_interval", 1.5f,
                            kFireIntervalMin, kFireIntervalMax);
     }},
    {163, [] {
       global_float_tunable(shooter_spare_interval, "shooter_spare_interval", 0.5f, kRangeLow,
                            kFireIntervalMax);
     }},
    {164, [] { global_inline_float_tunable(inflater_growth, "inflater_grow_step", 1.0f); }},
    {165, [] {
       global_vec4_tunable(blast_colour_bomb, "blast_colour_bomb", 1.0f, 0.6f, 0.3f, 1.0f);
     }},
    {166, [] {
       global_vec4_tunable(blast_colour_other, "blast_colour_other", 0.5f, 0.6f, 1.0f, 1.0f);
     }},
    {167, [] {
       global_vec4_tunable(tail_segment_colour, "tail_segment_colour", 0.2f, 0.8f, 0.9f, 0.9f);
     }},
    {168, [] {
       global_vec4_tunable(tail_leader_colour, "tail_leader_colour", 1.0f, 1.0f, 0.6f, 1.0f);
     }},
    {169, [] {
       global_vec4_tunable(arc_guard_colour, "arc_guard_colour", 0.3f, 0.8f, 1.0f, 1.0f);
     }},
    {170, [] {
       global_float_tunable(arc_guard_aim_offset, "arc_guard_aim_offset", 0.25f, kRangeLow,
                            kRangeUnit);
     }},
    {171, [] {
       global_float_tunable(arc_guard_turn_gain, "arc_guard_turn_gain", 0.05f, kRangeLow,
                            kRangeUnit);
     }},
    {172, [] {
       // Unlike arc_guard_damping, the spin damping may go down to 0; only the ceiling below 1 is
       // the same.
       global_float_tunable(arc_guard_spin_damping, "arc_guard_spin_damping", 0.8f, kRangeLow,
                            kArcGuardDampingMax);
     }},
    {173, [] {
       global_float_tunable(arc_guard_approach, "arc_guard_approach", 3.0f, kRangeLow,
                            kRangeWide);
     }},
    {174, [] {
       global_float_tunable(arc_guard_thrust, "arc_guard_thrust", 2.0f, kRangeLow, kRangeWide);
     }},
    {175, [] {
       // The floor is 0.5 here, so a registry value of 0.2 reads as 0.5 and one of 1.2 as 0.99.
       global_float_tunable(arc_guard_damping, "arc_guard_damping", 0.94f, kArcGuardDampingMin,
                            kArcGuardDampingMax);
     }},
    {176, [] { FillDefaultFrom(arc_guard_outline, kArcGuardBodyPoints); }},
    {177, [] {
       global_float_tunable(arc_guard_push, "arc_guard_deflect_factor", 0.3f, kRangeLow,
                            kRangeUnit);
     }},
    {178, [] {
       global_vec4_tunable(splitter_colour, "splitter_colour", 1.0f, 0.35f, 0.7f, 1.0f);
     }},
    {179, [] {
       global_vec4_tunable(knockback_blob_colour, "knockback_blob_colour", 1.0f, 0.45f, 0.1f,
                           1.0f);
     }},
    {180, [] {
       global_float_tunable(knockback_push, "knockback_blob_push_factor", 0.3f, kRangeLow,
                            kRangeUnit);
     }},
    {181, [] { FillDefault(knockback_blob_outline); }},
    {182, [] {
       global_vec4_tunable(splitter_piece_colour, "splitter_piece_colour", 1.0f, 0.65f, 0.85f,
                           1.0f);
     }},
    {183, [] {
       global_vec4_tunable(spin_homer_colour, "spin_homer_colour", 1.0f, 0.2f, 1.0f, 1.0f);
     }},
    {184, [] { global_vec4_tunable(dodger_colour, "dodger_colour", 0.2f, 1.0f, 0.3f, 1.0f); }},
};

}  // namespace

// The table has static storage, so the block stays valid for the whole run even if it only refers
// to the rows.
InitializerBlock actor_initializers() { return kInitializers; }

}  // namespace title

// The world's globals in the title's construction sequence: the effect tunables (0-6), the hash
// geometry (185), the floating-text stores (192, 193), the grid tunables (194-204), the wall list
// and the force table (205, 206), the release of the grid's hash at exit (207), the wall outline
// scale (208), the particle values (256-259) and the debris values and the point table (298-300).
// Registry names are the names the code reads; docs/decisions.md pairs them with the older names
// they replace.
#include <cmath>
#include <cstring>

#include "foundation/diag.h"
#include "foundation/global_families.h"
#include "foundation/tunable_sane.h"
#include "runtime/kernel/log.h"
#include "world/arena.h"
#include "world/background_points.h"
#include "world/floating_texts.h"
#include "world/grid_model.h"
#include "world/spatial_hash.h"
#include "world/wall_draw.h"
#include "world/world_tunables.h"

namespace title {

TunableFlag effect_background_enabled;
TunableFloat burst_count_scale;
TunableFloat burst_speed_scale;
TunableFloat effect_burst_brightness;
TunableFloat effect_light_radius;
TunableFloat effect_light_offset;
TunableFloat effect_colour_rate;
TunableFloat grid_weight_tunables[8];
TunableFloat grid_brightness;
TunableFloat grid_line_width;
TunableFloat grid_plane_z;
TunableFloat wall_outline_scale;
TunableFloat particle_time_step;
TunableFlag particle_unused_switch;
TunableFloat particle_line_extension;
TunableFloat particle_line_half_width;
TunableFloat debris_stiffness;
TunableFloat debris_time_step;

float tunable_clamped(const TunableFloat& var, float lo, float hi) {
  return tunable_sane(var, lo, hi);
}

namespace {

// The lattice's brightness per unit of light, and the weights of its lines (every eighth line a
// major one, every fourth a middle one): with the arena's resting light the major lines draw at
// about a third of full white and the wall bands brighter still, and a lit trail stays a trail
// (a gain of 6 made a single stream of shots light a wide band of grid).
constexpr float kGridBrightnessDefault = 0.55f;
constexpr float kGridWeightDefaults[8] = {0.8f, 0.45f, 0.45f, 0.45f, 0.65f, 0.45f, 0.45f, 0.45f};
constexpr const char* kGridWeightNames[8] = {"grid_spring_0", "grid_spring_1", "grid_spring_2",
                                             "grid_spring_3", "grid_spring_4", "grid_spring_5",
                                             "grid_spring_6", "grid_spring_7"};

template <int K>
void grid_weight_construct() {
  global_float_tunable(grid_weight_tunables[K], kGridWeightNames[K], kGridWeightDefaults[K], 0.0f,
                       4.0f);
}

void hash_geometry_construct() {
  spatial_hash_geometry_set(arena_largest_extent_x, arena_largest_extent_y);
}

void grid_hash_exit(void* hash) { spatial_hash_release(*static_cast<SpatialHash*>(hash)); }

constexpr GlobalInitializer kInitializers[] = {
    {0, [] { global_flag_tunable(effect_background_enabled, "effect_background_enabled", false); }},
    {1, [] { global_float_tunable(burst_count_scale, "burst_count_scale", 1.0f, 0.0f, 4.0f); }},
    {2, [] { global_float_tunable(burst_speed_scale, "burst_speed_scale", 1.0f, 0.0f, 4.0f); }},
    {3, [] {
       global_float_tunable(effect_burst_brightness, "effect_burst_brightness", 1.0f, 0.0f, 4.0f);
     }},
    {4, [] {
       global_float_tunable(effect_light_radius, "effect_light_radius", 400.0f, 0.0f, 4000.0f);
     }},
    {5, [] {
       global_float_tunable(effect_light_offset, "effect_light_offset", 0.0f, -2000.0f, 2000.0f);
     }},
    {6, [] { global_float_tunable(effect_colour_rate, "effect_colour_rate", 0.3f, 0.0f, 10.0f); }},
    {185, hash_geometry_construct},
    {192, [] { floating_texts_reset(); }},
    {194, grid_weight_construct<0>},
    {195, grid_weight_construct<1>},
    {196, grid_weight_construct<2>},
    {197, grid_weight_construct<3>},
    {198, grid_weight_construct<4>},
    {199, grid_weight_construct<5>},
    {200, grid_weight_construct<6>},
    {201, grid_weight_construct<7>},
    // A line shows (light x weight x brightness) squared: at 6 a light map of 0.05 draws a
    // dim line (0.09) and 0.2 a bright one.
    {202,
     [] {
       global_float_tunable(grid_brightness, "grid_brightness", kGridBrightnessDefault, 0.0f, 8.0f);
     }},
    {203, [] { global_float_tunable(grid_line_width, "grid_line_width", 1.0f, 0.0f, 8.0f); }},
    {204, [] { global_float_tunable(grid_plane_z, "grid_plane_z", 0.0f, -100.0f, 100.0f); }},
    {205, [] { std::memset(arena_walls, 0, sizeof(arena_walls)); }},
    {206, [] {
       for (GridForce& f : grid_state.forces) f.x = f.y = 0.0f;
     }},
    {207, [] { globals_atexit(grid_hash_exit, &grid_hash); }},
    {208, [] {
       global_float_tunable(wall_outline_scale, "wall_outline_scale", wall_outline_scale_default,
                            1.0f, 1.5f);
     }},
    {256, [] {
       global_float_tunable(particle_time_step, "particle_time_step", 1.0f, 0.01f, 1.0f);
     }},
    {257, [] { global_flag_tunable(particle_unused_switch, "particle_unused_switch", false); }},
    {258, [] {
       global_float_tunable(particle_line_extension, "particle_line_extension", 1.0f, 0.0f, 8.0f);
     }},
    {259, [] {
       global_float_tunable(particle_line_half_width, "particle_line_half_width", 1.5f, 0.0f,
                            8.0f);
     }},
    {298, [] { global_float_tunable(debris_stiffness, "debris_stiffness", 2.0f, 0.0f, 10.0f); }},
    {299, [] {
       global_float_tunable(debris_time_step, "debris_time_step", 1.0f / 60.0f, 0.0001f, 1.0f);
     }},
    {300, background_point_table_construct},
};

}  // namespace

InitializerBlock world_initializers() { return kInitializers; }

}  // namespace title

/*
 * Holds the storage of the renderer's registry variables, with no logic and no defaults of its
 * own.
 */
#include "render/device/render_tunables.h"

namespace title {

// Zero-filled until the construction of the globals builds them.
TunableFlag show_background_points;
TunableFlag show_grid;
TunableFlag show_walls;
TunableFlag show_particle_lines;
TunableFlag show_debris_glow;
TunableFlag show_floating_texts;
TunableFlag show_pickup_glow;
TunableFlag show_object_glow;
TunableFlag glow_line_queue_enabled;
TunableFlag show_front_end;
TunableFlag show_object_rings;
TunableFlag show_safe_frame;
TunableFlag show_safe_grid;
TunableVec4 clear_colour;

TunableFloat bloom_blur_sigma;
TunableFloat bloom_blur_gain;
TunableFloat bloom_level_falloff;
TunableFlag bloom_wide_downsample;

TunableFloat composite_brightness;
TunableFloat scene_bloom_weight;
TunableFloat overlay_weight;
TunableFloat overlay_bloom_weight;
// Used as the exponent 1 / value, so at the default of 2 a linear 0.25 is displayed as 0.5.
TunableFloat display_gamma;
TunableFloat overlay_shadow_scale;
TunableFloat overlay_shadow_floor;
TunableFloat overlay_shadow_mix;

TunableFloat background_blur_sigma;
TunableFloat background_blur_gain;
TunableFloat background_base_weight;
TunableFloat background_bloom_weight;
TunableFloat background_glow_weight;
TunableFloat background_warp_weight;

// While still zero-filled this selects test pattern 0, not the normal frame, which needs -1; the
// construction of the globals therefore has to run before the first draw.
TunableInt test_pattern_mode;
TunableFloat bloom_spare_param;
TunableFlag render_spare_switch;

TunableInt screenshot_tiles;
TunableInt screenshot_number;
CommandEntry screenshot_command;

}  // namespace title

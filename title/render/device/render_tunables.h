// The renderer's registry variables: layer switches, the clear colour, bloom, composite and
// background parameters, developer switches, and the screenshot settings and command. Every
// routine reads the current value at each use (a flag's `value` byte, non-zero = on); the
// construction of the globals (render/device/renderer_globals.cpp) gives each its registry name,
// default (render_constants.h) and range. The range is registry metadata only: nothing clamps a
// value on the way in, so a reader that divides by one or uses it as a sigma raises a zero or NaN
// value to a small minimum itself.
//
// Kept beside their readers: the view and camera tunables in views.h (`free_look`, `fov_divisor`,
// `projection_*`, `layout_*`), the glow half widths in glow_lines.h, the wide-line tunables in
// wide_lines.h, `presentation_interval_option` in render_core.h, `banner_image_index` in
// banner_textures.h.
#pragma once

#include "foundation/named_var.h"

namespace title {

// ---- Layer switches ------------------------------------------------------------------------
// Read by the scene and overlay passes only while `test_pattern_mode` is -1.
extern TunableFlag show_background_points;  // draw_scene: the background points
extern TunableFlag show_grid;               // draw_scene: the spring grid's lines
extern TunableFlag show_walls;              // draw_scene: the arena walls
extern TunableFlag show_particle_lines;     // draw_scene: the particle workers' line quads
// draw_scene: the scene glow pair; draw_overlays: the debris glow pair.
extern TunableFlag show_debris_glow;
extern TunableFlag show_floating_texts;      // draw_scene: the floating score texts
extern TunableFlag show_pickup_glow;         // draw_overlays: the pickup glow pair
extern TunableFlag show_object_glow;         // draw_overlays: the object glow pair
// draw_objects_fill: the queued glow lines (read whatever `test_pattern_mode` holds).
extern TunableFlag glow_line_queue_enabled;
// draw_scene: the front-end page and its panel fills; draw_overlays: its lines, texts and rects.
extern TunableFlag show_front_end;
extern TunableFlag show_object_rings;  // draw_overlays: diagnostic circles around every object
extern TunableFlag show_safe_frame;    // draw_overlays: diagnostic safe-frame rectangle
extern TunableFlag show_safe_grid;     // draw_overlays: diagnostic guide lines

// draw_scene and draw_overlays: the colour of both clears, (r, g, b, a) packed as ARGB.
extern TunableVec4 clear_colour;

// ---- Bloom of the scene and overlay images --------------------------------------------------
extern TunableFloat bloom_blur_sigma;     // frame_render: sigma of both chains' blurs
extern TunableFloat bloom_blur_gain;      // frame_render: gain of those blurs and of the gathers
extern TunableFloat bloom_level_falloff;  // frame_render: falloff base of both gathers
extern TunableFlag bloom_wide_downsample; // postfx_pass: the 5 x 5 downsample program (10) for 9

// ---- Composite (program 5) ------------------------------------------------------------------
extern TunableFloat composite_brightness;  // frame_render: overall factor of the composite weights
extern TunableFloat scene_bloom_weight;    // frame_render: scene bloom relative to the scene image
extern TunableFloat overlay_weight;        // frame_render: overlay image relative to the scene
extern TunableFloat overlay_bloom_weight;  // frame_render: overlay bloom relative to the overlay
extern TunableFloat display_gamma;         // frame_render: the composite's result ^ (1 / value)
extern TunableFloat overlay_shadow_scale;  // frame_render: shadow register x
extern TunableFloat overlay_shadow_floor;  // frame_render: shadow register y
extern TunableFloat overlay_shadow_mix;    // frame_render: shadow register z

// ---- Background layer -----------------------------------------------------------------------
extern TunableFloat background_blur_sigma;    // draw_background_layer: sigma of its chain's blurs
extern TunableFloat background_blur_gain;     // draw_background_layer: their gain, combine's gain
extern TunableFloat background_base_weight;   // draw_background_layer: the layer in its combine
extern TunableFloat background_bloom_weight;  // draw_background_layer: the chain in its combine
extern TunableFloat background_glow_weight;   // draw_background_layer: final mix, the new layer
// draw_background_layer: final mix, the warped previous frame; below 1 keeps the feedback bounded.
extern TunableFloat background_warp_weight;

// ---- Developer switches ---------------------------------------------------------------------
// draw_scene, draw_overlays, test_pattern_draw: -1 draws the frame, 0..7 one test pattern.
extern TunableInt test_pattern_mode;
// Registry entries that no routine reads.
extern TunableFloat bloom_spare_param;
extern TunableFlag render_spare_switch;

// ---- Screenshots ----------------------------------------------------------------------------
extern TunableInt screenshot_tiles;   // screenshot_capture: tiles per side (1..5 at use)
extern TunableInt screenshot_number;  // screenshot_capture: the file number, raised per capture
// The registry's screenshot command: runs screenshot_capture (screenshot_capture.h).
extern CommandEntry screenshot_command;

}  // namespace title

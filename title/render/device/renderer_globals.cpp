// The renderer's registry variables: the glow half widths, the wide-line tunables, layer
// switches, clear colour, bloom, composite and background parameters, developer switches, the
// view and camera tunables and the screenshot settings and command, built in the title's order.
// The indexes the particle, debris and background-point values take between them (256 to 259,
// 298 to 300) belong to the arena's block. Every registry name is the variable's name in code.
#include <array>
#include <cstddef>
#include <utility>

#include "foundation/global_families.h"
#include "render/device/renderer_globals.h"
#include "render/batch/glow_lines.h"
#include "render/device/render_constants.h"
#include "render/device/render_tunables.h"
#include "render/frame/screenshot_capture.h"
#include "render/view/views.h"
#include "render/batch/wide_lines.h"

namespace title {

namespace {

// The kind tells which type a row's `var` really has and which of the other fields carry data.
// build() and reset() each switch over it with no default case, so a new kind needs a case in
// both.
enum class RowKind : uint8_t { kFlag, kInt, kFloat, kVec4, kCommand };

// One initializer: the global, its family and the family's arguments.
struct RendererGlobalRow {
  // Place in the construction sequence, not the position in kRows: the third row, at position 2,
  // has index 215. Of the indexes skipped in between, 211, 213 and 214 are filled by the
  // renderer-support block.
  uint16_t index;
  RowKind kind;
  // Base pointer to the global itself, so one row type serves every kind. It must point at the
  // type that `kind` names, because build() and reset() downcast it with static_cast, which checks
  // nothing at run time. The row helpers below keep the two paired through their typed reference
  // parameters.
  NamedVar* var;
  const char* name;
  float value[4];  // kFloat: value[0]; kVec4: all four; kFlag: value[0] != 0
  // Range of a kFloat row. The other helpers leave both bounds at 0, and build() does not pass
  // them on for those kinds.
  float min;
  float max;
  // Integer rows keep their own fields so that the number never passes through a float, where
  // 16777217 would become 16777216.
  int32_t int_value;
  int32_t int_min;
  int32_t int_max;
  // Null in every row but a kCommand one.
  CommandRoutine routine;
};

// Stores the switch as 1 or 0 in value[0], and the components not listed become 0. For example,
// show_grid gives {1, 0, 0, 0} and show_object_rings gives {0, 0, 0, 0}.
constexpr RendererGlobalRow flag_row(uint16_t index, TunableFlag& var, const char* name, bool on) {
  return {index, RowKind::kFlag, &var, name, {on ? 1.0f : 0.0f}, 0, 0, 0, 0, 0, nullptr};
}
// The empty braces zero all four floats; the default and its range travel only in the integer
// fields.
constexpr RendererGlobalRow int_row(uint16_t index, TunableInt& var, const char* name,
                                    int32_t value, int32_t min, int32_t max) {
  return {index, RowKind::kInt, &var, name, {}, 0, 0, value, min, max, nullptr};
}
// Fills value[0] alone and zeroes the other three. Nothing here compares the default with the
// range, so a new row has to bring a matching pair.
constexpr RendererGlobalRow float_row(uint16_t index, TunableFloat& var, const char* name,
                                      float value, float min, float max) {
  return {index, RowKind::kFloat, &var, name, {value}, min, max, 0, 0, 0, nullptr};
}
// Carries no range, since the vector family's call in build() takes none.
constexpr RendererGlobalRow vec4_row(uint16_t index, TunableVec4& var, const char* name, float x,
                                     float y, float z, float w) {
  return {index, RowKind::kVec4, &var, name, {x, y, z, w}, 0, 0, 0, 0, 0, nullptr};
}
// Carries a routine in place of a value, which is why reset() has nothing to do for it.
constexpr RendererGlobalRow command_row(uint16_t index, CommandEntry& var, const char* name,
                                        CommandRoutine routine) {
  return {index, RowKind::kCommand, &var, name, {}, 0, 0, 0, 0, 0, routine};
}

// The registry name is always the variable's own name.
#define FLAG(index, var, on) flag_row(index, var, #var, on)
// The # operator takes the argument as spelled, before any expansion, so renaming a variable also
// renames its registry entry. INT(270, screenshot_number, 0, 0, kScreenshotNumberMax) becomes
// int_row(270, screenshot_number, "screenshot_number", 0, 0, kScreenshotNumberMax).
#define INT(index, var, value, min, max) int_row(index, var, #var, value, min, max)
#define FLOAT(index, var, value, min, max) float_row(index, var, #var, value, min, max)
#define VEC4(index, var, x, y, z, w) vec4_row(index, var, #var, x, y, z, w)
#define COMMAND(index, var, routine) command_row(index, var, #var, routine)

// The capture takes no argument; the entry's argument (0) is not read.
void screenshot_command_run(int32_t) { screenshot_capture(); }

// Both construction and reset read this table, so a default changed here changes in both. The rows
// stand in rising index order, and make_initializers() keeps the order it finds. Being constexpr,
// the table is ready before any run-time initializer, and it can be read while kInitializers is
// computed at compile time.
constexpr RendererGlobalRow kRows[] = {
    // Half widths of the glow lines (the pickups' apart).
    FLOAT(209, glow_half_width, kGlowHalfWidthDefault, kLevelLow, kTunableRangeMax),
    FLOAT(210, pickup_glow_half_width, kPickupGlowHalfWidthDefault, kLevelLow, kTunableRangeMax),
    // Wide lines of texts and panels.
    FLOAT(215, wide_line_width, kWideLineWidthDefault, kLevelLow, kTunableRangeMax),
    FLOAT(216, overlay_offset_x, kLevelLow, -kOverlayOffsetLimit, kOverlayOffsetLimit),
    FLOAT(217, overlay_offset_y, kLevelLow, -kOverlayOffsetLimit, kOverlayOffsetLimit),
    FLOAT(218, wide_line_depth, kLevelLow, -kWideLineDepthLimit, kWideLineDepthLimit),
    // Layer switches of the scene and overlay passes, the queued glow lines, the clear colour.
    FLAG(221, show_background_points, true),
    FLAG(222, show_grid, true),
    FLAG(223, show_walls, true),
    FLAG(224, show_particle_lines, true),
    FLAG(225, show_debris_glow, true),
    FLAG(226, show_floating_texts, true),
    FLAG(227, show_pickup_glow, true),
    FLAG(228, show_object_glow, true),
    FLAG(229, glow_line_queue_enabled, true),
    FLAG(230, show_front_end, true),
    FLAG(231, show_object_rings, false),
    VEC4(232, clear_colour, kLevelLow, kLevelLow, kLevelLow, kLevelLow),
    // Bloom chains, composite and the test-pattern selector.
    FLOAT(233, scene_bloom_weight, kSceneBloomWeightDefault, kLevelLow, kTunableWeightMax),
    FLOAT(234, overlay_bloom_weight, kOverlayBloomWeightDefault, kLevelLow, kTunableWeightMax),
    FLOAT(235, bloom_level_falloff, kBloomLevelFalloffDefault, kLevelLow, kTunableRangeMax),
    FLOAT(236, bloom_spare_param, kLevelLow, kLevelLow, kTunableRangeMax),
    FLOAT(237, composite_brightness, kCompositeBrightnessDefault, kLevelLow, kTunableRangeMax),
    FLOAT(238, display_gamma, kDisplayGammaDefault, kLevelLow, kTunableRangeMax),
    FLOAT(239, bloom_blur_gain, kBloomBlurGainDefault, kLevelHigh, kTunableWeightMax),
    INT(240, test_pattern_mode, kTestPatternModeOff, kTestPatternModeOff, kTestPatternModeMax),
    FLOAT(241, bloom_blur_sigma, kBloomBlurSigmaDefault, kLevelLow, kTunableRangeMax),
    FLAG(242, render_spare_switch, false),
    FLOAT(243, overlay_weight, kOverlayWeightDefault, kLevelLow, kTunableRangeMax),
    FLOAT(244, overlay_shadow_scale, kOverlayShadowScaleDefault, kLevelLow, kTunableWeightMax),
    FLOAT(245, overlay_shadow_floor, kOverlayShadowFloorDefault, kLevelLow, kTunableWeightMax),
    FLOAT(246, overlay_shadow_mix, kOverlayShadowMixDefault, kLevelLow, kTunableWeightMax),
    // Background layer, the diagnostic guides and the downsample choice.
    FLOAT(247, background_glow_weight, kBackgroundGlowWeightDefault, kLevelLow, kLevelHigh),
    FLOAT(248, background_warp_weight, kBackgroundWarpWeightDefault, kBackgroundWarpWeightMin,
          kLevelHigh),
    FLOAT(249, background_base_weight, kBackgroundBaseWeightDefault, kLevelLow, kTunableRangeMax),
    FLOAT(250, background_bloom_weight, kBackgroundBloomWeightDefault, kLevelLow,
          kTunableRangeMax),
    FLOAT(251, background_blur_gain, kBackgroundBlurGainDefault, kLevelLow, kTunableRangeMax),
    FLOAT(252, background_blur_sigma, kBackgroundBlurSigmaDefault, kLevelLow, kTunableRangeMax),
    FLAG(253, show_safe_frame, false),
    FLAG(254, show_safe_grid, false),
    FLAG(255, bloom_wide_downsample, false),
    // Free look, views and projection.
    FLAG(260, free_look, false),
    FLAG(261, layout_camera_fixed, true),
    FLOAT(262, fov_divisor, kLevelHigh, kLevelLow, kTunableRangeMax),
    FLOAT(263, projection_scale, kLevelHigh, kLevelLow, kTunableRangeMax),
    FLOAT(264, projection_shift_x, kLevelLow, kShiftMin, kTunableRangeMax),
    FLOAT(265, projection_shift_y, kLevelLow, kShiftMin, kTunableRangeMax),
    FLOAT(266, layout_target_y, kLevelLow, kLayoutRangeMin, kLayoutRangeMax),
    FLOAT(267, layout_eye_y, kLevelLow, kLayoutRangeMin, kLayoutRangeMax),
    FLOAT(268, layout_eye_z, kLayoutEyeZDefault, kLevelLow, kLayoutEyeZMax),
    // Screenshots.
    INT(269, screenshot_tiles, kScreenshotTilesDefault, kScreenshotTilesDefault,
        kScreenshotTilesMax),
    INT(270, screenshot_number, 0, 0, kScreenshotNumberMax),
    COMMAND(271, screenshot_command, screenshot_command_run),
};

#undef FLAG
#undef INT
#undef FLOAT
#undef VEC4
#undef COMMAND

// Casts the base pointer back to the type its kind promises, then calls that family's function
// with only the fields that kind uses. It is reached one row at a time through build_row().
void build(const RendererGlobalRow& row) {
  switch (row.kind) {
    case RowKind::kFlag:
      global_flag_tunable(*static_cast<TunableFlag*>(row.var), row.name, row.value[0] != 0.0f);
      break;
    case RowKind::kInt:
      global_int_tunable(*static_cast<TunableInt*>(row.var), row.name, row.int_value, row.int_min,
                         row.int_max);
      break;
    case RowKind::kFloat:
      global_float_tunable(*static_cast<TunableFloat*>(row.var), row.name, row.value[0], row.min,
                           row.max);
      break;
    case RowKind::kVec4:
      global_vec4_tunable(*static_cast<TunableVec4*>(row.var), row.name, row.value[0],
                          row.value[1], row.value[2], row.value[3]);
      break;
    case RowKind::kCommand:
      global_command_entry(*static_cast<CommandEntry*>(row.var), row.name, row.routine, 0);
      break;
  }
}

// The value part of what build() writes.
void reset(const RendererGlobalRow& row) {
  // Each case writes the default as well as the current value, so a default altered at run time is
  // also put back.
  switch (row.kind) {
    case RowKind::kFlag: {
      auto& var = *static_cast<TunableFlag*>(row.var);
      var.value = var.default_value = row.value[0] != 0.0f ? 1 : 0;
      break;
    }
    case RowKind::kInt: {
      auto& var = *static_cast<TunableInt*>(row.var);
      var.value = var.default_value = row.int_value;
      break;
    }
    case RowKind::kFloat: {
      auto& var = *static_cast<TunableFloat*>(row.var);
      var.value = var.default_value = row.value[0];
      break;
    }
    case RowKind::kVec4: {
      auto& var = *static_cast<TunableVec4*>(row.var);
      for (int i = 0; i < 4; ++i) var.value[i] = var.default_value[i] = row.value[i];
      break;
    }
    // Listed although it does nothing, so that the switch names every kind.
    case RowKind::kCommand:
      break;
  }
}

// An initializer entry holds a plain function called without arguments, so the row cannot be
// handed over at run time. Making the position a template argument gives each row a function of
// its own.
template <size_t Row>
void build_row() {
  build(kRows[Row]);
}

// Expands the positions into one entry per row, in table order. Positions 0, 1 and 2 give {209,
// &build_row<0>}, {210, &build_row<1>} and {215, &build_row<2>}.
template <size_t... Rows>
constexpr std::array<GlobalInitializer, sizeof...(Rows)> make_initializers(
    std::index_sequence<Rows...>) {
  // The outermost braces make the std::array, the next its inner array, and the innermost one
  // entry.
  return {{{kRows[Rows].index, &build_row<Rows>}...}};
}

// The length follows std::size(kRows), so adding a row to the table is enough to register it.
constexpr auto kInitializers = make_initializers(std::make_index_sequence<std::size(kRows)>{});

}  // namespace

// Only hands out the table; no variable is built until the caller runs the entries.
InitializerBlock renderer_initializers() { return kInitializers; }

// Consists of plain assignments from constant rows, so repeating it gives the same result.
void renderer_globals_reset() {
  for (const RendererGlobalRow& row : kRows) reset(row);
}

}  // namespace title

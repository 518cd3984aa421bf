/*
 * Checks the renderer's named variables against a table of what its initializer block should
 * build: indexes, order, names, types, starting values, resets and unlinking. Most tests call
 * Build, which runs the block and the registry head through globals_construct, and then compare
 * kCatalogue with the ring of entries hanging off named_var_registry or with a lookup by name. The
 * variables, the registry and the exit routines are process-wide, so the fixture runs the exit
 * routines on both sides of a test. Adding, moving or renaming a renderer variable means changing
 * its row in kCatalogue in the same step.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/kernel/log_lines.h"
#include "foundation/global_construction.h"
#include "foundation/global_families.h"
#include "globals/initializer_blocks.h"
#include "render/device/renderer_globals.h"
#include "render/batch/glow_lines.h"
#include "render/device/render_constants.h"
#include "render/device/render_tunables.h"
#include "render/view/views.h"
#include "render/batch/wide_lines.h"

namespace title {
namespace {

// Holds no state of its own: the helpers are static and work on the global registry, so two of
// these tests must not run at once in one process.
class RendererGlobalsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Entries left by earlier code in this process are unlinked while the head still belongs to
    // their ring. Wiping the head first would leave them pointing at a head that no longer points
    // back.
    globals_run_exit_routines();
    named_var_registry = NamedVar{};
    named_var_registry_changed = 0;
  }
  void TearDown() override { globals_run_exit_routines(); }

  // The renderer's block and the registry head, as the title builds them.
  static void Build() {
    // The head is an initializer like the others, with index 432, above the renderer's 209 to 271.
    // Its block is a one-element local array, needed only until globals_construct returns.
    const GlobalInitializer head[] = {{432, global_registry_head}};
    const InitializerBlock blocks[] = {renderer_initializers(), head};
    // A failed ASSERT returns only from Build, not from the test that called it, so that test
    // still goes on to its own checks.
    ASSERT_TRUE(globals_construct(blocks));
  }

  // Follows next from the head until it comes round to the head again, so the registry must have
  // been built: a null link is not checked for. An empty ring, where the head points at itself,
  // gives an empty list.
  static std::vector<const NamedVar*> RegistryInOrder() {
    std::vector<const NamedVar*> entries;
    for (const NamedVar* v = named_var_registry.next; v != &named_var_registry; v = v->next) {
      entries.push_back(v);
    }
    return entries;
  }
};

// One expected row. The address ties the row to one object, so a different variable registered
// under the same name does not pass.
struct Entry {
  int index;
  const NamedVar* var;
  const char* name;
  int32_t type;
};

// The renderer's variables in the title's order; 211 to 214, 219 and 220 belong to other blocks
// and 256 to 259 to the arena.
const std::vector<Entry> kCatalogue = {
    {209, &glow_half_width, "glow_half_width", kNamedVarFloat},
    {210, &pickup_glow_half_width, "pickup_glow_half_width", kNamedVarFloat},
    {215, &wide_line_width, "wide_line_width", kNamedVarFloat},
    {216, &overlay_offset_x, "overlay_offset_x", kNamedVarFloat},
    {217, &overlay_offset_y, "overlay_offset_y", kNamedVarFloat},
    {218, &wide_line_depth, "wide_line_depth", kNamedVarFloat},
    {221, &show_background_points, "show_background_points", kNamedVarFlag},
    {222, &show_grid, "show_grid", kNamedVarFlag},
    {223, &show_walls, "show_walls", kNamedVarFlag},
    {224, &show_particle_lines, "show_particle_lines", kNamedVarFlag},
    {225, &show_debris_glow, "show_debris_glow", kNamedVarFlag},
    {226, &show_floating_texts, "show_floating_texts", kNamedVarFlag},
    {227, &show_pickup_glow, "show_pickup_glow", kNamedVarFlag},
    {228, &show_object_glow, "show_object_glow", kNamedVarFlag},
    {229, &glow_line_queue_enabled, "glow_line_queue_enabled", kNamedVarFlag},
    {230, &show_front_end, "show_front_end", kNamedVarFlag},
    {231, &show_object_rings, "show_object_rings", kNamedVarFlag},
    {232, &clear_colour, "clear_colour", kNamedVarVec4},
    {233, &scene_bloom_weight, "scene_bloom_weight", kNamedVarFloat},
    {234, &overlay_bloom_weight, "overlay_bloom_weight", kNamedVarFloat},
    {235, &bloom_level_falloff, "bloom_level_falloff", kNamedVarFloat},
    {236, &bloom_spare_param, "bloom_spare_param", kNamedVarFloat},
    {237, &composite_brightness, "composite_brightness", kNamedVarFloat},
    {238, &display_gamma, "display_gamma", kNamedVarFloat},
    {239, &bloom_blur_gain, "bloom_blur_gain", kNamedVarFloat},
    {240, &test_pattern_mode, "test_pattern_mode", kNamedVarInt},
    {241, &bloom_blur_sigma, "bloom_blur_sigma", kNamedVarFloat},
    {242, &render_spare_switch, "render_spare_switch", kNamedVarFlag},
    {243, &overlay_weight, "overlay_weight", kNamedVarFloat},
    {244, &overlay_shadow_scale, "overlay_shadow_scale", kNamedVarFloat},
    {245, &overlay_shadow_floor, "overlay_shadow_floor", kNamedVarFloat},
    {246, &overlay_shadow_mix, "overlay_shadow_mix", kNamedVarFloat},
    {247, &background_glow_weight, "background_glow_weight", kNamedVarFloat},
    {248, &background_warp_weight, "background_warp_weight", kNamedVarFloat},
    {249, &background_base_weight, "background_base_weight", kNamedVarFloat},
    {250, &background_bloom_weight, "background_bloom_weight", kNamedVarFloat},
    {251, &background_blur_gain, "background_blur_gain", kNamedVarFloat},
    {252, &background_blur_sigma, "background_blur_sigma", kNamedVarFloat},
    {253, &show_safe_frame, "show_safe_frame", kNamedVarFlag},
    {254, &show_safe_grid, "show_safe_grid", kNamedVarFlag},
    {255, &bloom_wide_downsample, "bloom_wide_downsample", kNamedVarFlag},
    {260, &free_look, "free_look", kNamedVarFlag},
    {261, &layout_camera_fixed, "layout_camera_fixed", kNamedVarFlag},
    {262, &fov_divisor, "fov_divisor", kNamedVarFloat},
    {263, &projection_scale, "projection_scale", kNamedVarFloat},
    {264, &projection_shift_x, "projection_shift_x", kNamedVarFloat},
    {265, &projection_shift_y, "projection_shift_y", kNamedVarFloat},
    {266, &layout_target_y, "layout_target_y", kNamedVarFloat},
    {267, &layout_eye_y, "layout_eye_y", kNamedVarFloat},
    {268, &layout_eye_z, "layout_eye_z", kNamedVarFloat},
    {269, &screenshot_tiles, "screenshot_tiles", kNamedVarInt},
    {270, &screenshot_number, "screenshot_number", kNamedVarInt},
    {271, &screenshot_command, "screenshot_command", kNamedVarRoutine},
};

// Needs no Build, since the indexes are read straight from the block. Comparing whole lists
// catches a missing, extra, repeated or misplaced initializer; the expected list steps from 255 to
// 260, which keeps 256 to 259 out of this block.
TEST_F(RendererGlobalsTest, TheBlockHoldsTheRenderersIndexesAndLeavesTheArenasFree) {
  std::vector<int> indexes;
  for (const GlobalInitializer& initializer : renderer_initializers()) {
    indexes.push_back(initializer.index);
  }
  std::vector<int> expected;
  for (const Entry& e : kCatalogue) expected.push_back(e.index);
  EXPECT_EQ(indexes, expected);
}

TEST_F(RendererGlobalsTest, EveryEntryIsRegisteredInIndexOrderAndFoundByItsName) {
  Build();
  std::vector<const NamedVar*> expected;
  for (const Entry& e : kCatalogue) expected.push_back(e.var);
  // Pointers are compared in ring order, so this covers membership and order together: a stray
  // entry from another block fails it as well as a swapped pair.
  EXPECT_EQ(RegistryInOrder(), expected);
  for (const Entry& e : kCatalogue) {
    SCOPED_TRACE(e.name);
    EXPECT_STREQ(e.var->name, e.name);
    EXPECT_EQ(e.var->type, e.type);
    EXPECT_EQ(e.var->klass, NamedVarClass::kTunableVar);
    // The lookup must return this very object, which also shows that no earlier entry in the ring
    // carries the same name.
    EXPECT_EQ(named_var_find(e.name), e.var);
  }
  // One exit routine for each of the 53 renderer variables and one more for the registry head, 54
  // in all. A higher count would mean that something registered its exit twice.
  EXPECT_EQ(globals_exit_count(), kCatalogue.size() + 1);
}

// The two lists, 11 on and 6 off, cover the 17 flags of kCatalogue. They are written out by hand,
// so a flag added to the catalogue has to be put in one of them too.
TEST_F(RendererGlobalsTest, TheLayerSwitchesStartOnExceptTheDiagnosticOnes) {
  Build();
  const TunableFlag* on[] = {&show_background_points, &show_grid,        &show_walls,
                             &show_particle_lines,    &show_debris_glow, &show_floating_texts,
                             &show_pickup_glow,       &show_object_glow, &glow_line_queue_enabled,
                             &show_front_end,         &layout_camera_fixed};
  const TunableFlag* off[] = {&show_object_rings, &show_safe_frame, &show_safe_grid,
                              &bloom_wide_downsample, &free_look, &render_spare_switch};
  for (const TunableFlag* f : on) {
    // Value and default are checked apart: a flag with the right value but a wrong default would
    // look correct until something put the default back.
    EXPECT_EQ(f->value, 1) << f->name;
    EXPECT_EQ(f->default_value, 1) << f->name;
  }
  for (const TunableFlag* f : off) {
    EXPECT_EQ(f->value, 0) << f->name;
    EXPECT_EQ(f->default_value, 0) << f->name;
  }
}

TEST_F(RendererGlobalsTest, FloatTunablesCarryDefaultAndRangeAndStartAtTheirDefault) {
  Build();
  for (const Entry& e : kCatalogue) {
    // The type tag is what makes the cast below valid, so other types must be skipped before it.
    // The loop takes its floats from kCatalogue, and a new float row is covered without a change
    // here.
    if (e.type != kNamedVarFloat) continue;
    const auto& f = *static_cast<const TunableFloat*>(e.var);
    SCOPED_TRACE(e.name);
    // Equality, not a bit test: a float tunable carries the range flag and no other.
    EXPECT_EQ(f.flags, kNamedVarHasRange);
    EXPECT_EQ(f.value, f.default_value);
    // Strictly less, so a range of a single value is refused; the default itself may lie on either
    // end.
    EXPECT_LT(f.min, f.max);
    EXPECT_GE(f.default_value, f.min);
    EXPECT_LE(f.default_value, f.max);
  }
  // Divisors, sigmas and widths must not start at zero.
  for (const TunableFloat* f : {&display_gamma, &bloom_blur_sigma, &bloom_blur_gain,
                                &background_blur_sigma, &fov_divisor, &glow_half_width,
                                &pickup_glow_half_width, &wide_line_width}) {
    // The range checks above would accept a default of zero wherever min is zero or below, so
    // these variables need a check of their own.
    EXPECT_GT(f->value, 0.0f) << f->name;
  }
  // The background feeds on itself: its warp weight must stay below one.
  EXPECT_LT(background_warp_weight.value, 1.0f);
}

TEST_F(RendererGlobalsTest, IntegerTunablesAndTheClearColourHoldTheirSpecifiedValues) {
  Build();
  // One value column serves for both the starting value and the default, which must agree. A start
  // at the lower end is allowed: test_pattern_mode begins at -1 in a range of -1 to 7.
  struct IntCase {
    const TunableInt* var;
    int32_t value, min, max;
  };
  const IntCase cases[] = {
      {&test_pattern_mode, -1, -1, 7},
      {&screenshot_tiles, 1, 1, 5},
      {&screenshot_number, 0, 0, 1000},
  };
  for (const IntCase& c : cases) {
    SCOPED_TRACE(c.var->name);
    EXPECT_EQ(c.var->value, c.value);
    EXPECT_EQ(c.var->default_value, c.value);
    EXPECT_EQ(c.var->min, c.min);
    EXPECT_EQ(c.var->max, c.max);
    EXPECT_EQ(c.var->flags, kNamedVarHasRange);
  }
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(clear_colour.value[i], 0.0f);
    EXPECT_EQ(clear_colour.default_value[i], 0.0f);
  }
  EXPECT_EQ(clear_colour.extra, kVec4ModifierExtra);
}

// Where the catalogue's name differs, the registry answers to the renderer's name only.
TEST_F(RendererGlobalsTest, RenamedEntriesAnswerToTheRenderersName) {
  Build();
  // Here catalogue is the name that must not be found; the rows of kCatalogue hold the renderer's
  // names.
  struct Renamed {
    const char* catalogue;
    const char* renderer;
    const NamedVar* var;
  };
  const Renamed cases[] = {
      {"scene_show_points", "show_background_points", &show_background_points},
      {"overlay_show_line_batch_b", "show_pickup_glow", &show_pickup_glow},
      {"scene_clear_colour", "clear_colour", &clear_colour},
      {"composite_c2_divisor", "display_gamma", &display_gamma},
      {"debug_display_mode", "test_pattern_mode", &test_pattern_mode},
      {"camera_free_look", "free_look", &free_look},
      {"camera_shift_x", "projection_shift_x", &projection_shift_x},
      {"frontend_camera_eye_z", "layout_eye_z", &layout_eye_z},
      {"glow_line_b_core_half_width", "pickup_glow_half_width", &pickup_glow_half_width},
      {"wide_line_half_width", "wide_line_width", &wide_line_width},
  };
  for (const Renamed& c : cases) {
    EXPECT_EQ(named_var_find(c.renderer), c.var) << c.renderer;
    // Null is the answer for an unknown name. Were both names registered, the lookup above would
    // still pass and only this one would fail.
    EXPECT_EQ(named_var_find(c.catalogue), nullptr) << c.catalogue;
  }
}

TEST_F(RendererGlobalsTest, TheScreenshotCommandRunsTheCapture) {
  Build();
  // Set up before the routine runs, because the message is looked for among the lines gathered
  // from then on.
  zev::test_support::LogLines render("render");
  // With no graphics device the capture only says so; play goes on.
  NamedVar* var = named_var_find("screenshot_command");
  // These are ASSERTs because the pointer is used straight after, and the cast to CommandEntry
  // holds only for an entry of the routine type.
  ASSERT_NE(var, nullptr);
  ASSERT_EQ(var->type, kNamedVarRoutine);
  const auto* command = static_cast<const CommandEntry*>(var);
  ASSERT_NE(command->routine, nullptr);
  // The routine is called with the argument stored beside it in the entry, so the test depends on
  // the registered pair and not on the capture function's name.
  command->routine(command->argument);
  EXPECT_TRUE(render.Contains({"screenshot: no graphics device"}));
  // A capture that could not be made must not use up a number.
  EXPECT_EQ(screenshot_number.value, 0);
}

// The value (or, with `defaults`, the default) of a variable as numbers; none for a command.
std::vector<double> Values(const NamedVar& var, bool defaults) {
  // The type tag picks the struct to cast to. The numbers are widened to double, which holds a
  // 32-bit integer or a float exactly, so comparing two results with == loses nothing.
  switch (var.type) {
    case kNamedVarFlag: {
      const auto& v = static_cast<const TunableFlag&>(var);
      return {static_cast<double>(defaults ? v.default_value : v.value)};
    }
    case kNamedVarInt: {
      const auto& v = static_cast<const TunableInt&>(var);
      return {static_cast<double>(defaults ? v.default_value : v.value)};
    }
    case kNamedVarFloat: {
      const auto& v = static_cast<const TunableFloat&>(var);
      return {defaults ? v.default_value : v.value};
    }
    case kNamedVarVec4: {
      const auto& v = static_cast<const TunableVec4&>(var);
      const float* c = defaults ? v.default_value : v.value;
      return {c[0], c[1], c[2], c[3]};
    }
    case kNamedVarReference: {
      const auto& v = static_cast<const NamedVarRefInt&>(var);
      return {static_cast<double>(defaults ? v.default_value : v.value)};
    }
    // A command has no value, so it gives an empty list both before and after a reset and compares
    // equal.
    default:
      return {};
  }
}

// Moves a variable's value (not its default) somewhere else.
void MoveValue(NamedVar& var) {
  // Writes the fields directly, with no clamping to the range, as the aim is only a value that
  // differs from the built one. For example screenshot_tiles goes from 1 to 4.
  switch (var.type) {
    case kNamedVarFlag: {
      auto& v = static_cast<TunableFlag&>(var);
      // Flips the flag instead of adding to it, so 0 becomes 1, any other value becomes 0, and the
      // result is still a proper flag.
      v.value = v.value != 0 ? 0 : 1;
      break;
    }
    case kNamedVarInt: static_cast<TunableInt&>(var).value += 3; break;
    case kNamedVarFloat: static_cast<TunableFloat&>(var).value += 1.5f; break;
    case kNamedVarVec4:
      for (float& c : static_cast<TunableVec4&>(var).value) c += 0.25f;
      break;
    case kNamedVarReference: static_cast<NamedVarRefInt&>(var).value += 2; break;
    default: break;
  }
}

// Tests run the renderer without the registry and put its values back through the blocks'
// resets: every value must return to what the blocks build, and the registry must not change.
TEST_F(RendererGlobalsTest, ResetsPutEveryValueBackAsBuiltAndLeaveTheRegistryAlone) {
  const GlobalInitializer head[] = {{432, global_registry_head}};
  // The support block joins in here, so the registry holds more than kCatalogue lists and both
  // reset functions are needed to restore it.
  const InitializerBlock blocks[] = {renderer_initializers(), renderer_support_initializers(),
                                     head};
  ASSERT_TRUE(globals_construct(blocks));
  const std::vector<const NamedVar*> registry = RegistryInOrder();
  const size_t exits = globals_exit_count();
  std::vector<std::vector<double>> built;
  for (const NamedVar* v : registry) {
    // The value must be read before it is moved, or the comparison below would be made against the
    // moved one.
    built.push_back(Values(*v, false));
    MoveValue(*const_cast<NamedVar*>(v));
  }
  renderer_globals_reset();
  renderer_support_globals_reset();
  for (size_t i = 0; i < registry.size(); ++i) {
    SCOPED_TRACE(registry[i]->name);
    EXPECT_EQ(Values(*registry[i], false), built[i]);
    // The default is compared with the built value, so this also requires each registered variable
    // to start at its default.
    EXPECT_EQ(Values(*registry[i], true), built[i]);
  }
  EXPECT_EQ(RegistryInOrder(), registry);
  // A reset that ran the initializers again would register their exit routines a second time and
  // raise this count.
  EXPECT_EQ(globals_exit_count(), exits);
}

TEST_F(RendererGlobalsTest, TearDownUnlinksEveryEntry) {
  Build();
  // The fixture's TearDown runs the exit routines once more after this, so a second run with
  // nothing left to unlink has to be harmless.
  globals_run_exit_routines();
  EXPECT_EQ(named_var_registry.next, &named_var_registry);
  EXPECT_EQ(named_var_registry.prev, &named_var_registry);
  for (const Entry& e : kCatalogue) {
    // An entry outside any list points at itself in both directions, and so does the empty head.
    EXPECT_EQ(e.var->next, e.var) << e.name;
    EXPECT_EQ(e.var->prev, e.var) << e.name;
    EXPECT_EQ(named_var_find(e.name), nullptr) << e.name;
  }
}

}  // namespace
}  // namespace title

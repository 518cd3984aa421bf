// The renderer-support globals that come before and after the game's random generator: the
// presentation-interval option, the banner selector and the banner reload command. Code and
// registry use the renderer's names (`presentation_interval_option`, `banner_image_index`), not
// `present_interval_option` or `banner_image_number`.
#include "foundation/global_families.h"
#include "render/device/renderer_globals.h"
#include "render/device/banner_textures.h"
#include "render/device/render_core.h"

namespace title {

// The word the presentation option refers to; nothing reads it but the registry tools.
int32_t presentation_interval_storage = 0;
CommandEntry banner_reload_command;

namespace {

// Default of `presentation_interval_option`: one vertical blank, as the device is created.
constexpr int32_t kPresentationIntervalDefault = 1;
// `banner_image_index`: default and range.
constexpr int32_t kBannerIndexDefault = 0;
constexpr int32_t kBannerIndexMin = 0;
constexpr int32_t kBannerIndexMax = 10;

void banner_reload_routine(int32_t /*argument*/) { banner_textures_load(); }

void presentation_interval_option_construct() {
  global_var_ref_int(presentation_interval_option, "presentation_interval_option",
                     &presentation_interval_storage, kPresentationIntervalDefault);
}
void banner_image_index_construct() {
  global_int_tunable(banner_image_index, "banner_image_index", kBannerIndexDefault,
                     kBannerIndexMin, kBannerIndexMax);
}
void banner_reload_command_construct() {
  global_command_entry(banner_reload_command, "banner_reload_command", banner_reload_routine, 0);
}

constexpr GlobalInitializer kInitializers[] = {
    {211, presentation_interval_option_construct},
    {213, banner_image_index_construct},
    {214, banner_reload_command_construct},
};

}  // namespace

InitializerBlock renderer_support_initializers() { return kInitializers; }

void renderer_support_globals_reset() {
  presentation_interval_option.value = presentation_interval_option.default_value =
      kPresentationIntervalDefault;
  banner_image_index.value = banner_image_index.default_value = kBannerIndexDefault;
}

}  // namespace title

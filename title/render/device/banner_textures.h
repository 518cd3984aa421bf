// The two banner pictures of the front end: the wide banner, whose file is chosen by the
// registry variable `banner_image_index`, and the square banner, of a fixed name. Loaded at
// start-up and again by the registry command "banner_reload_command".
#pragma once

#include <cstdint>

#include "runtime/gpu/device.h"
#include "foundation/named_var.h"

namespace title {

extern D3DTexture* banner_image_wide;    // 1920 x 300
extern D3DTexture* banner_image_square;  // 300 x 300

// Selects the wide banner's file (default 0, range 0 to 10).
extern TunableInt banner_image_index;

// Wide banner file name, formatted from `banner_image_index`; the square banner's fixed name.
inline constexpr const char* kBannerWideFileFormat = "game:\\media\\banner_wide_%02d.png";
inline constexpr const char* kBannerSquareFile = "game:\\media\\banner_square.png";
// Size of the formatted name's buffer; a longer name is cut to one character less.
inline constexpr uint32_t kBannerNameBufferSize = 260;

// Formats the wide banner's file name for `index` into `buffer` (kBannerNameBufferSize bytes).
void banner_file_name(char* buffer, int32_t index);

// Loads both banners. At start-up (no banners yet) a file that cannot be read takes the
// disc-error path. On a reload, both new pictures are loaded first: when either fails the old
// banners stay in use (one log line names the file); only when both load are the two old ones
// released (after unbinding sampler 0 and waiting until the device is done with them).
void banner_textures_load();

}  // namespace title

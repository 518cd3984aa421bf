#include "render/device/banner_textures.h"

#include "runtime/kernel/crt.h"
#include "runtime/kernel/log.h"
#include "render/frame/frame_globals.h"
#include "render/device/render_core.h"
#include "render/device/render_log.h"

namespace title {

D3DTexture* banner_image_wide = nullptr;
D3DTexture* banner_image_square = nullptr;
TunableInt banner_image_index;

namespace {

constexpr uint32_t kBannerWideWidth = 1920;
constexpr uint32_t kBannerWideHeight = 300;
constexpr uint32_t kBannerSquareSize = 300;

// Loads one banner picture; null when it cannot be read, instead of ending the title.
D3DTexture* banner_try_load(const char* file_name, uint32_t width, uint32_t height) {
  D3DTexture* texture = nullptr;
  return texture_load(file_name, &texture, width, height) ? texture : nullptr;
}

void banner_release(D3DTexture** texture) {
  if (*texture == nullptr) return;
  D3DResource_BlockUntilNotBusy(*texture);
  D3DResource_Release(*texture);
  *texture = nullptr;
}

}  // namespace

void banner_file_name(char* buffer, int32_t index) {
  zev::kernel::crt::_snprintf_s(buffer, kBannerNameBufferSize, zev::kernel::crt::kTruncate,
                                kBannerWideFileFormat, index);
}

void banner_textures_load() {
  char name[kBannerNameBufferSize];
  banner_file_name(name, banner_image_index.value);

  if (banner_image_wide == nullptr && banner_image_square == nullptr) {
    // Start-up: a banner that cannot be read is a missing start-up picture. The square banner
    // is not tried after a failed wide banner.
    texture_load_or_fail(name, &banner_image_wide, kBannerWideWidth, kBannerWideHeight);
    texture_load_or_fail(kBannerSquareFile, &banner_image_square, kBannerSquareSize,
                         kBannerSquareSize);
    return;
  }

  // A reload: both new pictures first, so a missing file leaves the banners as they were.
  D3DTexture* wide = banner_try_load(name, kBannerWideWidth, kBannerWideHeight);
  if (wide == nullptr) {
    TITLE_LOG_WARN(render_log_category(), "banner reload: '%s' cannot be read; banners kept", name);
    return;
  }
  D3DTexture* square = banner_try_load(kBannerSquareFile, kBannerSquareSize, kBannerSquareSize);
  if (square == nullptr) {
    TITLE_LOG_WARN(render_log_category(), "banner reload: '%s' cannot be read; banners kept",
                   kBannerSquareFile);
    D3DResource_Release(wide);
    return;
  }
  D3DDevice_SetTexture(graphics_device, 0, nullptr);
  banner_release(&banner_image_wide);
  banner_release(&banner_image_square);
  banner_image_wide = wide;
  banner_image_square = square;
}

}  // namespace title

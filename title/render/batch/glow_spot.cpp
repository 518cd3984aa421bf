/*
 * Builds the glow spot's texture on the processor at start-up. Creation makes the
 * one-byte-per-texel texture, locks it, has the fill write the Gaussian into the locked memory and
 * unlocks it; the result stays in a global for the draw code.
 */
#include "render/batch/glow_spot.h"

#include "runtime/kernel/crt.h"
#include "runtime/kernel/log.h"
#include "render/batch/fullscreen_quad.h"
#include "render/device/physical_resources.h"
#include "render/device/render_log.h"

namespace title {

D3DTexture* glow_spot_texture = nullptr;

void glow_spot_fill(uint8_t* data, int32_t pitch, float step, float scale, double sigma) {
  for (uint32_t i = 0; i < kGlowSpotSize; ++i) {
    // Rows are found by the pitch, which may be wider than the 31 bytes written to each.
    uint8_t* row = data + static_cast<size_t>(i) * static_cast<size_t>(pitch);
    for (uint32_t j = 0; j < kGlowSpotSize; ++j) {
      const float x = static_cast<float>(i) * step - kLevelHigh;
      const float y = static_cast<float>(j) * step - kLevelHigh;
      const double g = gaussian_weight(scale * y, scale * x, sigma);
      // Saturating conversion: an out-of-range product never wraps.
      int32_t v = zev::kernel::crt::ToInt32Saturating(static_cast<float>(g) * kByteScale);
      // Both limits come before the narrowing cast, which keeps the low 8 bits only: 256 would be
      // stored as 0.
      if (v < 0) v = 0;
      if (v >= 256) v = 255;
      row[j] = static_cast<uint8_t>(v);
    }
  }
}

bool glow_spot_texture_create() {
  glow_spot_texture = texture_create_physical(kGlowSpotSize, kGlowSpotSize, D3DFMT_L8, 0);
  if (glow_spot_texture == nullptr) {
    TITLE_LOG_ERROR(render_log_category(), "glow spot: cannot create its %ux%u texture",
                    kGlowSpotSize, kGlowSpotSize);
    return false;
  }
  D3DLOCKED_RECT locked{};
  if (D3DTexture_LockRect(glow_spot_texture, 0, &locked, nullptr, 0) != D3D_OK ||
      locked.pBits == nullptr) {
    TITLE_LOG_ERROR(render_log_category(), "glow spot: cannot lock its texture");
    return false;
  }
  glow_spot_fill(static_cast<uint8_t*>(locked.pBits), locked.Pitch);
  // The unlock comes after the last write, as the pointer is valid only while the lock is held.
  D3DTexture_UnlockRect(glow_spot_texture, 0);
  return true;
}

}  // namespace title

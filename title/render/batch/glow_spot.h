// The glow spot: a 31 x 31 one-channel Gaussian made at start-up, sampled by the glow sprites and
// particle sprites of the background layer.
#pragma once

#include <cstdint>

#include "runtime/gpu/device.h"
#include "render/device/render_constants.h"

namespace title {

inline constexpr uint32_t kGlowSpotSize = 31;

extern D3DTexture* glow_spot_texture;

// Fills a kGlowSpotSize-square byte image (rows `pitch` bytes apart): row i, column j holds
// gaussian_weight(scale y, scale x, sigma) x kByteScale truncated and limited to 0..255, with
// x = i step - kLevelHigh and y = j step - kLevelHigh.
void glow_spot_fill(uint8_t* data, int32_t pitch, float step = kGlowSpotStep,
                    float scale = kGlowSpotScale, double sigma = kGlowSpotSigma);

// Creates and fills `glow_spot_texture`. False, with a log line, when the texture cannot be made
// or locked: the caller treats that as a failed start-up.
bool glow_spot_texture_create();

}  // namespace title

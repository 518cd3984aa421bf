/*
 * Draws one pixel-space rectangle with whatever the caller has bound, and supplies small numeric
 * helpers. The draw sets its own sampler and render states first, then puts sampler 0 to fixed
 * values, not to those it held before. The viewport transform stays off, so a later draw that
 * needs it must turn it on.
 */
#include "render/batch/fullscreen_quad.h"

#include <cmath>

#include "runtime/gpu/device.h"
#include "render/frame/frame_globals.h"
#include "render/device/render_constants.h"

namespace title {

void draw_fullscreen_quad(uint8_t point_sample, int32_t width, int32_t height) {
  D3DDevice* device = graphics_device;
  D3DDevice_SetRenderState_ViewportEnable(device, 0);  // positions are pixels
  D3DDevice_SetRenderState_HalfPixelOffset(device, 1);
  const uint32_t filter = point_sample != 0 ? D3DTEXF_POINT : D3DTEXF_LINEAR;
  D3DDevice_SetSamplerState_MagFilter(device, 0, filter);
  D3DDevice_SetSamplerState_MinFilter(device, 0, filter);
  // Blur taps past the image edges must read zero.
  D3DDevice_SetSamplerState_AddressU(device, 0, D3DTADDRESS_BORDER);
  D3DDevice_SetSamplerState_AddressV(device, 0, D3DTADDRESS_BORDER);
  D3DDevice_SetSamplerState_BorderColor(device, 0, 0);

  // A rectangle list takes three corners and the GPU derives the fourth, here (0, height).
  auto* v = static_cast<FullscreenVertex*>(
      D3DDevice_BeginVertices(device, D3DPT_RECTLIST, 3, sizeof(FullscreenVertex)));
  // Without vertex space the quad is skipped, but the sampler states below are still put back.
  if (v != nullptr) {
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    v[0] = {kLevelLow, kLevelLow, kLevelLow, kLevelLow};
    v[1] = {w, kLevelLow, kLevelHigh, kLevelLow};
    v[2] = {w, h, kLevelHigh, kLevelHigh};
    D3DDevice_EndVertices(device);
  }

  if (point_sample != 0) {
    D3DDevice_SetSamplerState_MagFilter(device, 0, D3DTEXF_LINEAR);
    D3DDevice_SetSamplerState_MinFilter(device, 0, D3DTEXF_LINEAR);
  }
  D3DDevice_SetSamplerState_AddressU(device, 0, D3DTADDRESS_WRAP);
  D3DDevice_SetSamplerState_AddressV(device, 0, D3DTADDRESS_WRAP);
  D3DDevice_SetRenderState_HalfPixelOffset(device, 1);
}

float pow_float(float x, float y) {
  return static_cast<float>(std::pow(static_cast<double>(x), static_cast<double>(y)));
}

// Sigma must not be 0: both divisors would be 0, and the centre would give NaN.
double gaussian_weight(double x, double y, double sigma) {
  return std::exp(-(x * x + y * y) / (kGaussVarianceFactor * sigma * sigma)) /
         std::sqrt(kGaussNormFactor * sigma * sigma);
}

void intensity_colour(Vec4& out, float s) {
  out = {s * kTextHalf, s * kFreeLookBoost, s, kLevelLow};
}

}  // namespace title

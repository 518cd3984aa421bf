/*
 * Looks a console format word up in a constant table and returns a pointer to its entry, which
 * lasts as long as the program; a word not in the table gives null, which callers must handle.
 */
#include "runtime/gpu/device_formats.h"

#include "runtime/gpu/device.h"

namespace zev::gpu {
namespace {

// The 10-bit float channels (7-bit mantissa, 3-bit exponent) top out at 31.875.
constexpr float kFloat10Max = 31.875f;

// The two rows marked as render surfaces are also the two with a non-zero range_max.
constexpr FormatInfo kFormats[] = {
    {D3DFMT_A8R8G8B8, "A8R8G8B8", TexelKind::kBgra8, 4, false, 0.0f},
    {D3DFMT_LIN_A8R8G8B8, "LIN_A8R8G8B8", TexelKind::kBgra8, 4, false, 0.0f},
    {D3DFMT_L8, "L8", TexelKind::kR8, 1, false, 0.0f},
    {D3DFMT_A2R10G10B10, "A2R10G10B10", TexelKind::kBgra8, 4, true, 1.0f},
    {D3DFMT_A2B10G10R10F_EDRAM, "A2B10G10R10F_EDRAM", TexelKind::kRgba16F, 8, true, kFloat10Max},
    {D3DFMT_A2B10G10R10_AS_16, "A2B10G10R10_AS_16", TexelKind::kRgba16F, 8, false, 0.0f},
    {D3DFMT_A16B16G16R16, "A16B16G16R16", TexelKind::kRgba16F, 8, false, 0.0f},
};

}  // namespace

const FormatInfo* FindFormat(uint32_t word) {
  for (const auto& f : kFormats) {
    if (f.word == word) return &f;
  }
  return nullptr;
}

}  // namespace zev::gpu

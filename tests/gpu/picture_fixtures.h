// Builds the picture fixtures in memory: PNGs of every colour type (and 16-bit, interlaced),
// baseline and progressive JPEGs, and the malformed variants, so the table needs no binary files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace prismora::test::gpu {

// The reference picture: 16 x 8, four 8 x 4 blocks (red, green, blue, white top-left to
// bottom-right), the top-left texel of the white block half transparent in RGBA variants.
constexpr uint32_t kPictureWidth = 16;
constexpr uint32_t kPictureHeight = 8;
uint32_t ReferenceArgb(uint32_t x, uint32_t y, bool with_alpha, bool grey);

enum class PngKind { kRgba, kRgb, kGrey, kPalette, kRgba16, kInterlaced };
std::vector<uint8_t> MakePng(PngKind kind);

std::vector<uint8_t> MakeJpeg(bool progressive, bool cmyk);

// Rewrites the IHDR fields of a PNG and fixes its CRC (so only the field is wrong).
std::vector<uint8_t> PatchPngHeader(std::vector<uint8_t> png, uint32_t width, uint32_t height,
                                    uint8_t colour_type);

}  // namespace prismora::test::gpu

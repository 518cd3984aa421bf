// Picture decoding for D3DXCreateTextureFromFileEx: PNG (libpng) and JPEG (libjpeg).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zev::gpu {

// Largest picture side and file accepted; anything larger is refused before decoding.
constexpr uint32_t kMaxPictureSide = 8192;  // the largest texture side
constexpr size_t kMaxPictureFileBytes = 64u << 20;
constexpr uint64_t kMaxPicturePixels = 1u << 24;

// Decodes a PNG or JPEG picture into `width` x `height` 32-bit ARGB words (0xAARRGGBB, rows top
// first): the picture sits at the top left, cropped or padded with transparent black. False with
// `fault` set (a short text naming what is wrong) on any failure; `argb` is then unspecified.
bool DecodePicture(const uint8_t* data, size_t size, uint32_t width, uint32_t height,
                   std::vector<uint32_t>* argb, std::string* fault);

// The same into `dest`, `pitch` bytes a row, which must be zero on entry (the padding is left as
// it is): a picture of the asked size is decoded straight into it.
bool DecodePictureInto(const uint8_t* data, size_t size, uint32_t width, uint32_t height,
                       uint8_t* dest, size_t pitch, std::string* fault);

}  // namespace zev::gpu

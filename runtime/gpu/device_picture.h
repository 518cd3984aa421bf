// Picture decoding for D3DXCreateTextureFromFileEx: PNG (libpng) and JPEG (libjpeg).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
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

// Pictures made at build time carry, beside their PNG image, the same texels ready for a texture:
// a private chunk right after the header (ancillary, so other readers skip it; not safe to copy,
// so an editor that changes the image drops it), padded so that the texels start at a page
// boundary of the file. The loader maps them instead of reading and decoding the picture. The
// chunk holds the width, the height and the padding's length (32-bit big-endian), the padding,
// then the texels: 32-bit ARGB words, little-endian (bytes B, G, R, A), rows top first.
inline constexpr char kTexelChunkType[] = "bgRA";
inline constexpr uint64_t kTexelAlignment = 4096;
// The file bytes FindTexelChunk needs: the signature, the header and the chunk's own fields.
inline constexpr size_t kTexelChunkHead = 53;

// Adds the texel chunk of `rgba` (8-bit RGBA rows, top first) to the PNG file bytes `png`, whose
// header must give the same size. False (and `png` unchanged) when it does not, or when `png`
// does not start as a PNG file does.
bool AddTexelChunk(std::vector<uint8_t>* png, const uint8_t* rgba, uint32_t width,
                   uint32_t height);

struct TexelChunk {
  uint32_t width = 0;
  uint32_t height = 0;
  uint64_t offset = 0;  // of the first texel in the file
};

// The texel chunk of a file from its first bytes `head` and its whole size: none when the file
// has no such chunk right after its header, or one whose fields disagree with the header, whose
// texels are not aligned or would run past the end of the file.
std::optional<TexelChunk> FindTexelChunk(const uint8_t* head, size_t head_size,
                                         uint64_t file_size);

}  // namespace zev::gpu

// The title image container, default.xex: a checked header followed by the image bytes.
//
// Layout (every field a big-endian 32-bit word):
//   0  magic "PXEX"            4  format version (1)       8  header size (36 or more)
//   12 image base              16 image size               20 entry address
//   24 title id                28 offset of the image bytes in the file
//   32 length of the image bytes (at most image size; the rest of the image reads as zero)
// The image bytes are copied to guest memory at the image base.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "runtime/core/memory.h"
#include "runtime/core/ppc_image_info.h"

namespace zev::core {

inline constexpr uint8_t kMagic[4] = {'P', 'X', 'E', 'X'};
inline constexpr uint32_t kFormatVersion = 1;
inline constexpr uint32_t kHeaderSize = 36;

struct XexHeader {
  uint32_t header_size = kHeaderSize;
  uint32_t image_base = 0;
  uint32_t image_size = 0;
  uint32_t entry_point = 0;
  uint32_t title_id = 0;
  uint32_t image_offset = kHeaderSize;
  uint32_t image_length = 0;
};

// The file for a header and the image bytes (image_offset and image_length are set from them).
std::vector<uint8_t> SerializeXex(XexHeader header, std::span<const uint8_t> image);

struct LoadResult {
  uint32_t status = 0;  // 0, or a failure status (0x40000000 or above)
  std::string fault;    // what is wrong with the file, for the log; empty on success
  XexHeader header;
};

// Reads and checks the header against the file only. Never reads outside `file`.
LoadResult ParseXex(std::span<const uint8_t> file);

// Parses, checks the header against the translated code's description (image base and size must
// match it, the entry must lie in its code) and copies the image to guest memory at the image
// base, committing it. Never reads outside `file`; writes guest memory only on success.
LoadResult LoadXex(std::span<const uint8_t> file, const PPCImageInfo& info, Memory& memory);

}  // namespace zev::core

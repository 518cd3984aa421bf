/*
 * Writes, checks and loads the title image file, a big-endian header followed by the image bytes.
 * SerializeXex builds such a file, and ParseXex reads the header back and validates it without
 * touching guest memory. LoadXex runs ParseXex first, compares the result with the image
 * description of the translated code, and only then commits guest memory and copies the bytes in.
 * Each refusal goes through Fail, which pairs a status with a text for the log.
 */
#include "runtime/core/xex_image.h"

#include <fmt/format.h>

#include <cstring>

#include "runtime/base/big_endian.h"
#include "runtime/core/function_table.h"
#include "runtime/core/status.h"

namespace zev::core {
namespace {

LoadResult Fail(uint32_t status, std::string fault) {
  LoadResult r;
  r.status = status;
  r.fault = std::move(fault);
  return r;
}

}  // namespace

std::vector<uint8_t> SerializeXex(XexHeader header, std::span<const uint8_t> image) {
  // The caller's values for these three fields are replaced, since they follow from the layout
  // written here. image_size is kept as given and must be at least image.size(), or ParseXex
  // refuses the file.
  header.header_size = kHeaderSize;
  header.image_offset = kHeaderSize;
  header.image_length = static_cast<uint32_t>(image.size());
  std::vector<uint8_t> file(kHeaderSize + image.size());
  std::memcpy(file.data(), kMagic, 4);
  zev::store_be32(&file[4], kFormatVersion);
  zev::store_be32(&file[8], header.header_size);
  zev::store_be32(&file[12], header.image_base);
  zev::store_be32(&file[16], header.image_size);
  zev::store_be32(&file[20], header.entry_point);
  zev::store_be32(&file[24], header.title_id);
  zev::store_be32(&file[28], header.image_offset);
  zev::store_be32(&file[32], header.image_length);
  if (!image.empty()) std::memcpy(file.data() + kHeaderSize, image.data(), image.size());
  return file;
}

LoadResult ParseXex(std::span<const uint8_t> file) {
  const uint64_t file_size = file.size();
  // Must come first: the magic and field reads below rely on these bytes being present.
  if (file_size < kHeaderSize) {
    return Fail(kStatusFileCorrupt,
                fmt::format("file of {} bytes is shorter than the {}-byte header", file_size, kHeaderSize));
  }
  const uint8_t* p = file.data();
  if (std::memcmp(p, kMagic, 4) != 0) {
    return Fail(kStatusInvalidImageFormat,
                fmt::format("bad magic {:02X} {:02X} {:02X} {:02X} (expected \"PXEX\")", p[0], p[1], p[2], p[3]));
  }
  const uint32_t version = zev::load_be32(p + 4);
  if (version != kFormatVersion) {
    return Fail(kStatusInvalidImageFormat,
                fmt::format("format version {} is not supported (expected {})", version, kFormatVersion));
  }
  LoadResult r;
  XexHeader& h = r.header;
  h.header_size = zev::load_be32(p + 8);
  h.image_base = zev::load_be32(p + 12);
  h.image_size = zev::load_be32(p + 16);
  h.entry_point = zev::load_be32(p + 20);
  h.title_id = zev::load_be32(p + 24);
  h.image_offset = zev::load_be32(p + 28);
  h.image_length = zev::load_be32(p + 32);
  // A header longer than kHeaderSize is accepted; its extra bytes are ignored, and the image must
  // start after them.
  if (h.header_size < kHeaderSize || h.header_size > file_size) {
    return Fail(kStatusFileCorrupt, fmt::format("header size {} lies outside the file of {} bytes (minimum {})",
                                                h.header_size, file_size, kHeaderSize));
  }
  // Summed in 64 bits because offset 0xFFFFFFF0 plus length 0x20 would wrap to 0x10 in 32 bits and
  // pass.
  if (h.image_offset < h.header_size || uint64_t{h.image_offset} + h.image_length > file_size) {
    return Fail(kStatusFileCorrupt,
                fmt::format("image bytes at offset {} length {} lie outside the file of {} bytes "
                            "(after the {}-byte header)",
                            h.image_offset, h.image_length, file_size, h.header_size));
  }
  if (h.image_length > h.image_size) {
    return Fail(kStatusFileCorrupt, fmt::format("image bytes ({}) exceed the image size ({})",
                                                h.image_length, h.image_size));
  }
  // The end may equal 2^32 exactly: base 0xFFFF0000 with size 0x10000 still fits.
  if (h.image_size == 0 || uint64_t{h.image_base} + h.image_size > (uint64_t{1} << 32)) {
    return Fail(kStatusInvalidImageFormat,
                fmt::format("image {:08X}+{:X} does not fit the guest address space", h.image_base, h.image_size));
  }
  return r;
}

LoadResult LoadXex(std::span<const uint8_t> file, const PPCImageInfo& info, Memory& memory) {
  LoadResult r = ParseXex(file);
  if (StatusFailed(r.status)) return r;
  const XexHeader& h = r.header;
  if (h.image_base != info.image_base || h.image_size != info.image_size) {
    return Fail(kStatusConflictingAddresses,
                fmt::format("image {:08X}+{:X} is not the image the program was built for ({:08X}+{:X})",
                            h.image_base, h.image_size, info.image_base, info.image_size));
  }
  // The first test keeps the subtraction from wrapping. With code_base 0x82000000 and code_size
  // 0x1000, entry 0x82000FFF passes and 0x82001000 is refused.
  if (h.entry_point < info.code_base || h.entry_point - info.code_base >= info.code_size) {
    return Fail(kStatusEntryPointNotFound,
                fmt::format("entry {:08X} lies outside the code {:08X}..{:08X}", h.entry_point,
                            info.code_base, info.code_base + info.code_size));
  }
  // Pages committed for the first time come zeroed from the system: only an image loaded over
  // memory used before needs its tail cleared (clearing fresh pages would make them all resident).
  const bool used_before = memory.AnyCommitted(h.image_base, h.image_size);
  // Commit has to follow the AnyCommitted query, which would otherwise count the pages committed
  // here as used before.
  if (!memory.Commit(h.image_base, h.image_size)) {
    return Fail(kStatusNoMemory, fmt::format("guest memory for the image at {:08X}+{:X} could not be committed",
                                             h.image_base, h.image_size));
  }
  uint8_t* dest = memory.TranslateVirtual(h.image_base);
  if (h.image_length) std::memcpy(dest, file.data() + h.image_offset, h.image_length);
  // ParseXex ensured image_length <= image_size, so the count cannot wrap: size 0x3000 with length
  // 0x1000 clears the last 0x2000 bytes.
  if (used_before) std::memset(dest + h.image_length, 0, h.image_size - h.image_length);
  return r;
}

}  // namespace zev::core

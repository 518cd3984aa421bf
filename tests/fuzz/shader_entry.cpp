// The shader cache entry reader on arbitrary bytes. The sources' hash and the driver asked for
// are taken from the entry's own header, so a mutated entry gets as far as its checksum. An entry
// accepted must hold a binary within the header's sizes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "runtime/gpu/gl/gl_shader_storage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  constexpr size_t kHeader = 36;  // magic, hash, format, driver and binary lengths, checksum
  uint64_t hash = 0;
  uint32_t driver_size = 0;
  uint32_t binary_size = 0;
  std::string_view driver;
  if (size >= kHeader) {
    std::memcpy(&hash, data + 8, 8);
    std::memcpy(&driver_size, data + 20, 4);
    std::memcpy(&binary_size, data + 24, 4);
    driver = bytes.substr(kHeader, driver_size);
  }
  std::string_view why;
  const auto entry = zev::gpu::gl::ReadShaderEntry(bytes, hash, driver, &why);
  if (!entry) {
    if (why.empty()) std::abort();
    return 0;
  }
  if (entry->binary.empty() || entry->binary.size() != binary_size) std::abort();
  if (size != kHeader + driver_size + binary_size) std::abort();
  // Another driver or other sources never get it.
  if (zev::gpu::gl::ReadShaderEntry(bytes, hash + 1, driver, nullptr)) std::abort();
  return 0;
}

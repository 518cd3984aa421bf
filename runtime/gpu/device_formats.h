// The console format words the device accepts and what each becomes in CPU and GPU memory.
#pragma once

#include <cstdint>

namespace zev::gpu {

enum class TexelKind : uint8_t {
  kBgra8,     // 32-bit ARGB words in CPU memory; RGBA8 on the GPU, swizzled at upload
  kR8,        // one byte; R8 on the GPU, read as RRRR
  kRgba16F,   // float surfaces and the high-range textures: RGBA16F on the GPU
};

struct FormatInfo {
  uint32_t word;
  const char* name;
  TexelKind kind;
  uint32_t bytes_per_texel;  // of the CPU staging copy
  bool render_surface;       // may be a render target
  float range_max;           // largest value a resolve from this surface keeps (0: none)
};

// The entry of a format word, or null for a word the device does not know.
const FormatInfo* FindFormat(uint32_t word);

}  // namespace zev::gpu

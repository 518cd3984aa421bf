// Fuzzes the PNG and JPEG picture decoder: any input gives a picture or a clean failure.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/gpu/device_picture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint32_t> argb;
  std::string fault;
  // Asked sizes from the first byte, so cropping and padding are both exercised.
  const uint32_t side = size > 0 ? 1u + (data[0] & 31u) : 16u;
  zev::gpu::DecodePicture(data, size, side, side, &argb, &fault);
  return 0;
}

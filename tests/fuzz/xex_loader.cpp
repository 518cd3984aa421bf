// The title image loader on arbitrary bytes: it must never read outside the input, and whatever
// it accepts it must map at the image base.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "generated/ppc_image.h"
#include "runtime/core/status.h"
#include "runtime/core/xex_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const PPCFuncMapping none[] = {{0, nullptr}};
  static const PPCImageInfo info = {kPPCCodeBase, kPPCCodeSize, kPPCImageBase, kPPCImageSize, none, 0, {}, nullptr,
                                    {0, 0, 0, 0, 0, 0, 0, 1}};
  static zev::core::Memory memory;  // reserving 4 GB per input would dominate the run
  const zev::core::LoadResult result = zev::core::LoadXex(std::span<const uint8_t>(data, size), info, memory);
  if (!zev::core::StatusFailed(result.status)) {
    // Accepted: the entry lies in the code and the image is readable at its base.
    if (result.header.entry_point < kPPCCodeBase ||
        result.header.entry_point >= kPPCCodeBase + kPPCCodeSize ||
        !memory.IsCommitted(kPPCImageBase, kPPCImageSize)) {
      std::abort();
    }
  } else if (result.fault.empty()) {
    std::abort();  // every refusal says why
  }
  return 0;
}

// The description of the translated title image that the shell hands to the runtime's set-up.
// Its layout is shared with the runtime, so field order and sizes are fixed (48 bytes).
#pragma once

#include <cstdint>

struct GuestContext;
namespace zev::core {
class KernelState;
}

// A translated guest function: works on the guest context and guest memory (base = guest 0).
using PPCFunc = void(GuestContext& ctx, uint8_t* base);

struct PPCFuncMapping {
  uint64_t guest;  // guest address, upper half 0
  PPCFunc* host;
};

struct PPCImageInfo {
  uint32_t code_base;
  uint32_t code_size;
  uint32_t image_base;
  uint32_t image_size;
  const PPCFuncMapping* function_mapping_array;  // sorted by guest address, ended by {0, null}
  uint8_t guest_heap;                            // 1: set up the guest C-runtime heap after loading
  uint8_t reserved0[7];
  void (*post_setup)(zev::core::KernelState* kernel_state);  // may be null
  uint8_t runtime_flags[8];                                     // read only by the runtime
};
static_assert(sizeof(PPCImageInfo) == 48, "the runtime reads this record by layout");

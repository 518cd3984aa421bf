// The layout of the translated title image: where its code, data and host function table lie in
// guest memory. The image writer and the frame of the translated code both read these, so the
// loaded default.xex and the translated functions always describe the same image.
#pragma once

#include <cstdint>

#include "runtime/core/ppc_image_info.h"

inline constexpr uint32_t kPPCImageBase = 0x82000000u;
inline constexpr uint32_t kPPCImageSize = 0x00220000u;
inline constexpr uint32_t kPPCCodeBase = 0x82030000u;  // read-only data lies below
inline constexpr uint32_t kPPCCodeSize = 0x0014A1A4u;
inline constexpr uint32_t kPPCDataBase = 0x82180000u;  // writable data
// The table follows the image; one 8-byte slot per 4-byte instruction.
inline constexpr uint32_t kPPCFunctionTableBase = kPPCImageBase + kPPCImageSize;
// Largest code offset an indirect call looks up in the table: the code size plus 0xFFFF, so the
// table stays readable (and 0) a little past the code.
inline constexpr uint32_t kPPCIndirectBound = kPPCCodeSize + 0xFFFFu;
// The title's id, written into default.xex.
inline constexpr uint32_t kPPCTitleId = 0x50524D41u;
// The image's entry address; the mapping array sends it to the native title start routine.
inline constexpr uint32_t kPPCEntryPoint = 0x82030000u;

static_assert(kPPCFunctionTableBase == 0x82220000u);
static_assert(kPPCIndirectBound == 0x15A1A3u);

// The native routine the entry resolves to.
void title_start(GuestContext& ctx, uint8_t* base);

// function_mapping_array: every translated function by guest address, ascending, then {0, null}.
extern const PPCFuncMapping function_mapping_array[];

namespace zev {
// This title's image description (image_description.cpp).
const PPCImageInfo& prismora_image_info();
}  // namespace zev

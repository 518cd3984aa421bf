// The host function table: guest code address -> translated host function. It lives in guest
// memory right after the image, one 8-byte host pointer (host byte order) per 4-byte guest
// instruction; a slot without a function holds 0. The runtime fills it from the image's mapping
// array at set-up. Translated code reads it for every indirect call and the runtime for every
// guest thread start, both through LookupIndirectFunction, so the two always agree.
#pragma once

#include <cstdint>
#include <cstring>

#include "runtime/core/memory.h"
#include "runtime/core/ppc_context.h"
#include "runtime/core/ppc_image_info.h"

namespace zev::core {

// How far past the code an indirect-call offset may pass the bound test: the table must be
// readable, and 0 where nothing is registered, for every offset up to code size + this.
inline constexpr uint32_t kFunctionTableSlack = 0xFFFF;

// Guest address of the table of an image: right after it.
constexpr uint32_t FunctionTableBase(const PPCImageInfo& info) {
  return info.image_base + info.image_size;
}
// Bytes of guest memory the table covers (code plus slack, two table bytes per code byte).
inline uint32_t FunctionTableSize(const PPCImageInfo& info) {
  return (info.code_size + kFunctionTableSlack + 1) * 2;
}

// The slot of code address a (a - code_base, low two bits cleared, must pass the bound test).
inline PPCFunc* ReadFunctionTableSlot(uint8_t* base, uint32_t table_base, uint32_t code_offset) {
  PPCFunc* fn;
  std::memcpy(&fn, GuestToHost(base, table_base + (code_offset & ~3u) * 2), sizeof(fn));
  return fn;
}

// Where an image's indirect calls look functions up. Translated code passes its image's
// constants; the runtime derives the same values from the image description.
struct IndirectCallBounds {
  uint32_t table_base;    // guest address of the table
  uint32_t code_base;     // code address of the table's first slot
  uint32_t offset_bound;  // largest code offset looked up in the table: code size + slack
  bool operator==(const IndirectCallBounds&) const = default;
};

constexpr IndirectCallBounds IndirectCallBoundsOf(const PPCImageInfo& info) {
  return {FunctionTableBase(info), info.code_base, info.code_size + kFunctionTableSlack};
}

// Commits the table area of the image and writes every mapping inside the code range into it.
// Mappings outside the code range stay reachable through ResolveIndirectFunction only. False when
// the memory could not be committed.
bool FillFunctionTable(Memory& memory, const PPCImageInfo& info);

// Makes the image's mapping array the one ResolveIndirectFunction searches (none: clears it).
void SetResolverImage(const PPCImageInfo* info);

// The host function for an indirect-call target that missed the table: the mapping of exactly
// that guest address, else a routine that logs the target (the context's indirect_target) at
// error level and aborts, since running on past an unknown call would corrupt the guest.
PPCFunc* ResolveIndirectFunction(uint32_t guest_address);

// The host function a call through CTR to `target` reaches; CTR is left holding the target, as
// the call leaves it. The table slot answers when the code offset (low two bits cleared) passes
// the bound test and the slot is set; otherwise the target is stored at the context's
// indirect_target and ResolveIndirectFunction answers. Never null.
inline PPCFunc* LookupIndirectFunction(GuestContext& ctx, uint8_t* base,
                                       const IndirectCallBounds& bounds, uint32_t target) {
  ctx.ctr.u64 = target;
  // Below the code the subtraction wraps, so one unsigned test bounds both sides.
  const uint32_t offset = (target - bounds.code_base) & ~3u;
  if (offset <= bounds.offset_bound) {
    if (PPCFunc* fn = ReadFunctionTableSlot(base, bounds.table_base, offset)) return fn;
  }
  ctx.indirect_target = target;
  return ResolveIndirectFunction(target);
}

}  // namespace zev::core

/*
 * Fills the guest-memory table through which indirect calls find their host function, and answers
 * for targets the table misses. The fallback searches the mapping array of the image given to
 * SetResolverImage, which is kept by pointer and so must outlive its use. A failed search yields a
 * routine that logs the target and aborts.
 */
#include "runtime/core/function_table.h"

#include <atomic>
#include <cstdlib>

#include "runtime/core/cpu_log.h"
#include "runtime/core/ppc_context.h"
#include "runtime/logging/logging.h"

namespace zev::core {

uint16_t CpuLogCategory() {
  static const uint16_t id = RegisterLogCategory("cpu");
  return id;
}

namespace {

std::atomic<const PPCImageInfo*> g_resolver_image{nullptr};

void UnresolvedIndirectCall(GuestContext& ctx, uint8_t* /*base*/) {
  ZEV_LOG_ERROR(CpuLogCategory(), "Indirect call to {:08X}, which holds no translated function",
                ctx.indirect_target);
  // Abort does not write out buffered output, so the log is flushed first.
  FlushLogging();
  std::abort();
}

}  // namespace

bool FillFunctionTable(Memory& memory, const PPCImageInfo& info) {
  const uint32_t table_base = FunctionTableBase(info);
  if (!memory.Commit(table_base, FunctionTableSize(info))) return false;
  uint8_t* base = memory.virtual_membase();
  for (const PPCFuncMapping* m = info.function_mapping_array; m && m->host; ++m) {
    const uint64_t offset = m->guest - info.code_base;
    if (m->guest < info.code_base || offset >= info.code_size) continue;
    PPCFunc* fn = m->host;
    // An 8-byte slot per 4-byte instruction doubles the offset: code offset 0x10 lands at table
    // offset 0x20.
    std::memcpy(GuestToHost(base, table_base + static_cast<uint32_t>(offset & ~3u) * 2), &fn,
                sizeof(fn));
  }
  return true;
}

void SetResolverImage(const PPCImageInfo* info) { g_resolver_image.store(info); }

PPCFunc* ResolveIndirectFunction(uint32_t guest_address) {
  const PPCImageInfo* info = g_resolver_image.load();
  if (info && info->function_mapping_array) {
    // The array is sorted by guest address and ends with an all-zero entry.
    const PPCFuncMapping* first = info->function_mapping_array;
    const PPCFuncMapping* last = first;
    while (last->host) ++last;
    while (first < last) {
      const PPCFuncMapping* mid = first + (last - first) / 2;
      if (mid->guest < guest_address) {
        first = mid + 1;
      } else {
        last = mid;
      }
    }
    // For a target above every mapping the search stops on the end entry, whose null host rules it
    // out.
    if (first->host && first->guest == guest_address) return first->host;
  }
  return &UnresolvedIndirectCall;
}

}  // namespace zev::core

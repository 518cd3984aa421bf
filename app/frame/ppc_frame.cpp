/*
 * Keeps the process-wide and per-thread state behind guest traps, interrupt-disable regions and
 * long jumps. A region is a held mutex plus a counter, so each enter needs a matching leave on the
 * same thread, and a machine-state read waits while another thread has a region open. Jump buffers
 * are kept per thread under their guest address; a long jump looks its target up there, stores its
 * value for the set-jump to read, then jumps.
 */
#include "app/frame/ppc_frame.h"

#include <atomic>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string_view>
#include <unordered_map>

#include "runtime/core/cpu_log.h"
#include "runtime/core/global_critical_region.h"
#include "runtime/logging/logging.h"

namespace {

// Process-wide count of open interrupt-disable regions; changed only while the global critical
// region is held.
std::atomic<uint32_t> g_msr_disable_depth{0};

// jmp_buf is an array type, which make_unique cannot build as a single object, so a struct wraps
// it.
struct JumpBuffer {
  std::jmp_buf buffer;
};
// Per thread: guest jump-buffer address -> host jump buffer. Buffers are held by pointer so a
// rehash never moves one a set-jump is waiting in.
thread_local std::unique_ptr<std::unordered_map<uint32_t, std::unique_ptr<JumpBuffer>>> t_jump_buffers;
thread_local int32_t t_longjmp_value = 0;

std::unordered_map<uint32_t, std::unique_ptr<JumpBuffer>>& jump_buffers() {
  if (!t_jump_buffers) t_jump_buffers = std::make_unique<std::unordered_map<uint32_t, std::unique_ptr<JumpBuffer>>>();
  return *t_jump_buffers;
}

}  // namespace

void ppc_trap(GuestContext& ctx, uint8_t* base, uint16_t type) {
  const uint16_t cpu = zev::core::CpuLogCategory();
  switch (type) {
    case 0:
    case 22:
      ZEV_LOG_WARN(cpu, "tw/td trap hit (type {})", type);
      break;
    case 20:
    case 26: {
      // A counted text, not NUL-terminated: r3 addresses it, r4's low 16 bits give its length.
      const auto* text = reinterpret_cast<const char*>(zev::core::GuestToHost(base, ctx.r3.u32));
      ZEV_LOG_DEBUG(cpu, "(service trap) {}", std::string_view(text, ctx.r4.u64 & 0xFFFF));
      break;
    }
    case 25:
      break;
    default:
      ZEV_LOG_WARN(cpu, "Unknown trap type {}", type);
      break;
  }
}

uint64_t ppc_mfmsr(GuestContext& /*ctx*/) {
  std::atomic_thread_fence(std::memory_order_seq_cst);
  auto& region = zev::core::global_critical_region::mutex();
  std::lock_guard lock(region);
  return g_msr_disable_depth.load() == 0 ? 0x8000 : 0;
}

void ppc_mtmsrd_enter(GuestContext& ctx, uint64_t r13) {
  std::atomic_thread_fence(std::memory_order_seq_cst);
  // Only the bits of 0x8020 come from r13: an msr of 0x9032 with r13 at 0 becomes 0x1012.
  ctx.msr = (static_cast<uint32_t>(r13) & 0x8020u) | (ctx.msr & ~0x8020u);
  zev::core::global_critical_region::mutex().lock();  // held until ppc_mtmsrd_leave
  g_msr_disable_depth.fetch_add(1);
}

void ppc_mtmsrd_leave(GuestContext& ctx, uint64_t saved) {
  std::atomic_thread_fence(std::memory_order_seq_cst);
  ctx.msr = (static_cast<uint32_t>(saved) & 0x8020u) | (ctx.msr & ~0x8020u);
  // Lowered before the unlock, so a thread waiting in ppc_mfmsr reads the new count once it gets
  // the lock.
  g_msr_disable_depth.fetch_sub(1);
  zev::core::global_critical_region::mutex().unlock();
}

uint32_t ppc_msr_disable_depth() { return g_msr_disable_depth.load(); }

std::jmp_buf* ppc_jump_buffer(uint32_t guest_buffer) {
  // A repeated set-jump on one guest address reuses its buffer, so a long jump returns to the
  // latest.
  auto& slot = jump_buffers()[guest_buffer];
  if (!slot) slot = std::make_unique<JumpBuffer>();
  return &slot->buffer;
}

int32_t ppc_longjmp_value() { return t_longjmp_value; }

void ppc_longjmp(uint32_t guest_buffer, int32_t value) {
  auto& buffers = jump_buffers();
  auto it = buffers.find(guest_buffer);
  if (it == buffers.end()) {
    ZEV_LOG_ERROR(zev::core::CpuLogCategory(),
                  "Long jump to guest jump buffer {:08X}, which no set-jump of this thread registered",
                  guest_buffer);
    // abort runs no exit handlers, so the message is flushed first.
    zev::FlushLogging();
    std::abort();
  }
  // A stored 0 would make ppc_setjmp_result set cr0.eq, which marks the first return.
  t_longjmp_value = value == 0 ? 1 : value;
  std::longjmp(it->second->buffer, t_longjmp_value);
}

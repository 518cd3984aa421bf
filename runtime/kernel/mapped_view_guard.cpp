#include "runtime/kernel/mapped_view_guard.h"

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <mutex>

#include "runtime/base/process_signals.h"
#include "runtime/base/quoted_text.h"
#include "runtime/kernel/guarded_range.h"
#include "runtime/kernel/kernel_object.h"
#include "runtime/logging/logging.h"

namespace zev::kernel {
namespace {

// More than the views the game holds at once (its sample sets, banks and pictures).
constexpr size_t kSlotCount = 64;
constexpr size_t kNameBytes = 240;

struct Slot {
  std::atomic<bool> taken{false};
  PublishedRange range;  // begin 0 while the slot guards nothing
  std::atomic<uint32_t> faults{0};
  char name[kNameBytes] = {};
};

Slot g_slots[kSlotCount];
struct sigaction g_previous {};
bool g_installed = false;
uintptr_t g_page_bytes = 0;  // read before the handler is installed: sysconf is no signal's call

void WriteAll(const char* text, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(STDERR_FILENO, text, size);
    if (n <= 0) return;
    text += n;
    size -= static_cast<size_t>(n);
  }
}

// Gives zeros for the guarded view's pages from the faulting address on; false when the address
// is in no guarded view or the zeros cannot be mapped. Only what a signal handler may do:
// atomics, mmap, write.
bool ReplaceLostPages(uintptr_t address) {
  const uintptr_t page = g_page_bytes;
  for (Slot& slot : g_slots) {
    const std::optional<GuardedRange> range = slot.range.Load();
    if (!range || range->begin == 0 || address < range->begin || address >= range->end) continue;
    // Everything from here to the view's end lies past the file's new end: zeros for all of it,
    // in one step, so the rest of the view faults no more.
    const uintptr_t first = address & ~(page - 1);
    const uintptr_t last = (range->end + page - 1) & ~(page - 1);
    void* zeros = ::mmap(reinterpret_cast<void*>(first), last - first, range->protection,
                         MAP_FIXED | MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (zeros == MAP_FAILED) return false;  // nothing to read there: the fault stands
    if (slot.faults.fetch_add(1, std::memory_order_relaxed) == 0) {
      static constexpr char kHead[] = "game data file '";
      static constexpr char kTail[] =
          "' was cut short on disk while in use; what it lost reads as zeros\n";
      WriteAll(kHead, sizeof(kHead) - 1);
      WriteAll(slot.name, ::strnlen(slot.name, kNameBytes));
      WriteAll(kTail, sizeof(kTail) - 1);
    }
    return true;
  }
  return false;
}

void OnBusError(int signal_number, siginfo_t* info, void* context) {
  // The interrupted code may be between a call and its look at errno: what mmap and write set
  // here must not reach it.
  const int saved_errno = errno;
  const bool replaced = ReplaceLostPages(reinterpret_cast<uintptr_t>(info->si_addr));
  errno = saved_errno;
  if (replaced) return;
  // Not a guarded view: as if this handler had never been installed.
  process::PassOnSignal(signal_number, info, context, g_previous);
}

bool InstallOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    g_page_bytes = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
    g_installed = process::TakeFaultSignal(SIGBUS, OnBusError, &g_previous);
    if (!g_installed) {
      ZEV_LOG_WARN(KernelLogCategory(),
                   "Mapped files are unguarded: their bus-error handler was refused");
    }
  });
  return g_installed;
}

}  // namespace

int GuardMappedView(const void* begin, size_t size, std::string_view name, bool writable) {
  if (size == 0 || !InstallOnce()) return kNoGuard;
  for (size_t k = 0; k < kSlotCount; ++k) {
    Slot& slot = g_slots[k];
    bool expected = false;
    if (!slot.taken.compare_exchange_strong(expected, true)) continue;
    const size_t n = std::min(name.size(), kNameBytes - 1);
    std::memcpy(slot.name, name.data(), n);
    slot.name[n] = '\0';
    slot.faults.store(0, std::memory_order_relaxed);
    const auto at = reinterpret_cast<uintptr_t>(begin);
    slot.range.Store({at, at + size, writable ? PROT_READ | PROT_WRITE : PROT_READ});
    return static_cast<int>(k);
  }
  return kNoGuard;
}

void UnguardMappedView(int slot_index) {
  if (slot_index < 0 || static_cast<size_t>(slot_index) >= kSlotCount) return;
  Slot& slot = g_slots[slot_index];
  slot.range.Store({});
  if (const uint32_t faults = slot.faults.load(std::memory_order_relaxed); faults > 0) {
    ZEV_LOG_WARN(KernelLogCategory(),
                 "Game data file '{}' was cut short on disk while in use; what it lost read as "
                 "zeros",
                 text::Quote(slot.name));
  }
  slot.taken.store(false, std::memory_order_release);
}

}  // namespace zev::kernel

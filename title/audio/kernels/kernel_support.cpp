/*
 * Counts the faults that kernels report and logs a warning for the first of each kind. The
 * counters and the logged flags are parallel arrays indexed by the fault's enum value, and a reset
 * clears both. The history guard repairs filter state and reports through the same path.
 */
#include "audio/kernels/kernel_support.h"

#include "runtime/kernel/log.h"

namespace title::kernels {

std::atomic<uint64_t> g_kernel_math_calls{0};

namespace {

// kCount has to stay the last enumerator, since its value sizes both arrays.
constexpr int kFaultKinds = static_cast<int>(KernelFault::kCount);
std::atomic<uint64_t> g_fault_counts[kFaultKinds];
std::atomic<bool> g_fault_logged[kFaultKinds];

const char* fault_text(KernelFault fault) {
  switch (fault) {
    case KernelFault::kRejectedCoefficients: return "parameters give non-finite coefficients";
    case KernelFault::kHistoryReset: return "non-finite filter history zeroed";
    case KernelFault::kChannelsClamped: return "channel count above 6 clamped";
    case KernelFault::kUnknownType: return "no kernel for this type code";
    case KernelFault::kRingOutside: return "delay ring outside the kernel memory";
    case KernelFault::kCount: break;
  }
  return "kernel fault";
}

}  // namespace

uint64_t kernel_fault_count(KernelFault fault) {
  return g_fault_counts[static_cast<int>(fault)].load(std::memory_order_relaxed);
}

void kernel_fault(KernelFault fault, const char* detail) {
  const int i = static_cast<int>(fault);
  // Counted before the log check, so the first report is included in the total.
  g_fault_counts[i].fetch_add(1, std::memory_order_relaxed);
  // The first report of a kind is enough: the audio thread must not log every pass.
  if (!g_fault_logged[i].exchange(true, std::memory_order_relaxed)) {
    TITLE_LOG_WARN(zev::kernel::LogCategory("audio"), "dsp kernel: %s (%s); later ones are counted",
                   fault_text(fault), detail ? detail : "");
  }
}

void kernel_faults_reset() {
  for (int i = 0; i < kFaultKinds; ++i) {
    g_fault_counts[i].store(0, std::memory_order_relaxed);
    g_fault_logged[i].store(false, std::memory_order_relaxed);
  }
}

// A recursive filter would feed a NaN or infinity back into its later outputs; zeroing the entry
// lets it recover on the next block.
void kernel_history_guard(float* values, uint32_t count) {
  bool bad = false;
  for (uint32_t i = 0; i < count; ++i) {
    if (!std::isfinite(values[i])) {
      values[i] = 0.0f;
      bad = true;
    }
  }
  if (bad) kernel_fault(KernelFault::kHistoryReset, "history");
}

}  // namespace title::kernels

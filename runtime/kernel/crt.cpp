/*
 * Implements C runtime functions for random numbers, bounded formatting, saturating conversion,
 * denormal control and the argument list. The random state and the denormal mode belong to the
 * calling thread, so setting them on one thread leaves other running threads as they were. The
 * argument list is read once and then shared.
 */
#include "runtime/kernel/crt.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <limits>

#if defined(__x86_64__) || defined(_M_X64)
#include <xmmintrin.h>
#endif

namespace zev::kernel::crt {
namespace {

thread_local uint32_t rand_state = 1;

}  // namespace

int rand() {
  // Unsigned arithmetic wraps modulo 2^32. From the starting state 1 the new state is 2745024,
  // whose upper half gives 41.
  rand_state = rand_state * 214013u + 2531011u;
  return static_cast<int>((rand_state >> 16) & 0x7FFF);
}

void srand(uint32_t seed) { rand_state = seed; }

int _vsnprintf(char* buffer, size_t size, const char* format, va_list args) {
  return _vsnprintf_s(buffer, size, kTruncate, format, args);
}

int _vsnprintf_s(char* buffer, size_t size, size_t count, const char* format, va_list args) {
  if (buffer == nullptr || size == 0) return -1;
  // At most count characters, and always room for the terminator.
  const size_t limit = count == kTruncate || count >= size ? size : count + 1;
  va_list copy;
  // vsnprintf uses up the list it is given, so it works on a copy and the caller's args stay
  // usable.
  va_copy(copy, args);
  const int needed = std::vsnprintf(buffer, limit, format, copy);
  va_end(copy);
  if (needed < 0) {
    buffer[0] = '\0';
    return -1;
  }
  // With size 8 and count 3 the limit is 4: "hello" needs 5, so the buffer holds "hel" and the
  // result is -1.
  if (static_cast<size_t>(needed) >= limit) return -1;  // cut; vsnprintf terminated it
  return needed;
}

int _snprintf_s(char* buffer, size_t size, size_t count, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int result = _vsnprintf_s(buffer, size, count, format, args);
  va_end(args);
  return result;
}

int32_t ToInt32Saturating(double value) {
  // Casting NaN or an out-of-range double to an integer is undefined, so these cases are settled
  // before the cast, which then drops the fraction: -1.9 gives -1.
  if (std::isnan(value)) return std::numeric_limits<int32_t>::min();
  if (value >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (value <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

int64_t ToInt64Saturating(double value) {
  if (std::isnan(value)) return std::numeric_limits<int64_t>::min();
  // 2^63 is the first double above INT64_MAX; -2^63 is INT64_MIN exactly.
  if (value >= 9223372036854775808.0) return std::numeric_limits<int64_t>::max();
  if (value <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(value);
}

uint32_t _controlfp(uint32_t value, uint32_t mask) {
#if defined(__x86_64__) || defined(_M_X64)
  // Flush-to-zero (results) and denormals-are-zero (inputs) together are the console's flush.
  constexpr uint32_t kMxcsrFlush = 0x8040u;
  uint32_t csr = _mm_getcsr();
  // A mask without kMcwDn changes nothing and just reports the current mode.
  if ((mask & kMcwDn) != 0) {
    csr = (value & kMcwDn) == kDnFlush ? (csr | kMxcsrFlush) : (csr & ~kMxcsrFlush);
    _mm_setcsr(csr);
  }
  return (csr & kMxcsrFlush) == kMxcsrFlush ? kDnFlush : kDnSave;
#else
  (void)value;
  (void)mask;
  return kDnSave;
#endif
}

const std::vector<std::string>& CommandLineArguments() {
  static const std::vector<std::string> arguments = [] {
    std::vector<std::string> args;
    // The kernel keeps the process's arguments NUL-separated here.
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    const std::string all{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    size_t start = 0;
    while (start < all.size()) {
      size_t end = all.find('\0', start);
      if (end == std::string::npos) end = all.size();
      args.emplace_back(all, start, end - start);
      start = end + 1;
    }
    // Keeps the list from being empty when the arguments cannot be read, so the first element
    // exists.
    if (args.empty()) args.emplace_back("default.xex");
    return args;
  }();
  return arguments;
}

}  // namespace zev::kernel::crt

#include "runtime/kernel/crt.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace zev::kernel::crt {
namespace {

thread_local uint32_t rand_state = 1;

}  // namespace

int rand() {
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
  va_copy(copy, args);
  const int needed = std::vsnprintf(buffer, limit, format, copy);
  va_end(copy);
  if (needed < 0) {
    buffer[0] = '\0';
    return -1;
  }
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
  if (std::isnan(value)) return std::numeric_limits<int32_t>::min();
  if (value >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (value <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

}  // namespace zev::kernel::crt

// The console C runtime's routines whose host versions behave differently. The rest of the C
// runtime the title uses (memcpy, strcmp, qsort, sin, ...) is the host's.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zev::kernel::crt {

// The console's rand: 0..32767 from a linear congruential generator per thread
// (x = x * 214013 + 2531011, result bits 16..30), seeded with 1 on each thread until srand.
int rand();
void srand(uint32_t seed);

// Count argument of the _s forms: cut the text to fit instead of failing.
inline constexpr size_t kTruncate = static_cast<size_t>(-1);

// Formats into buffer (size bytes), printf conventions. Unlike the console's routine, the
// buffer is always terminated (when size is above 0): a text that does not fit is cut to
// size - 1 characters. Gives the character count written, or -1 when the text was cut.
int _vsnprintf(char* buffer, size_t size, const char* format, va_list args);

// As _vsnprintf with at most count characters (kTruncate: as many as fit). Gives the count
// written, or -1 when the text was cut; the buffer is always terminated.
int _vsnprintf_s(char* buffer, size_t size, size_t count, const char* format, va_list args);
int _snprintf_s(char* buffer, size_t size, size_t count, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

// Converts with truncation toward zero and saturation, as the console's conversion does: values
// beyond the range give INT32_MIN or INT32_MAX, and NaN gives INT32_MIN. Use it wherever a float
// becomes an integer (a plain cast is undefined behaviour out of range).
int32_t ToInt32Saturating(double value);
// The same into 64 bits: beyond the range INT64_MIN or INT64_MAX, NaN INT64_MIN.
int64_t ToInt64Saturating(double value);

// Floating-point control word bits of _controlfp's denormal control (the only field this host
// version handles; other bits of mask are ignored and read back as 0).
inline constexpr uint32_t kMcwDn = 0x03000000u;     // mask: the denormal-control field
inline constexpr uint32_t kDnSave = 0x00000000u;    // keep denormals
inline constexpr uint32_t kDnFlush = 0x01000000u;   // flush denormals to zero

// Sets the fields of the calling thread's floating-point control word that mask selects to
// value's bits, and gives the word afterwards. Denormal flushing maps onto the host's
// flush-to-zero and denormals-are-zero modes (x86-64; other hosts keep their default).
uint32_t _controlfp(uint32_t value, uint32_t mask);

// The command line the title was started with, split into arguments as the C runtime's start-up
// does (the program first). Read once from the process; never empty (the program's name alone
// when the host gives nothing).
const std::vector<std::string>& CommandLineArguments();

}  // namespace zev::kernel::crt

// The title's diagnostic print: formats a message into a 512-byte buffer (a longer message is cut
// to 511 characters) and writes it to the debug output followed by kDiagLineEnd, so each message
// is one line of the "title" log category.
#pragma once

#include <cstdint>

namespace title {

inline constexpr const char* kDiagLineEnd = "\n";
inline constexpr int kDiagBufferBytes = 512;

// The "title" log category, which the diagnostic print and the title's own log lines share.
uint16_t title_log_category();

// printf conventions; never fails.
void diag_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace title

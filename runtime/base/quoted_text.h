// Text that came from outside the program (a flag value, a line of the configuration file, a
// path) made safe to put in a message: a hostile or broken input can neither write megabytes into
// the log nor drive the terminal with control sequences.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zev::text {

// Longest outside text quoted whole; a longer one is cut and its full length noted.
inline constexpr size_t kMaxQuotedBytes = 200;

// The text with its control bytes (below 0x20, and 0x7F) written as \xHH with capital hex digits
// ("\x1B"), a backslash left as it is, and cut to kMaxQuotedBytes followed by
// "... (N bytes in all)" when longer. A cut never splits a UTF-8 sequence.
std::string Quote(std::string_view text);

}  // namespace zev::text

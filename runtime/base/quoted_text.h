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

// The text with its control characters (below 0x20, 0x7F, and the C1 controls U+0080..U+009F),
// the bidirectional overrides and isolates (U+202A..U+202E, U+2066..U+2069), the characters that
// show as nothing or as a plain space (the no-break space U+00A0, the zero-width space U+200B,
// the direction marks, the byte-order mark U+FEFF and their kin) and every byte that is not
// valid UTF-8 written as \xHH with capital hex digits ("\x1B", "\xC2\x9B", "\xEF\xBB\xBF",
// "\xFF"), a backslash doubled ("\\"), and cut to kMaxQuotedBytes followed by
// "... (N bytes in all)" when longer. A cut never splits a UTF-8 sequence.
std::string Quote(std::string_view text);

}  // namespace zev::text

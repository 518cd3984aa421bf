#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zev::string {

// Decodes the code point at pos and moves pos past it. A byte that starts no valid sequence
// (a stray continuation byte, a cut sequence, an overlong form, a surrogate, a value past
// U+10FFFF) is passed alone and returned as kInvalidUtf8 | byte, outside the code space, so it
// only ever equals the same invalid byte.
inline constexpr uint32_t kInvalidUtf8 = 0x80000000u;
uint32_t utf8_decode(std::string_view text, size_t& pos);

// The text without one leading UTF-8 byte-order mark (EF BB BF), which several editors write
// before the first line of a text they save; it is no part of the text. Every text file the
// program reads from the user (the settings, a profile, the score and award files, an input
// timeline) is parsed from what this returns.
std::string_view skip_byte_order_mark(std::string_view text);

// True when the two UTF-8 texts are equal under full Unicode case folding ("STRASSE" equals
// "straße"). Invalid byte sequences compare byte for byte.
bool utf8_equal_case(std::string_view a, std::string_view b);

// The text with full Unicode case folding applied (invalid bytes copied as they are).
std::string utf8_fold_case(std::string_view text);

// The text broken into lines of at most `width` columns (one column a code point) at the spaces
// between words, for a terminal or a dialog that does not wrap. Each line of the text (at '\n')
// starts with `indent`, each line a break adds with `continuation`; runs of spaces become one. A
// word longer than a whole line is cut where the line ends, so no line is ever wider. No '\n'
// after the last line.
std::string wrap_text(std::string_view text, size_t width, std::string_view indent = {},
                      std::string_view continuation = {});

}  // namespace zev::string

#include "runtime/base/quoted_text.h"

#include "runtime/base/string_util.h"

namespace zev::text {
namespace {

// Code points a terminal shows as nothing or as a plain space, so a message that quotes them
// would point at something nobody can see: the no-break and other spaces, the soft hyphen, the
// zero-width characters and direction marks, the line and paragraph separators, the word joiner
// and invisible operators, the byte-order mark. Ranges, ascending.
constexpr struct {
  uint32_t first, last;
} kUnseen[] = {
    {0x00A0, 0x00A0}, {0x00AD, 0x00AD}, {0x034F, 0x034F}, {0x061C, 0x061C}, {0x115F, 0x1160},
    {0x180E, 0x180E}, {0x2000, 0x200F}, {0x2028, 0x2029}, {0x202F, 0x202F}, {0x205F, 0x2064},
    {0x3000, 0x3000}, {0x3164, 0x3164}, {0xFEFF, 0xFEFF}, {0xFFA0, 0xFFA0}, {0xFFF9, 0xFFFB},
};

bool Unseen(uint32_t code) {
  for (const auto& range : kUnseen) {
    if (code < range.first) return false;
    if (code <= range.last) return true;
  }
  return false;
}

}  // namespace

std::string Quote(std::string_view text) {
  size_t kept = text.size();
  if (kept > kMaxQuotedBytes) {
    kept = kMaxQuotedBytes;
    // Back up to the first byte of a UTF-8 sequence so the cut text stays valid.
    while (kept > 0 && (static_cast<unsigned char>(text[kept]) & 0xC0) == 0x80) --kept;
  }
  std::string out;
  out.reserve(kept + 32);
  constexpr char kHex[] = "0123456789ABCDEF";
  const auto hex = [&](unsigned char c) {
    out += "\\x";
    out += kHex[c >> 4];
    out += kHex[c & 0xF];
  };
  const std::string_view shown = text.substr(0, kept);
  for (size_t i = 0; i < shown.size();) {
    const size_t start = i;
    const uint32_t code = string::utf8_decode(shown, i);
    // A terminal acts on C1 controls (U+0080..U+009F) as on C0 ones, a bidirectional override
    // (U+202A..U+202E, U+2066..U+2069) reorders the rest of the line on screen, a byte that is
    // not UTF-8 may join a later byte into one, and an unseen character hides where the fault
    // is: all are written as the bytes they are.
    if (code < 0x20 || code == 0x7F || (code >= 0x80 && code <= 0x9F) ||
        (code >= 0x202A && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069) ||
        (code & string::kInvalidUtf8) != 0 || Unseen(code)) {
      for (size_t b = start; b < i; ++b) hex(static_cast<unsigned char>(shown[b]));
    } else if (code == '\\') {
      out += "\\\\";  // so a text's own "\x41" cannot pass for an escape
    } else {
      out.append(shown.substr(start, i - start));
    }
  }
  if (kept < text.size()) {
    out += "... (";
    out += std::to_string(text.size());
    out += " bytes in all)";
  }
  return out;
}

}  // namespace zev::text

#include "runtime/base/quoted_text.h"

namespace zev::text {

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
  for (size_t i = 0; i < kept; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7F) {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    } else {
      out += static_cast<char>(c);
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

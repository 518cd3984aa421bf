/*
 * Decodes, case-folds and wraps UTF-8 text. Comparing, folding and measuring all go through
 * utf8_decode, which gives a marked value for a byte it cannot decode instead of stopping, so
 * broken input still passes through. Folding looks each code point up in a sorted table, and
 * wrapping counts one column per code point.
 */
#include "runtime/base/string_util.h"

#include <algorithm>
#include <iterator>

namespace zev::string {
namespace {

// `length` tells how many entries of `folded` count, as one code point may fold to several.
struct FoldRow {
  uint32_t code;
  uint32_t length;
  uint32_t folded[3];
};

// The rows must ascend by code, because fold_into finds them by binary search.
constexpr FoldRow kFoldTable[] = {
#include "runtime/base/utf8_casefold_table.inc"
};

}  // namespace

std::string_view skip_byte_order_mark(std::string_view text) {
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  return text;
}

// `pos` must be inside the text and moves on with every call, so loops over it end. Bad input uses
// up a single byte, returned with the kInvalidUtf8 mark, and decoding resumes at the next: the
// bytes C3 41 give a marked C3, then 'A'.
uint32_t utf8_decode(std::string_view text, size_t& pos) {
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
  const uint8_t lead = byte(pos);
  size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3
                  : (lead >> 3) == 0x1E ? 4 : 0;
  if (length == 0 || pos + length > text.size()) {
    ++pos;
    return kInvalidUtf8 | lead;
  }
  // The shift leaves just the lead byte's payload bits, and each later byte adds six. For E2 82 AC
  // the mask is 0x0F: 2, then 0x82, then 0x20AC.
  uint32_t cp = length == 1 ? lead : lead & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) {
    if ((byte(pos + i) & 0xC0) != 0x80) {
      ++pos;
      return kInvalidUtf8 | lead;
    }
    cp = (cp << 6) | (byte(pos + i) & 0x3F);
  }
  // Overlong forms ("\xC1\x81" for 'A'), surrogates and values past U+10FFFF are not UTF-8:
  // decoding them would let a disguised byte sequence compare equal to a real letter.
  static constexpr uint32_t kMinForLength[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kMinForLength[length] || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) {
    ++pos;
    return kInvalidUtf8 | lead;
  }
  pos += length;
  return cp;
}

namespace {

template <typename Out>
void fold_into(std::string_view text, Out out) {
  size_t pos = 0;
  while (pos < text.size()) {
    const uint32_t cp = utf8_decode(text, pos);
    // The search gives the first row not below cp, which may be a later code or the end, so both
    // are checked before the row is used.
    auto it = std::lower_bound(std::begin(kFoldTable), std::end(kFoldTable), cp,
                               [](const FoldRow& row, uint32_t c) { return row.code < c; });
    if (it != std::end(kFoldTable) && it->code == cp) {
      for (uint32_t i = 0; i < it->length; ++i) out(it->folded[i]);
    } else {
      out(cp);
    }
  }
}

void append_utf8(std::string& s, uint32_t cp) {
  // A value with the top bit set goes out as its single low byte, so a byte that could not be
  // decoded is not re-encoded as a character.
  if (cp & 0x80000000u) {
    s += static_cast<char>(cp & 0xFF);
  } else if (cp < 0x80) {
    s += static_cast<char>(cp);
  } else if (cp < 0x800) {
    s += static_cast<char>(0xC0 | (cp >> 6));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    s += static_cast<char>(0xE0 | (cp >> 12));
    s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | (cp >> 18));
    s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace

// Differing sizes do not settle the answer, since folding can change the length; only the folded
// sequences can.
bool utf8_equal_case(std::string_view a, std::string_view b) {
  if (a.size() == b.size() && a == b) return true;
  std::u32string fa, fb;
  fold_into(a, [&](uint32_t c) { fa.push_back(c); });
  fold_into(b, [&](uint32_t c) { fb.push_back(c); });
  return fa == fb;
}

std::string utf8_fold_case(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  fold_into(text, [&](uint32_t c) { append_utf8(out, c); });
  return out;
}

namespace {

size_t utf8_columns(std::string_view text) {
  size_t columns = 0;
  for (size_t pos = 0; pos < text.size(); ++columns) utf8_decode(text, pos);
  return columns;
}

// Appends one line of the text (no '\n' in it) broken at `width`.
void wrap_line(std::string& out, std::string_view line, size_t width, std::string_view indent,
               std::string_view continuation) {
  if (line.find_first_not_of(' ') == std::string_view::npos) return;  // no spaces on an empty line
  out += indent;
  size_t column = utf8_columns(indent);
  const size_t continuation_columns = utf8_columns(continuation);
  // Keeps a joining space from being put before the first word of a line, and a line holding only
  // its indent from being broken again.
  bool line_has_words = false;
  const auto new_line = [&] {
    out += '\n';
    out += continuation;
    column = continuation_columns;
    line_has_words = false;
  };
  size_t at = 0;
  while (at < line.size()) {
    if (line[at] == ' ') {
      ++at;
      continue;
    }
    size_t end = line.find(' ', at);
    if (end == std::string_view::npos) end = line.size();
    std::string_view word = line.substr(at, end - at);
    at = end;
    size_t columns = utf8_columns(word);
    // The 1 is the joining space. At column 5 with a width of 10, a word of 4 columns just fits
    // and one of 5 moves to the next line.
    if (line_has_words && column + 1 + columns > width) new_line();
    if (line_has_words) {
      out += ' ';
      ++column;
    }
    // A word wider than what is left of a line of its own is cut at the line's end.
    while (column + columns > width && column < width) {
      // Decoding serves only to move `cut` over whole sequences, so no character is split. With a
      // width of 10, no indent and a continuation of 2 columns, a word of 20 letters comes out as
      // 10, 8 and 2.
      size_t cut = 0;
      for (size_t taken = column; taken < width; ++taken) utf8_decode(word, cut);
      out += word.substr(0, cut);
      word.remove_prefix(cut);
      columns = utf8_columns(word);
      new_line();
    }
    // Where the indent alone reaches the width, the loop above does not run and the word goes out
    // whole, past the width; cutting there would never use up any of it.
    out += word;
    column += columns;
    line_has_words = true;
  }
}

}  // namespace

std::string wrap_text(std::string_view text, size_t width, std::string_view indent,
                      std::string_view continuation) {
  std::string out;
  size_t at = 0;
  for (;;) {
    const size_t end = text.find('\n', at);
    const size_t length = end == std::string_view::npos ? std::string_view::npos : end - at;
    wrap_line(out, text.substr(at, length), width, indent, continuation);
    // Newlines in the text are kept, blank lines included. After a final '\n' the last piece is
    // empty and adds nothing.
    if (end == std::string_view::npos) return out;
    out += '\n';
    at = end + 1;
  }
}

}  // namespace zev::string

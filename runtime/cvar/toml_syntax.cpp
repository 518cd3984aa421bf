#include "runtime/cvar/toml_syntax.h"

// The installed parser library is built to throw, and throwing once per bad line was most of the
// cost of reading a badly broken file. This file alone compiles the parser inline with faults
// returned as values; the parser keeps such builds apart from the library's by namespace.
#undef TOML_HEADER_ONLY
#undef TOML_SHARED_LIB
#undef TOML_EXCEPTIONS
#define TOML_HEADER_ONLY 1
#define TOML_EXCEPTIONS 0
#define TOML_ENABLE_FORMATTERS 0
// The parser asserts what it expects before it checks it: "[,a]" fails an assertion in parse_key
// that its own check a line later would have reported. Bad text is what this file is for, so
// the assertions stay off in every build, and the parser's own checks report the fault.
#undef TOML_ASSERT
#define TOML_ASSERT(expr) static_assert(true)
#include <toml++/toml.h>

#include "runtime/base/string_util.h"

namespace zev::cvar {

namespace {

bool IsAscii(char c) { return static_cast<unsigned char>(c) < 0x80; }

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The length of a multi-line string's closing delimiter at the start of rest: three quotes, and
// up to two more, which are the string's last characters.
size_t ClosingLength(std::string_view rest, char quote) {
  size_t n = 3;
  while (n < 5 && n < rest.size() && rest[n] == quote) ++n;
  return n;
}

// The parser reads a dotted key (a.b.c, a table header [a.b.c]) by recursing once per part, so a
// key of some thousands of parts overflows the stack; no setting has more than a few. The length
// bound keeps one key, which the messages quote, far below the file's own size.
constexpr size_t kMaxKeyParts = 64;
constexpr size_t kMaxKeyBytes = 1024;

constexpr const char* kNonAsciiInCode = "a character that is not ASCII outside a string or comment";

// A fault the parser must not be the one to find, at its 1-based line.
struct UnparsableFault {
  uint32_t line = 0;
  std::string what;
};

// The first fault of the text the parser cannot be shown:
//  - a non-ASCII character the parser would test for white space. Its table of non-ASCII white
//    space reaches an "unreachable" branch for most characters from U+00A1 on (a key "é" is
//    enough), which is undefined behaviour. TOML allows no such character there: outside strings
//    and comments (keys, values and the space between them are ASCII), and after a backslash in a
//    multi-line basic string, where the parser looks for the line-ending backslash's white space
//    (there the check also refuses valid text, a continued line that starts with such a
//    character, which is rare and easily written another way);
//  - a key of more than kMaxKeyParts dotted parts or kMaxKeyBytes bytes (blanks outside its
//    quoted parts not counted). A run of code goes from the last '=', ',', bracket, brace or
//    line end to the next; a key is the run before an '=' (or a header's ']'). A value's run
//    holds at most one dot (1.5, a time's fraction), so counting the dots of every run refuses
//    no valid value.
std::optional<UnparsableFault> FirstUnparsableFault(std::string_view text) {
  enum class In { kCode, kComment, kBasic, kLiteral, kMultiBasic, kMultiLiteral };
  In in = In::kCode;
  uint32_t line = 1;
  size_t run_dots = 0;
  size_t run_bytes = 0;
  bool line_blank = true;  // nothing but blanks yet on this line: a '[' opens a table header
  bool in_header = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\n') {
      ++line;
      if (in == In::kComment || in == In::kBasic || in == In::kLiteral) in = In::kCode;
      run_dots = run_bytes = 0;
      line_blank = true;
      in_header = false;
      continue;
    }
    const std::string_view rest = text.substr(i);
    switch (in) {
      case In::kCode:
        if (!IsAscii(c)) return UnparsableFault{line, kNonAsciiInCode};
        if ((c == '=' || (c == ']' && in_header)) && run_bytes > kMaxKeyBytes) {
          return UnparsableFault{line,
                                 "a key longer than " + std::to_string(kMaxKeyBytes) + " bytes"};
        }
        if (c == '=' || c == ']') in_header = false;
        if (c == '[' && line_blank) in_header = true;
        if (c == '=' || c == ',' || c == '[' || c == ']' || c == '{' || c == '}') {
          run_dots = run_bytes = 0;
        } else {
          if (!IsBlank(c)) ++run_bytes;
          if (c == '.' && ++run_dots >= kMaxKeyParts) {
            return UnparsableFault{
                line, "a key of more than " + std::to_string(kMaxKeyParts) + " dotted parts"};
          }
        }
        if (!IsBlank(c)) line_blank = false;
        if (c == '#') {
          in = In::kComment;
        } else if (rest.starts_with(R"(""")")) {
          in = In::kMultiBasic;
          i += 2;
        } else if (rest.starts_with("'''")) {
          in = In::kMultiLiteral;
          i += 2;
        } else if (c == '"') {
          in = In::kBasic;
        } else if (c == '\'') {
          in = In::kLiteral;
        }
        break;
      case In::kComment:
        break;
      case In::kBasic:
        ++run_bytes;  // a quoted key's part counts toward the key's length
        if (c == '\\') {
          ++i;  // the escaped character
        } else if (c == '"') {
          in = In::kCode;
        }
        break;
      case In::kLiteral:
        ++run_bytes;
        if (c == '\'') in = In::kCode;
        break;
      case In::kMultiBasic:
        if (c == '\\') {
          size_t next = i + 1;
          uint32_t lines = 0;
          for (; next < text.size() && IsBlank(text[next]); ++next) {
            if (text[next] == '\n') ++lines;
          }
          if (next < text.size() && !IsAscii(text[next])) {
            return UnparsableFault{line + lines, kNonAsciiInCode};
          }
          if (next == i + 1) ++i;  // an escape such as \" or \\: its character is not the end
        } else if (rest.starts_with(R"(""")")) {
          in = In::kCode;
          i += ClosingLength(rest, '"') - 1;
        }
        break;
      case In::kMultiLiteral:
        if (rest.starts_with("'''")) {
          in = In::kCode;
          i += ClosingLength(rest, '\'') - 1;
        }
        break;
    }
  }
  return std::nullopt;
}

// The 1-based line of the first byte that is not UTF-8, or 0.
uint32_t LineOfInvalidUtf8(std::string_view text) {
  uint32_t line = 1;
  for (size_t i = 0; i < text.size();) {
    if (text[i] == '\n') ++line;
    if ((string::utf8_decode(text, i) & string::kInvalidUtf8) != 0) return line;
  }
  return 0;
}

}  // namespace

std::optional<TomlSyntaxFault> FindTomlSyntaxFault(std::string_view text) {
  if (std::optional<UnparsableFault> fault = FirstUnparsableFault(text)) {
    return TomlSyntaxFault{fault->line, std::move(fault->what)};
  }
  if (const uint32_t line = LineOfInvalidUtf8(text); line != 0) {
    return TomlSyntaxFault{line, "bytes that are not UTF-8"};
  }
  // The scan above follows strings as TOML writes them, but in text that is not TOML (a quote
  // after a number: x = 4"5...) the parser may read what the scan took for a string as code, and
  // its test of a non-ASCII character for white space is undefined behaviour. So the parser
  // never sees one: every non-ASCII byte becomes a letter, which is valid wherever such a
  // character is (strings and comments) and keeps every line where it was. Whether the text
  // parses is unchanged wherever the scan read it right; where it read it wrong the text was
  // already no TOML, and the parser still finds a fault.
  std::string ascii(text);
  for (char& c : ascii) {
    if (!IsAscii(c)) c = 'x';
  }
  const toml::parse_result result = toml::parse(ascii);
  if (result) return std::nullopt;
  const toml::parse_error& err = result.error();
  return TomlSyntaxFault{static_cast<uint32_t>(err.source().begin.line),
                         std::string(err.description())};
}

}  // namespace zev::cvar

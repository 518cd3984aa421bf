// Outside text in messages: control characters, characters nobody can see and bytes that are not
// UTF-8 escaped, long texts cut with their length noted.
#include "runtime/base/quoted_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using zev::text::Quote;

TEST(Quote, EscapesControlsAndInvalidBytesAndCutsLongTexts) {
  struct Case {
    const char* what;
    std::string text;
    std::string quoted;
  };
  const std::string long_text(10'000'000, 'a');
  // 199 ASCII bytes then a two-byte sequence that straddles the cut.
  const std::string straddle = std::string(199, 'b') + "\xC3\xA9" + "tail";
  const Case cases[] = {
      {"plain", "fullscreen = true", "fullscreen = true"},
      {"empty", "", ""},
      {"terminal escape", "\x1b[2Jcleared", "\\x1B[2Jcleared"},
      {"newline and tab", "a\nb\tc\r", "a\\x0Ab\\x09c\\x0D"},
      {"delete", "x\x7fy", "x\\x7Fy"},
      {"nul", std::string("a\0b", 3), "a\\x00b"},
      {"backslash doubled", "C:\\path", "C:\\\\path"},
      // A file's bytes A3 5C F5 must not read as the escapes of A3 then F5.
      {"backslash beside escapes", "\xA3\\\xF5", "\\xA3\\\\\\xF5"},
      {"right-to-left override", "a\xE2\x80\xAEgnp.exe", "a\\xE2\\x80\\xAEgnp.exe"},
      {"left-to-right embedding", "\xE2\x80\xAA" "x", "\\xE2\\x80\\xAAx"},
      {"first isolate", "\xE2\x81\xA6" "x", "\\xE2\\x81\\xA6x"},
      {"pop directional isolate", "\xE2\x81\xA9" "x", "\\xE2\\x81\\xA9x"},
      // Characters that show as nothing or as a plain space: a message quoting them would point
      // at something nobody can see.
      {"left-to-right mark", "\xE2\x80\x8E" "x", "\\xE2\\x80\\x8Ex"},
      {"byte-order mark", "\xEF\xBB\xBF[log_levels]", "\\xEF\\xBB\\xBF[log_levels]"},
      {"zero-width space", "a\xE2\x80\x8B" "b", "a\\xE2\\x80\\x8Bb"},
      {"no-break space", "a\xC2\xA0" "b", "a\\xC2\\xA0b"},
      {"ideographic space", "a\xE3\x80\x80" "b", "a\\xE3\\x80\\x80b"},
      {"soft hyphen", "a\xC2\xAD" "b", "a\\xC2\\xADb"},
      {"en dash is text", "\xE2\x80\x93", "\xE2\x80\x93"},
      {"ideographs are text", "\xE3\x80\x81\xE4\xB8\x80", "\xE3\x80\x81\xE4\xB8\x80"},
      {"utf-8 kept", "caf\xC3\xA9", "caf\xC3\xA9"},
      {"four-byte utf-8 kept", "\xF0\x9F\x8E\xAE", "\xF0\x9F\x8E\xAE"},
      {"C1 control sequence introducer", "a\xC2\x9B" "2Jb", "a\\xC2\\x9B2Jb"},
      {"next line (C1)", "a\xC2\x85" "b", "a\\xC2\\x85b"},
      {"lone byte above 0x7F", "a\x9B" "b", "a\\x9Bb"},
      {"latin-1 byte", "caf\xE9", "caf\\xE9"},
      {"cut sequence at the end", "ab\xE2\x82", "ab\\xE2\\x82"},
      {"overlong slash", "\xC0\xAF", "\\xC0\\xAF"},
      {"surrogate", "\xED\xA0\x80", "\\xED\\xA0\\x80"},
      {"past U+10FFFF", "\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},
      {"a lead byte does not swallow an escape", "\xC3\x1B", "\\xC3\\x1B"},
      {"exactly the limit", std::string(200, 'c'), std::string(200, 'c')},
      {"one over", std::string(201, 'c'), std::string(200, 'c') + "... (201 bytes in all)"},
      {"ten megabytes", long_text, std::string(200, 'a') + "... (10000000 bytes in all)"},
      {"cut keeps utf-8 whole", straddle, std::string(199, 'b') + "... (205 bytes in all)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Quote(c.text), c.quoted) << c.what;
  }
}

}  // namespace

// Outside text in messages: control bytes escaped, long texts cut with their length noted.
#include "runtime/base/quoted_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using zev::text::Quote;

TEST(Quote, EscapesControlBytesAndCutsLongTexts) {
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
      {"backslash kept", "C:\\path", "C:\\path"},
      {"utf-8 kept", "caf\xC3\xA9", "caf\xC3\xA9"},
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

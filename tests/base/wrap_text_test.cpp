/*
 * Checks how text is broken into lines of a given width, from a table of texts and the exact
 * output expected. The first indent opens each line of the input, the second each line that a
 * break adds, and both use up width.
 */
#include <gtest/gtest.h>

#include "runtime/base/string_util.h"

namespace {

TEST(WrapText, BreaksAtSpacesAndNeverPastTheWidth) {
  struct Case {
    const char* what;
    std::string_view text;
    size_t width;
    std::string_view indent;
    std::string_view continuation;
    std::string_view wrapped;
  };
  // A line may fill the width exactly: at 9, two blanks and "aaa bbb" just fit. At 8, "> one two"
  // is one too long and breaks after "one". "ééé ééé" fits in 7 although it takes 13 bytes.
  const Case cases[] = {
      {"a text that fits is left as it is", "short text", 10, "", "", "short text"},
      {"breaks before the word that does not fit", "aaa bbb ccc", 7, "", "", "aaa bbb\nccc"},
      {"the indents count in the width", "aaa bbb ccc", 9, "  ", "    ", "  aaa bbb\n    ccc"},
      {"runs of spaces become one; none ends a line", "a   b  ", 5, "", "", "a b"},
      {"a word longer than a line is cut where the line ends", "abcdefghij", 4, "", "",
       "abcd\nefgh\nij"},
      {"a long word after others starts a line of its own", "ab cdefghij", 4, "", "",
       "ab\ncdef\nghij"},
      {"a long word cut under a continuation indent", "abcdefgh", 5, "", "  ",
       "abcde\n  fgh"},
      {"each line of the text starts with the indent; an empty one stays empty",
       "one two\n\nthree", 8, "> ", "  ", "> one\n  two\n\n> three"},
      {"a column is a code point, not a byte", "ééé ééé", 7, "", "", "ééé ééé"},
      {"a cut never splits a code point", "éééé", 3, "", "", "ééé\né"},
      {"empty text", "", 10, "  ", "  ", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(zev::string::wrap_text(c.text, c.width, c.indent, c.continuation), c.wrapped);
  }
}

}  // namespace

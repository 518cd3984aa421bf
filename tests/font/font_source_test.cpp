// The font compiler refuses every malformed source with the file and line of the fault.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/fontc/font_source.h"

namespace {

using prismora::fontc::CompileFont;
using prismora::fontc::Font;
using prismora::fontc::FontInput;

// Feeds small in-memory sources to the font compiler and checks what comes back. The code map and
// base glyphs here already form a complete font, so the outcome of a test hangs on what it adds or
// swaps. Faults are compared by file, line and part of the message, while a valid source is
// checked through its compiled glyphs. The last test leaves glyphs aside and turns texts into code
// strings through a parsed code map.
constexpr const char* kCodes = "BOMB 2\nSEP 1 blank\n";
// Meets the whole-font rules that the cases break: a replacement glyph with strokes, strokes for
// the mapped BOMB, none for SEP, which is marked blank. A case with its own map must keep both
// names, unless the map itself holds the expected fault, because these headers refer to them.
constexpr const char* kBase =
    "glyph replacement advance 0.5\n"
    "  loop 0 0  1 0  1 1\n"
    "end\n"
    "glyph BOMB advance 0.5\n"
    "  line 0 0  1 1\n"
    "end\n"
    "glyph SEP advance 0.2\n"
    "end\n";

// A font of the base file plus one case file.
FontInput MakeInput(const std::string& codes, const std::string& case_text) {
  FontInput input;
  input.codes = {"codes.txt", codes};
  input.glyph_files.push_back({"base.glyphs", kBase});
  input.glyph_files.push_back({"case.glyphs", case_text});
  return input;
}

// 123 records: the base's three and 120 single-stroke glyphs of printable codes.
std::string ManyGlyphs(int count) {
  std::string text;
  int made = 0;
  // Usable codes are 68 in 0x21..0x7E and 64 in 0xA0..0xDF, so a count above 132 would yield fewer
  // glyphs than asked.
  for (int code = 0x21; made < count && code <= 0xFF; ++code) {
    // Lower-case letters are reserved codes, and using one would fail before the glyph limit is
    // reached. The stop at 0xE0 does the same for the accented ones.
    if (code >= 'a' && code <= 'z') continue;
    // The encoding below treats the code as a Unicode code point, which does not hold in
    // 0x80..0x9F: Œ is code 0x8C but a different code point.
    if (code >= 0x7F && code < 0xA0) continue;
    if (code >= 0xE0) break;
    std::string utf8;
    if (code < 0x80) {
      utf8 = std::string(1, static_cast<char>(code));
    } else {
      // Two-byte UTF-8: 0xC5 gives 0xC0 | 3 = 0xC3, then 0x80 | 5 = 0x85.
      utf8 = {static_cast<char>(0xC0 | (code >> 6)), static_cast<char>(0x80 | (code & 0x3F))};
    }
    // Exactly three lines per glyph. The expected line of the glyph-limit case depends on it: the
    // 121st header is at 120 * 3 + 1 = 361.
    text += "glyph '" + utf8 + "' advance 0.5\n  line 0 0  1 1\nend\n";
    ++made;
  }
  return text;
}

// A polyline directive of the given number of points, zigzagging so no stroke has zero length.
std::string ZigZag(int points) {
  std::string text = "  line";
  // n points make n - 1 strokes, so 24 points give 23 strokes, one over the limit, and 23 points
  // give the 22 that still fit.
  for (int i = 0; i < points; ++i) text += i % 2 == 0 ? " 0 0" : " 1 0";
  return text + "\n";
}

// One malformed source with the place and wording of the error it must give.
struct BadSource {
  const char* what;
  std::string codes;
  std::string glyphs;
  const char* file;
  // Counted from 1 within the named file, with comments and blank lines included.
  int line;
  const char* message;  // a part of the message
};

TEST(FontSource, MalformedSourcesFailWithFileAndLine) {
  const std::string many_then_one = ManyGlyphs(121);  // 3 + 120 fit, the 121st is one too many
  const BadSource cases[] = {
      {"unknown directive", kCodes, "glyph 'A' advance 0.5\n  lines 0 0 1 1\nend\n", "case.glyphs", 2,
       "expected 'line'"},
      {"header without advance", kCodes, "glyph 'A'\nend\n", "case.glyphs", 1, "expected: glyph"},
      {"text outside a glyph", kCodes, "\n\nline 0 0 1 1\n", "case.glyphs", 3, "expected 'glyph'"},
      {"word where a number belongs", kCodes, "glyph 'A' advance 0.5\n  line 0 0 x 1\nend\n",
       "case.glyphs", 2, "'x' is not a number"},
      {"odd coordinate count", kCodes, "glyph 'A' advance 0.5\n  line 0 0 1\nend\n", "case.glyphs", 2,
       "at least 2 points"},
      {"loop of two points", kCodes, "glyph 'A' advance 0.5\n  loop 0 0 1 1\nend\n", "case.glyphs", 2,
       "at least 3 points"},
      {"glyph without end", kCodes, "glyph 'A' advance 0.5\n  line 0 0 1 1\n", "case.glyphs", 1,
       "has no 'end'"},
      {"two characters in quotes", kCodes, "# note\nglyph 'AB' advance 0.5\nend\n", "case.glyphs", 2,
       "exactly one character"},
      {"advance not finite", kCodes, "glyph 'A' advance inf\nend\n", "case.glyphs", 1, "outside (0, 2]"},
      {"reserved code: tab", kCodes, "glyph '\t' advance 0.5\n  line 0 0 1 1\nend\n", "case.glyphs", 1,
       "reserved code 0x09"},
      {"reserved code: lower case", kCodes, "glyph 'q' advance 0.5\n  line 0 0 1 1\nend\n",
       "case.glyphs", 1, "reserved code 0x71"},
      {"reserved code: accented lower case", kCodes,
       "glyph '\xC3\xA9' advance 0.5\n  line 0 0 1 1\nend\n", "case.glyphs", 1, "reserved code 0xE9"},
      {"reserved code in the map", "BOMB 2\nSEP 1 blank\nRAISE 4\n", "", "codes.txt", 3,
       "reserved code 0x04"},
      {"code 0 in the map", "ZERO 0\n", "", "codes.txt", 1, "reserved code 0x00"},
      {"map code out of range", "BOMB 2\nBIG 256\n", "", "codes.txt", 2, "outside 0..255"},
      {"character outside the 8-bit set", kCodes,
       "glyph '\xC4\x80' advance 0.5\n  line 0 0 1 1\nend\n", "case.glyphs", 1, "not in the 8-bit"},
      {"unknown code name", kCodes, "glyph STAR advance 0.5\n  line 0 0 1 1\nend\n", "case.glyphs", 1,
       "unknown code name"},
      {"duplicate character", kCodes,
       "glyph 'A' advance 0.5\n  line 0 0 1 1\nend\nglyph 'A' advance 0.5\n  line 0 0 1 1\nend\n",
       "case.glyphs", 4, "duplicate glyph"},
      {"duplicate code through a name", "BOMB 2\nSEP 1 blank\nSTAR 42\n",
       "glyph '*' advance 0.5\n  line 0 0 1 1\nend\nglyph STAR advance 0.5\n  line 0 0 1 1\nend\n",
       "case.glyphs", 4, "first at case.glyphs:1"},
      {"second replacement", kCodes, "glyph replacement advance 0.5\n  line 0 0 1 1\nend\n",
       "case.glyphs", 1, "duplicate glyph"},
      {"duplicate name in the map", "BOMB 2\nSEP 1 blank\nBOMB 3\n", "", "codes.txt", 3,
       "duplicate name"},
      {"23 strokes", kCodes, "glyph 'A' advance 0.5\n" + ZigZag(24) + "end\n", "case.glyphs", 2,
       "more than 22 strokes"},
      {"22 strokes and a copy", kCodes, "glyph 'A' advance 0.5\n" + ZigZag(23) + "  copy BOMB\nend\n",
       "case.glyphs", 3, "more than 22 strokes"},
      {"nan coordinate", kCodes, "glyph 'A' advance 0.5\n  line 0 nan 1 1\nend\n", "case.glyphs", 2,
       "not finite"},
      {"infinite coordinate", kCodes, "glyph 'A' advance 0.5\n\n  line 0 0 -inf 1\nend\n", "case.glyphs",
       3, "not finite"},
      {"coordinate overflowing a float", kCodes, "glyph 'A' advance 0.5\n  line 0 0 1e999 1\nend\n",
       "case.glyphs", 2, "not finite"},
      {"coordinate above 2", kCodes, "glyph 'A' advance 0.5\n  line 0 0 2.5 1\nend\n", "case.glyphs", 2,
       "outside [-1, 2]"},
      {"coordinate below -1", kCodes, "glyph 'A' advance 0.5\n  line -1.25 0 1 1\nend\n", "case.glyphs",
       2, "outside [-1, 2]"},
      {"zero-length stroke", kCodes, "glyph 'A' advance 0.5\n  line 0 0 1 1 1 1\nend\n", "case.glyphs", 2,
       "zero-length"},
      {"124 glyphs", kCodes, many_then_one, "case.glyphs", 120 * 3 + 1, "more than 123 glyphs"},
      {"mapped code without a glyph", "BOMB 2\nSEP 1 blank\nLIFE 12\n", "", "codes.txt", 3,
       "has no glyph"},
      {"mapped glyph without strokes", "BOMB 2\nSEP 1 blank\nLIFE 12\n", "glyph LIFE advance 0.5\nend\n",
       "case.glyphs", 1, "has no strokes"},
      {"blank code with strokes", "BOMB 2\nSEP 1 blank\nGAP 16 blank\n",
       "glyph GAP advance 0.5\n  line 0 0 1 1\nend\n", "case.glyphs", 1, "marked blank"},
      {"copy of a later glyph", kCodes, "glyph 'B' advance 0.5\n  copy 'C'\nend\n", "case.glyphs", 2,
       "not defined above"},
      {"copy with another advance", kCodes, "glyph 'B' advance 0.6\n  copy BOMB\nend\n", "case.glyphs", 2,
       "same advance"},
  };
  for (const BadSource& c : cases) {
    SCOPED_TRACE(c.what);
    Font font;
    const auto error = CompileFont(MakeInput(c.codes, c.glyphs), font);
    // A failed assertion leaves the whole test, so the rows after it do not run; the trace names
    // the row that stopped it.
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->file, c.file);
    EXPECT_EQ(error->line, c.line);
    EXPECT_NE(error->message.find(c.message), std::string::npos) << error->ToString();
    // Searching backwards from position 0 can match only at the start, so this checks that the
    // printed error begins with "file:line: ".
    EXPECT_EQ(error->ToString().rfind(std::string(c.file) + ":" + std::to_string(c.line) + ": ", 0), 0u);
  }
}

TEST(FontSource, WholeFontFaults) {
  Font font;
  FontInput no_mark;
  no_mark.codes = {"codes.txt", ""};
  no_mark.glyph_files.push_back({"only.glyphs", "glyph 'A' advance 0.5\n  line 0 0 1 1\nend\n"});
  auto error = CompileFont(no_mark, font);
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(error->ToString(), "only.glyphs:3: the font has no 'replacement' glyph");

  FontInput empty_mark;
  empty_mark.codes = {"codes.txt", ""};
  empty_mark.glyph_files.push_back({"only.glyphs", "\nglyph replacement advance 0.5\nend\n"});
  error = CompileFont(empty_mark, font);
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(error->file, "only.glyphs");
  EXPECT_EQ(error->line, 2);
}

TEST(FontSource, ValidSourceCompilesWithTheReplacementFirst) {
  Font font;
  // The coordinates -1 and 2 are the ends of the allowed range and must be accepted. The copy
  // works because '#' stands above it and has the same advance.
  const std::string extra =
      "# comments and blank lines are fine\n\n"
      "glyph '#' advance 0.5   # a hash in quotes is a character\n"
      "  loop 0 0  1 0  0.5 1\n"
      "end\n"
      "glyph '\xC5\x92' advance 0.5\n"  // Œ
      "  copy '#'\n"
      "  line -1 -1  2 2\n"
      "end\n"
      "glyph ''' advance 0.25\n"
      "  line 0.5 0  0.5 0.25\n"
      "end\n";
  FontInput input = MakeInput(kCodes, "");
  // Put ahead of the base file, so the replacement is not first in the source and the compiler has
  // to move it to index 0.
  input.glyph_files.insert(input.glyph_files.begin(), {"first.glyphs", extra});
  const auto error = CompileFont(input, font);
  ASSERT_FALSE(error.has_value()) << error->ToString();
  // Three glyphs from this text and three from the base; the empty case file adds none.
  ASSERT_EQ(font.glyphs.size(), 6u);
  EXPECT_TRUE(font.glyphs[0].replacement);
  EXPECT_EQ(font.glyphs[0].code, 0);
  EXPECT_EQ(font.glyphs[0].strokes.size(), 3u);  // a closed loop of three points
  const auto* oe = font.FindCode(0x8C);
  ASSERT_NE(oe, nullptr);
  // The copy brings the three strokes of the '#' loop as indices 0 to 2, so the glyph's own line
  // is stroke 3.
  ASSERT_EQ(oe->strokes.size(), 4u);
  EXPECT_FLOAT_EQ(oe->strokes[3].x0, -1.0f);
  EXPECT_FLOAT_EQ(oe->strokes[3].y1, 2.0f);
  EXPECT_NE(font.FindCode('\''), nullptr);
  EXPECT_TRUE(font.FindCode(1)->strokes.empty());
}

TEST(FontSource, TextsConvertToCodes) {
  prismora::fontc::CodeMap map;
  ASSERT_FALSE(prismora::fontc::ParseCodeMap({"codes.txt", "BOMB 2\n"}, map).has_value());
  struct Case {
    const char* text;
    const char* codes;   // expected result, or null when the text is refused
  };
  // The expected "\x02" "b" is split because a hex escape would otherwise swallow the 'b' as
  // another digit. Lower case passes through unchanged here, although it is reserved for glyph
  // definitions.
  const Case cases[] = {
      {"A{BOMB}b", "A\x02" "b"},
      {"\xC5\x92\xE2\x82\xAC\xC3\xA9", "\x8C\x80\xE9"},  // Œ € é
      {"\xC4\x80", nullptr},                                // Ā is not in the 8-bit set
      {"{STAR}", nullptr},
      {"{BOMB", nullptr},
      {"\xC3", nullptr},                                    // cut UTF-8
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string codes;
    const auto problem = prismora::fontc::TextToCodes(c.text, map, codes);
    if (c.codes == nullptr) {
      EXPECT_TRUE(problem.has_value());
    } else {
      ASSERT_FALSE(problem.has_value()) << *problem;
      EXPECT_EQ(codes, c.codes);
    }
  }

  // A text file skips comments and blank lines and names the line it cannot convert.
  std::vector<std::string> lines;
  // The first line ends in CR LF, and the CR must not end up in the converted text.
  ASSERT_FALSE(prismora::fontc::TextFileToCodes({"t.txt", "A\r\n# note\n\nB{BOMB}\n"}, map, lines));
  EXPECT_EQ(lines, (std::vector<std::string>{"A", "B\x02"}));
  const auto error = prismora::fontc::TextFileToCodes({"t.txt", "A\n# note\n\n{STAR}\n"}, map, lines);
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(error->line, 4);
}

}  // namespace

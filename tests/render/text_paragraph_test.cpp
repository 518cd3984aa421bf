// Wrapped paragraphs: the line breaker's rules, the bracket-aware measure, placement of the
// block and its lines, justification, highlighting, and the height query, checked against the
// same lines drawn directly.
#include <string>
#include <vector>

#include "tests/render/text_layout_support.h"
#include "frontend/frontend_render.h"
#include "render/text/text_paragraph.h"

namespace prismora::test::render {
namespace {

using title::TextSpan;
using title::Vec4;

const Vec4 kWhite{1, 1, 1, 1};
constexpr float kSx = 3.0f;
constexpr float kSy = 8.0f;
constexpr float kGap = 2.0f;

// The scaled width of the first k characters as the breaker adds it up.
float PrefixWidth(const char* text, int k, float sx = kSx) {
  float w = 0;
  uint32_t state = 0;
  for (int i = 0; i < k; ++i) {
    w += title::text_char_advance(static_cast<uint8_t>(text[i]), static_cast<uint8_t>(text[i + 1]),
                                  state) *
         sx;
  }
  return w;
}

std::vector<std::string> Wrap(const char* text, float max_width, int32_t capacity = 32) {
  TextSpan spans[32];
  const int32_t n = title::text_wrap(spans, capacity, text, kSx, max_width);
  std::vector<std::string> lines;
  for (int32_t i = 0; i < n; ++i) lines.emplace_back(spans[i].start, spans[i].length);
  return lines;
}

using Lines = std::vector<std::string>;

TEST_F(TextLayoutTest, WrapBreaksAtSpacesOnly) {
  struct Case {
    const char* label;
    const char* text;
    int prefix;  // max_width = the width of this many leading characters (-1: a wide line)
    int32_t capacity;
    Lines lines;
  };
  const Case cases[] = {
      {"at the space the width reaches", "AAA BBB CCC", 7, 32, {"AAA BBB", "CCC"}},
      {"at the last space before the first character not taken", "AA BB CC", 7, 32,
       {"AA BB", "CC"}},
      {"two spaces both dropped", "AAA  BBB", 4, 32, {"AAA", "BBB"}},
      {"a word wider than the line is broken", "AAAAAAAA", 3, 32, {"AAA", "AAA", "AA"}},
      {"leading spaces skipped, trailing kept at the end", "  AB CD  ", -1, 32, {"AB CD  "}},
      {"newlines are ordinary characters", "A\nB C", 3, 32, {"A\nB", "C"}},
      {"the last line takes the rest unbroken", "AA AA AA AA", 2, 3, {"AA", "AA", "AA AA"}},
      {"a capacity of 1 is the whole text", "AA BB", 2, 1, {"AA BB"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const float max_width = c.prefix < 0 ? 1000.0f : PrefixWidth(c.text, c.prefix);
    EXPECT_EQ(Wrap(c.text, max_width, c.capacity), c.lines);
  }
}

TEST_F(TextLayoutTest, WrapOfNothingAndOfNoWidth) {
  for (const char* empty : {"", "    "}) EXPECT_TRUE(Wrap(empty, 100).empty());
  // No character fits: capacity - 1 empty lines, then the whole text.
  const Lines none = Wrap("AA BB", 0, 4);
  EXPECT_EQ(none, (Lines{"", "", "", "AA BB"}));
  EXPECT_EQ(Wrap("AA BB", -5, 2), (Lines{"", "AA BB"}));
  EXPECT_TRUE(Wrap("AA BB", 0, 0).empty());  // no room for any line
}

TEST_F(TextLayoutTest, SpanMeasureSkipsBracketsButSeesThemAsNeighbours) {
  EXPECT_FLOAT_EQ(title::text_measure_span("A[B]C", 5), Width("ABC"));
  EXPECT_FLOAT_EQ(title::text_measure_span("[AB]", 4), title::text_measure_span("AB]", 3));
  EXPECT_FLOAT_EQ(title::text_measure_span("ABCD", 2), title::text_measure_n("ABCD", 2));
  EXPECT_EQ(title::text_measure_span("[]", 2), 0.0f);
  EXPECT_EQ(title::text_measure_span("AB", 0), 0.0f);
}

// Each line placed by h_align, lines sy + gap apart, the block placed by v_align.
TEST_F(TextLayoutTest, ParagraphLinesArePlacedByTheirAlignment) {
  const char* text = "AB CDE FG";
  const float max_width = PrefixWidth("AB CDE", 6) + 0.01f;  // "AB CDE" / "FG"
  const float step = kSy + kGap;
  const float height = 2 * kSy + kGap;
  struct Case {
    const char* label;
    int32_t h, v;
    float y0;  // first line's y for y = 100
  };
  const Case cases[] = {
      {"left top", title::kParagraphLeft, title::kParagraphTop, 100},
      {"right middle", title::kParagraphRight, title::kParagraphMiddle, 100 - height / 2},
      {"centred bottom", title::kParagraphCentred, title::kParagraphBottom, 100 - height},
      {"unknown values as left top", 3, 9, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    title::text_printf_wrapped(50, 100, kSx, kSy, kGap, c.h, c.v, max_width, kWhite, "%s", text);
    const auto drawn = Take();
    std::vector<Stroke> expected;
    for (const auto& [line, i] : {std::pair{"AB CDE", 0}, std::pair{"FG", 1}}) {
      const float y = c.y0 + i * step;
      if (c.h == title::kParagraphRight) {
        title::text_printf_right(50, y, kSx, kSy, kWhite, "%s", line);
      } else if (c.h == title::kParagraphCentred) {
        title::text_printf_centred(50, y, kSx, kSy, kWhite, "%s", line);
      } else {
        title::text_printf(50, y, kSx, kSy, kWhite, "%s", line);
      }
      Append(expected, Take());
    }
    ExpectSameStrokes(drawn, expected);
  }
}

// Justified: every line but the last ends exactly at x + max_width, its first word at x; the
// last line and a line without spaces are drawn as left-aligned.
TEST_F(TextLayoutTest, JustifiedLinesSpreadToTheWidthButTheLast) {
  const char* text = "AB CD EF WWWWWWWWWWWW TU";
  const float max_width = PrefixWidth("AB CD EF W", 10);  // "AB CD EF" / "WWW..." broken
  TextSpan spans[32];
  const int32_t n = title::text_wrap(spans, 32, text, kSx, max_width);
  ASSERT_GE(n, 3);
  title::text_printf_wrapped(0, 0, kSx, kSy, 0, title::kParagraphJustified, 0, max_width, kWhite,
                             "%s", text);
  const auto drawn = Take();
  // First line: "AB" at x, "EF" ending at max_width.
  const auto ab = Direct(0, 0, kSx, kSy, "AB");
  title::text_printf_right(max_width, 0, kSx, kSy, kWhite, "%s", "EF");
  const auto ef = Take();
  const size_t first_line_strokes = ab.size() + Direct(0, 0, kSx, kSy, "CD").size() + ef.size();
  ExpectSameStrokes(std::vector<Stroke>(drawn.begin(), drawn.begin() + ab.size()), ab);
  ExpectSameStrokes(std::vector<Stroke>(drawn.begin() + first_line_strokes - ef.size(),
                                        drawn.begin() + first_line_strokes),
                    ef);
  // The rest as a left-aligned paragraph of the same lines.
  std::vector<Stroke> rest;
  for (int32_t i = 1; i < n; ++i) {
    const std::string line(spans[i].start, spans[i].length);
    Append(rest, Direct(0, i * kSy, kSx, kSy, line.c_str()));
  }
  ExpectSameStrokes(std::vector<Stroke>(drawn.begin() + first_line_strokes, drawn.end()), rest);
}

// A bracketed word is highlighted and takes no width: a right-aligned line ends at x just as
// the same words without brackets do. An unmatched '[' colours only the rest of its line.
TEST_F(TextLayoutTest, BracketsHighlightWithoutTakingWidth) {
  title::frontend_highlight_colour = {0, 1, 0, 1};
  title::text_printf_wrapped(200, 0, kSx, kSy, 0, title::kParagraphRight, 0, 1000, kWhite, "%s",
                             "AB [CD] EF");
  const auto drawn = Take();
  title::text_printf_right(200, 0, kSx, kSy, kWhite, "%s", "AB CD EF");
  auto expected = Take();
  const size_t ab = Direct(0, 0, kSx, kSy, "AB ").size();
  const size_t cd = Direct(0, 0, kSx, kSy, "CD").size();
  for (size_t i = ab; i < ab + cd; ++i) expected[i].r = expected[i].b = 0;  // highlighted
  ExpectSameStrokes(drawn, expected);

  const float max_width = PrefixWidth("A[B C", 5) + 0.01f;
  title::text_printf_wrapped(0, 0, kSx, kSy, 0, title::kParagraphLeft, 0, max_width, kWhite, "%s",
                             "A[B C D");
  const auto lines = Take();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front().g, 1.0f);
  EXPECT_EQ(lines.front().r, 1.0f);  // A: before the bracket
  EXPECT_EQ(lines.back().r, 1.0f);   // D on the next line: back to the colour argument
}

TEST_F(TextLayoutTest, HeightQueryMatchesTheDrawnBlock) {
  EXPECT_EQ(title::text_printf_wrapped_height(kSx, kSy, kGap, 100, "%s", ""), 0.0f);
  EXPECT_EQ(title::text_printf_wrapped_height(kSx, kSy, kGap, 100, "%s", "   "), 0.0f);
  title::text_printf_wrapped(0, 0, kSx, kSy, kGap, 0, 0, 100, kWhite, "%s", "   ");
  EXPECT_TRUE(Take().empty());

  const char* text = "ONE TWO THREE FOUR FIVE";
  const float max_width = PrefixWidth(text, 8);
  const float h = title::text_printf_wrapped_height(kSx, kSy, kGap, max_width, "%s", text);
  TextSpan spans[32];
  const int32_t n = title::text_wrap(spans, 32, text, kSx, max_width);
  ASSERT_GE(n, 3);
  EXPECT_FLOAT_EQ(h, n * kSy + (n - 1) * kGap);
  // Drawn to end at y = h, the block starts at 0: the same strokes as drawn from the top at 0.
  title::text_printf_wrapped(0, h, kSx, kSy, kGap, 0, title::kParagraphBottom, max_width, kWhite,
                             "%s", text);
  const auto bottom = Take();
  title::text_printf_wrapped(0, 0, kSx, kSy, kGap, 0, title::kParagraphTop, max_width, kWhite,
                             "%s", text);
  ExpectSameStrokes(bottom, Take());
}

// The formatted text is cut to 767 characters; the 32nd line holds the rest, however wide.
TEST_F(TextLayoutTest, OverlongParagraphsAreCutAndEndInOneLongLine) {
  const std::string word(800, 'I');
  const size_t one = Direct(0, 0, kSx, kSy, "I").size();
  title::text_printf_wrapped(0, 0, kSx, kSy, 0, 0, 0, 1e9f, kWhite, "%s", word.c_str());
  const title::QuadBatch& core = title::text_line_core_batch;
  size_t vertices = core.used;
  for (uint32_t i = 0; i + 1 < core.chunk_count; ++i) vertices += core.chunks[i].vertex_count;
  EXPECT_EQ(vertices / 4, 767 * one);
  Take();

  std::string words;
  for (int i = 0; i < 40; ++i) words += "AB ";
  TextSpan spans[32];
  EXPECT_EQ(title::text_wrap(spans, 32, words.c_str(), kSx, PrefixWidth("AB", 2)), 32);
  EXPECT_EQ(std::string(spans[31].start, spans[31].length), words.substr(31 * 3));
}

}  // namespace
}  // namespace prismora::test::render

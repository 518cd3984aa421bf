// The stroke font on the batches: tables, advance and kerning, small capitals, control codes,
// alignment, cutting, the button glyphs' core-only strokes and the replacement mark.
#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/render/text_layout_support.h"
#include "tests/support/log_capture.h"
#include "render/batch/glow_lines.h"
#include "render/batch/quad_batch.h"
#include "render/device/render_constants.h"
#include "render/text/stroke_text.h"
#include "render/batch/wide_lines.h"

namespace prismora::test::text {
namespace {

using title::LineVertex;
using title::QuadBatch;
using title::Vec4;

const Vec4 kWhite{1, 1, 1, 1};

using render::ExpectSameStrokes;
using render::Stroke;

float Advance(uint8_t c) { return title::glyph_table[title::glyph_index_map[c]].advance; }
int32_t StrokeCount(uint8_t c) {
  return title::glyph_table[title::glyph_index_map[c]].stroke_count;
}

// The text layout fixture (zero-width wide lines, so strokes read back as end points), with
// every batch open and zero-width glow lines too: the first vertex of a glow core is then the
// stroke's start and its last the stroke's end.
class StrokeText : public render::TextLayoutTest {
 protected:
  void SetUp() override {
    render::TextLayoutTest::SetUp();
    Reopen();
    title::glow_half_width.value = 0;
  }
  void TearDown() override {
    title::text_kerning_off = 0;
    render::TextLayoutTest::TearDown();
  }
  static void Reopen() {
    for (QuadBatch* b : title::global_quad_batches) {
      title::quad_batch_reset(*b);
      title::quad_batch_begin(*b);
    }
  }
  // Vertices over every chunk of a batch: the closed chunks' counts and the open one's.
  static uint32_t Total(const QuadBatch& b) {
    uint32_t n = b.used;
    for (uint32_t i = 0; i + 1 < b.chunk_count; ++i) n += b.chunks[i].vertex_count;
    return n;
  }
  static const LineVertex* Vertices(const QuadBatch& b) {
    return reinterpret_cast<const LineVertex*>(b.chunk_data);
  }
  static std::vector<Stroke> Drawn(const char* text, float x = 0, float y = 0, float sx = 10,
                                   float sy = 20) {
    return Direct(x, y, sx, sy, text);
  }
};

TEST_F(StrokeText, TablesMapLettersAccentsAndOnlyTheFontsRecords) {
  const uint8_t capital_e = title::glyph_index_map['E'];
  ASSERT_NE(capital_e, 0);
  EXPECT_EQ(title::glyph_index_map['e'], capital_e);
  EXPECT_EQ(title::glyph_full_size['e'], 0);
  EXPECT_EQ(title::glyph_full_size['E'], 1);
  struct Alias {
    uint8_t lower, capital;
  };
  const Alias aliases[] = {{0xE0, 0xC0}, {0xE9, 0xC9}, {0xEF, 0xCF}, {0xF1, 0xD1},
                           {0xF6, 0xD6}, {0xF8, 0xD8}, {0x9C, 0x8C}, {0xF9, 0xD9},
                           {0xFC, 0xDC}};
  for (const Alias& a : aliases) {
    SCOPED_TRACE(::testing::Message() << "code 0x" << std::hex << int(a.lower));
    EXPECT_NE(title::glyph_index_map[a.capital], 0);
    EXPECT_EQ(title::glyph_index_map[a.lower], title::glyph_index_map[a.capital]);
    EXPECT_EQ(title::glyph_full_size[a.lower], 0);
  }
  // Codes outside the alias ranges keep what the font gave them.
  EXPECT_EQ(title::glyph_full_size[0xF7], 1);
  EXPECT_EQ(title::glyph_full_size[0xDF], 1);
  for (int c = 0; c < 256; ++c) {
    EXPECT_LT(title::glyph_index_map[c], title::kFontGlyphCount) << c;
  }
  // Recounted strokes agree with the font compiler's count.
  for (int i = 0; i < title::kFontGlyphCount; ++i) {
    EXPECT_EQ(title::glyph_table[i].stroke_count, title::kFontGlyphs[i].stroke_count) << i;
  }
}

TEST_F(StrokeText, SpacingFollowsKerningPairsCaseAndTheEndOfText) {
  struct Case {
    const char* pair;
    uint8_t kerning_off;
    float spacing;
  };
  const Case cases[] = {
      {"AV", 0, title::kTextKernA},       {"Av", 0, title::kTextKernA},
      {"av", 0, title::kTextKernA},       {"VA", 0, title::kTextKernA},
      {"AT", 0, title::kTextKernC},       {"AY", 0, title::kTextKernD},
      {"LT", 0, title::kTextKernB},       {"W\x07", 0, title::kTextKernB},
      {"AB", 0, title::kTextSpacing},     {"AV", 1, title::kTextSpacing},
      {"av", 1, title::kTextSpacing},     {"A", 0, title::kLevelLow},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pair);
    title::text_kerning_off = c.kerning_off;
    const uint8_t first = static_cast<uint8_t>(c.pair[0]);
    const uint8_t next = static_cast<uint8_t>(c.pair[1]);
    const float scale = (first >= 'a' && first <= 'z') ? title::kWideHalfFactor : 1.0f;
    uint32_t state = 0;
    EXPECT_FLOAT_EQ(title::text_char_advance(first, next, state) - Advance(first) * scale,
                    c.spacing);
    EXPECT_EQ(state, 0u);
  }
}

TEST_F(StrokeText, MeasureSumsAdvancesAndIgnoresControlCodes) {
  EXPECT_EQ(title::text_measure(""), title::kLevelLow);
  EXPECT_EQ(title::text_measure(nullptr), title::kLevelLow);
  EXPECT_FLOAT_EQ(title::text_measure("A"), Advance('A'));
  EXPECT_FLOAT_EQ(title::text_measure("AB"), Advance('A') + title::kTextSpacing + Advance('B'));
  EXPECT_FLOAT_EQ(title::text_measure("\x04" "A\x07"), title::text_measure("A") +
                                                           title::kTextSpacing);
  // The n-th character counts as the last; n past the end stops at the terminator.
  EXPECT_FLOAT_EQ(title::text_measure_n("ABC", 2), title::text_measure("AB"));
  EXPECT_FLOAT_EQ(title::text_measure_n("AB", 9), title::text_measure("AB"));
  EXPECT_EQ(title::text_measure_n("AB", 0), title::kLevelLow);
  EXPECT_EQ(title::text_measure_n("AB", -3), title::kLevelLow);
}

// A small capital is its capital lowered by kTextRaise line heights and scaled by
// kWideHalfFactor, so both end on the baseline.
TEST_F(StrokeText, LowerCaseAndAccentedLowerCaseDrawSmallCapitals) {
  const float x = 3, y = 5, sx = 10, sy = 20;
  const char* pairs[][2] = {{"e", "E"}, {"\xE9", "\xC9"}};
  for (const auto& pair : pairs) {
    SCOPED_TRACE(pair[1]);
    const std::vector<Stroke> small = Drawn(pair[0], x, y, sx, sy);
    std::vector<Stroke> expected = Drawn(pair[1], x, y, sx, sy);
    ASSERT_FALSE(expected.empty());
    float capital_bottom = y, small_bottom = y;
    for (Stroke& s : expected) {
      capital_bottom = std::max({capital_bottom, s.y0, s.y1});
      s.x0 = x + (s.x0 - x) * title::kWideHalfFactor;
      s.x1 = x + (s.x1 - x) * title::kWideHalfFactor;
      s.y0 = y + sy * title::kTextRaise + (s.y0 - y) * title::kWideHalfFactor;
      s.y1 = y + sy * title::kTextRaise + (s.y1 - y) * title::kWideHalfFactor;
    }
    ExpectSameStrokes(small, expected);
    for (const Stroke& s : small) small_bottom = std::max({small_bottom, s.y0, s.y1});
    EXPECT_NEAR(small_bottom, capital_bottom, 1e-4f);
  }
}

TEST_F(StrokeText, ControlCodesRaiseAndHalveOnlyInsideTheirRun) {
  const float sy = 20;
  // x, raised y, z: the y moves up by kTextRaise line heights, nothing else moves.
  const std::vector<Stroke> plain = Drawn("xyz");
  std::vector<Stroke> expected = plain;
  const size_t y_first = StrokeCount('x');
  for (size_t i = y_first; i < y_first + StrokeCount('y'); ++i) {
    expected[i].y0 -= sy * title::kTextRaise;
    expected[i].y1 -= sy * title::kTextRaise;
  }
  ExpectSameStrokes(Drawn("x\x04y\x04z"), expected);

  // Code 7: half height, sitting on the baseline.
  std::vector<Stroke> half = Drawn("A");
  for (Stroke& s : half) {
    s.y0 = sy * title::kTextHalf + s.y0 * title::kTextHalf;
    s.y1 = sy * title::kTextHalf + s.y1 * title::kTextHalf;
  }
  ExpectSameStrokes(Drawn("\x07" "A"), half);

  // A run that ends with a code still set leaves the next text alone.
  Reopen();
  title::text_printf(0, 0, 10, 20, kWhite, "A\x07");
  title::text_printf(0, 0, 10, 20, kWhite, "\x04" "A");
  title::text_printf(0, 0, 10, 20, kWhite, "A");
  const std::vector<Stroke> all = Take();
  const std::vector<Stroke> last(all.end() - StrokeCount('A'), all.end());
  ExpectSameStrokes(last, Drawn("A"));
}

TEST_F(StrokeText, AlignmentAndFitPlaceThePen) {
  const char* text = "WAVE 12";
  const float sx = 10, sy = 20, x = 200;
  const float w = title::text_measure(text) * sx;
  auto strokes_of = [&](auto draw) {
    Reopen();
    draw();
    std::vector<Stroke> s = Take();
    Reopen();
    return s;
  };
  // Right: the pen stops at x. Centred: the text's middle is x.
  ExpectSameStrokes(strokes_of([&] { title::text_printf_right(x, 0, sx, sy, kWhite, "%s", text); }),
                    Drawn(text, x - w, 0, sx, sy));
  ExpectSameStrokes(
      strokes_of([&] { title::text_printf_centred(x, 0, sx, sy, kWhite, "%s", text); }),
      Drawn(text, x - w * title::kTextHalf, 0, sx, sy));
  // A fit that has room draws as the plain member.
  ExpectSameStrokes(
      strokes_of([&] { title::text_printf_fit(x, 0, sx, sy, w + 1, kWhite, "%s", text); }),
      Drawn(text, x, 0, sx, sy));
  // A fit that has not shrinks the x scale only, to exactly max_width.
  const float max_width = w / 2;
  const float shrunk = max_width * (sx / w);
  ExpectSameStrokes(
      strokes_of([&] { title::text_printf_fit(x, 0, sx, sy, max_width, kWhite, "%s", text); }),
      Drawn(text, x, 0, shrunk, sy));
  EXPECT_NEAR(title::text_measure(text) * shrunk, max_width, 1e-3f);
  ExpectSameStrokes(strokes_of([&] {
                      title::text_printf_fit_right(x, 0, sx, sy, max_width, kWhite, "%s", text);
                    }),
                    Drawn(text, x - max_width, 0, shrunk, sy));
  ExpectSameStrokes(strokes_of([&] {
                      title::text_printf_fit_centred(x, 0, sx, sy, max_width, kWhite, "%s", text);
                    }),
                    Drawn(text, x - max_width * title::kTextHalf, 0, shrunk, sy));
}

TEST_F(StrokeText, LongTextsAreCutAt255Characters) {
  const std::string half(150, 'I');
  title::text_printf(0, 0, 1, 1, kWhite, "%s%s", half.c_str(), half.c_str());
  EXPECT_EQ(Total(title::text_line_halo_batch), 255u * StrokeCount('I') * 8);
  // A '%' from data passed through "%s" is drawn, not interpreted.
  EXPECT_EQ(Drawn("100%").size(), Drawn("100").size() + StrokeCount('%'));
}

// The formatter shared by the printf family and the text boxes writes and returns what vsnprintf
// does, whether it takes the copy for "%s" or formats.
int VFormatWith(bool shared, char* out, size_t room, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int length = shared ? title::text_vformat(out, room, format, args)
                            : std::vsnprintf(out, room, format, args);
  va_end(args);
  return length;
}

TEST(TextFormat, WritesAndReturnsWhatVsnprintfDoes) {
  struct Case {
    const char* what;
    size_t room;
    const char* format;
    const char* text;
  };
  const std::string long_text(300, 'W');
  const Case cases[] = {
      {"a text that fits", 16, "%s", "1,250"},
      {"exactly the room less its terminator", 6, "%s", "1,250"},
      {"cut to the room", 4, "%s", "1,250"},
      {"room for the terminator only", 1, "%s", "1,250"},
      {"empty", 8, "%s", ""},
      {"longer than a line", 256, "%s", long_text.c_str()},
      {"a '%' in the argument is not a format", 16, "%s", "100%"},
      {"another format", 16, "x%s", "12"},
      {"another format, cut", 3, "x%s", "12"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string shared(c.room + 8, '#'), plain(c.room + 8, '#');
    EXPECT_EQ(VFormatWith(true, shared.data(), c.room, c.format, c.text),
              VFormatWith(false, plain.data(), c.room, c.format, c.text));
    EXPECT_EQ(shared, plain);  // the same bytes written, and none past the room
  }
}

TEST_F(StrokeText, ButtonGlyphsDrawTheirLetterCoreOnly) {
  struct Case {
    uint8_t code;
    uint32_t glowing;  // strokes with caps
  };
  for (const Case& c : {Case{3, 4}, Case{5, 5}, Case{6, 0}}) {
    SCOPED_TRACE(int(c.code));
    Reopen();
    const char text[2] = {static_cast<char>(c.code), 0};
    const uint32_t strokes = static_cast<uint32_t>(StrokeCount(c.code));
    const uint32_t capped = c.glowing == 0 ? strokes : c.glowing;
    ASSERT_GT(strokes, capped == strokes ? 0u : capped);
    title::text_printf(0, 0, 10, 10, kWhite, "%s", text);
    EXPECT_EQ(title::text_line_core_batch.used, 4 * strokes);
    EXPECT_EQ(title::text_line_halo_batch.used, 8 * capped);
    // The glow drawer has no core-only strokes.
    title::text_printf_glow(0, 0, 10, 10, kWhite, "%s", text);
    EXPECT_EQ(title::object_glow_halo_batch.used, 8 * strokes);
  }
}

TEST_F(StrokeText, GlowDrawerPlacesTheSameStrokesAsTheWideDrawer) {
  const std::vector<Stroke> wide = Drawn("Ab", 4, 6);
  title::text_printf_glow(4, 6, 10, 20, kWhite, "Ab");
  const LineVertex* v = Vertices(title::object_glow_core_batch);
  std::vector<Stroke> glow;
  for (uint32_t i = 0; i + 4 <= title::object_glow_core_batch.used; i += 4) {
    glow.push_back({v[i].x, v[i].y, v[i + 3].x, v[i + 3].y, v[i].r, v[i].g, v[i].b, v[i].a});
    EXPECT_EQ(v[i].z, title::kLevelLow);
  }
  ExpectSameStrokes(glow, wide);
}

TEST_F(StrokeText, CodesWithoutGlyphDrawTheReplacementMarkLoggedOnce) {
  ScopedLogCapture log;
  const std::vector<Stroke> mark = Drawn("\x09");
  ASSERT_EQ(mark.size(), static_cast<size_t>(title::glyph_table[0].stroke_count));
  ASSERT_GT(mark.size(), 0u);
  ExpectSameStrokes(Drawn("\x09\x09\x80"),
                    [&] {
                      Reopen();
                      uint32_t state = 0;
                      float x = 0;
                      for (int i = 0; i < 3; ++i) {
                        x += title::text_draw_glyph(x, 0, 10, 20, 0, kWhite, i < 2 ? 1 : 0,
                                                    state);
                      }
                      std::vector<Stroke> s = Take();
                      Reopen();
                      return s;
                    }(),
                    1e-3f);
  EXPECT_EQ(log.Matching({"code 9 ", "no glyph"}).size(), 1u) << log.All();
  EXPECT_EQ(log.Matching({"code 128 ", "no glyph"}).size(), 1u) << log.All();
  // Control codes and the blank separator are not missing glyphs.
  Drawn("\x04\x07\x01 ");
  EXPECT_EQ(log.Matching({"no glyph"}).size(), 2u) << log.All();
}

}  // namespace
}  // namespace prismora::test::text

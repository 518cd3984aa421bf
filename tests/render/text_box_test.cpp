// Text boxes: appending items (formatted, localised, '~'-split) with their limits, recolouring,
// measuring, and rows laid out by cells, springs, alignment and fitting, checked against the
// same texts drawn directly where the row should put them.
#include <cstring>
#include <string>

#include "tests/render/text_layout_support.h"
#include "strings/string_slots.h"
#include "render/text/text_box.h"

namespace prismora::test::render {
namespace {

using title::TextBox;
using title::TextBoxLine;
using title::Vec4;

const Vec4 kWhite{1, 1, 1, 1};
const Vec4 kRed{1, 0, 0, 1};
const Vec4 kBlue{0, 0, 1, 1};

constexpr float kSx = 4.0f;
constexpr float kSy = 10.0f;

class TextBoxTest : public TextLayoutTest {
 protected:
  void SetUp() override {
    TextLayoutTest::SetUp();
    title::text_box_init(&box_);
  }
  TextBox box_;
};

TEST_F(TextBoxTest, ItemsStartWithTheirDefaults) {
  TextBoxLine* item = title::text_box_new_line(&box_);
  ASSERT_NE(item, nullptr);
  item->scale = 3;
  item->align = title::kTextItemSpring;
  title::text_box_clear(&box_);
  EXPECT_EQ(box_.lines[0].scale, 3.0f);  // clearing keeps the fields...
  item = title::text_box_new_line(&box_);  // ...and the next append resets them
  EXPECT_EQ(item->text, nullptr);
  EXPECT_EQ(item->scale, 1.0f);
  EXPECT_EQ(item->align, title::kTextItemLeft);
  EXPECT_EQ(item->gap_before + item->gap_after + item->min_width, 0.0f);
  EXPECT_EQ(item->colour.x + item->colour.y + item->colour.z + item->colour.w, 4.0f);
}

TEST_F(TextBoxTest, TheTwentyFifthItemIsRefused) {
  for (int i = 0; i < title::kTextBoxItems; ++i) ASSERT_NE(title::text_box_new_line(&box_), nullptr);
  EXPECT_EQ(title::text_box_new_line(&box_), nullptr);
  EXPECT_EQ(title::text_box_add_printf(&box_, kWhite, "x"), nullptr);
  EXPECT_EQ(title::text_box_add_string(&box_, kWhite, 3), nullptr);
  EXPECT_EQ(title::text_box_add_text(&box_, kWhite, kWhite, "a~b"), nullptr);
  EXPECT_EQ(box_.lines_used, title::kTextBoxItems);
  EXPECT_EQ(box_.bytes_used, 0);
}

// 600 characters fill the buffer with 511 and a terminator; later formatted items show "".
TEST_F(TextBoxTest, AnOverlongPrintfFillsTheBufferAndLaterItemsAreEmpty) {
  const std::string long_text(600, 'A');
  TextBoxLine* first = title::text_box_add_printf(&box_, kRed, "%s", long_text.c_str());
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(std::strlen(first->text), 511u);
  EXPECT_EQ(first->text, box_.text);
  EXPECT_EQ(box_.bytes_used, title::kTextBoxBytes);
  EXPECT_EQ(first->colour.x, 1.0f);
  EXPECT_EQ(first->colour.y, 0.0f);
  TextBoxLine* next = title::text_box_add_printf(&box_, kWhite, "%d", 42);
  ASSERT_NE(next, nullptr);
  EXPECT_STREQ(next->text, "");
  EXPECT_EQ(title::text_box_add_text(&box_, kWhite, kWhite, "B"), nullptr);
  EXPECT_EQ(box_.lines_used, 2);
}

TEST_F(TextBoxTest, PrintfItemsFollowEachOtherInTheBuffer) {
  TextBoxLine* a = title::text_box_add_printf(&box_, kWhite, "%d-%s", 7, "x");
  TextBoxLine* b = title::text_box_add_printf(&box_, kWhite, "%s", "");
  TextBoxLine* c = title::text_box_add_printf(&box_, kWhite, "end");
  EXPECT_STREQ(a->text, "7-x");
  EXPECT_STREQ(b->text, "");
  EXPECT_STREQ(c->text, "end");
  EXPECT_EQ(b->text, a->text + 4);
  EXPECT_EQ(c->text, b->text + 1);
  EXPECT_EQ(box_.bytes_used, 4 + 1 + 4);
}

TEST_F(TextBoxTest, LocalisedStringsAreReferencedNotCopied) {
  TextBoxLine* item = title::text_box_add_string(&box_, kBlue, 5);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->text, title::strings_get(5));
  EXPECT_EQ(item->colour.z, 1.0f);
  EXPECT_EQ(box_.bytes_used, 0);
}

TEST_F(TextBoxTest, TildeTextMakesOneItemPerPieceInAlternatingColours) {
  TextBoxLine* last = title::text_box_add_text(&box_, kRed, kBlue, "A~B~C");
  ASSERT_EQ(box_.lines_used, 3);
  EXPECT_EQ(last, &box_.lines[2]);
  const char* texts[] = {"A", "B", "C"};
  const Vec4 colours[] = {kRed, kBlue, kRed};
  for (int i = 0; i < 3; ++i) {
    EXPECT_STREQ(box_.lines[i].text, texts[i]);
    EXPECT_EQ(box_.lines[i].colour.x, colours[i].x);
    EXPECT_EQ(box_.lines[i].colour.z, colours[i].z);
  }
  EXPECT_EQ(box_.bytes_used, 6);
  // Empty pieces are items too.
  title::text_box_add_text(&box_, kRed, kBlue, "~");
  EXPECT_EQ(box_.lines_used, 5);
  EXPECT_STREQ(box_.lines[4].text, "");
}

// Running out: the items made before stay, the piece being copied is not made, and the buffer
// or the item count is left where the copy stopped.
TEST_F(TextBoxTest, TildeTextStopsWhereTheBufferOrTheItemsRunOut) {
  {
    SCOPED_TRACE("buffer");
    title::text_box_add_printf(&box_, kWhite, "%s", std::string(505, 'x').c_str());  // 506 used
    EXPECT_EQ(title::text_box_add_text(&box_, kRed, kBlue, "AB~CDEFG"), nullptr);
    EXPECT_EQ(box_.lines_used, 2);
    EXPECT_STREQ(box_.lines[1].text, "AB");
    EXPECT_EQ(box_.bytes_used, title::kTextBoxBytes);
    EXPECT_EQ(title::text_box_add_text(&box_, kRed, kBlue, "Z"), nullptr);
    EXPECT_EQ(box_.lines_used, 2);
  }
  {
    SCOPED_TRACE("a piece that ends exactly at the buffer's end");
    title::text_box_init(&box_);
    title::text_box_add_printf(&box_, kWhite, "%s", std::string(508, 'x').c_str());  // 509 used
    EXPECT_NE(title::text_box_add_text(&box_, kRed, kBlue, "AB"), nullptr);
    EXPECT_EQ(box_.bytes_used, title::kTextBoxBytes);
  }
  {
    SCOPED_TRACE("items");
    title::text_box_init(&box_);
    for (int i = 0; i < 22; ++i) title::text_box_new_line(&box_);
    EXPECT_EQ(title::text_box_add_text(&box_, kRed, kBlue, "A~B~C"), nullptr);
    EXPECT_EQ(box_.lines_used, 24);
    EXPECT_STREQ(box_.lines[23].text, "B");
    EXPECT_EQ(box_.bytes_used, 4);  // "A" and "B" with their terminators; "C" gave its byte back
  }
}

TEST_F(TextBoxTest, RecolouringTouchesOnlyTheItemsInUse) {
  title::text_box_add_text(&box_, kRed, kBlue, "A~B");
  title::text_box_set_colour(&box_, {0.5f, 0.5f, 0.5f, 0.5f});
  EXPECT_EQ(box_.lines[1].colour.x, 0.5f);
  for (int i = 2; i < title::kTextBoxItems; ++i) EXPECT_EQ(box_.lines[i].colour.x, 1.0f) << i;
  title::text_box_colour_transform(&box_, {2, 2, 2, 0}, {0.25f, 0, -1, 1});
  EXPECT_EQ(box_.lines[0].colour.x, 1.25f);
  EXPECT_EQ(box_.lines[0].colour.z, 0.0f);
  EXPECT_EQ(box_.lines[0].colour.w, 1.0f);
  EXPECT_EQ(box_.lines[2].colour.x, 1.0f);
}

TEST_F(TextBoxTest, RowWidthAddsGapsAndCells) {
  TextBoxLine* a = title::text_box_add_printf(&box_, kWhite, "AB");
  a->gap_before = 3;
  a->gap_after = 2;
  a->scale = 2;
  TextBoxLine* b = title::text_box_add_printf(&box_, kWhite, "I");
  b->min_width = 500;  // wider than its text
  TextBoxLine* spring = title::text_box_new_line(&box_);
  spring->min_width = 7;
  EXPECT_FLOAT_EQ(title::text_box_measure(&box_, kSx),
                  3 + Width("AB") * 2 * kSx + 2 + 500 + 7);
  title::text_box_init(&box_);
  EXPECT_EQ(title::text_box_measure(&box_, kSx), 0.0f);
}

// Left text, spring, right text: with max_width 100 the right text ends at x + 100; with no
// limit the spring is its minimum width (0) and the texts touch.
TEST_F(TextBoxTest, SpringPushesTheRestToTheRightEnd) {
  title::text_box_add_printf(&box_, kWhite, "AB");
  title::text_box_new_line(&box_)->align = title::kTextItemSpring;
  title::text_box_add_printf(&box_, kRed, "CD");
  const float wl = Width("AB") * kSx;
  const float wr = Width("CD") * kSx;
  ASSERT_LT(wl + wr, 100.0f);
  struct Case {
    const char* label;
    float x, max_width;
    int32_t row_align;
    float left_x, right_x;
  };
  const Case cases[] = {
      {"limited", 10, 100, title::kTextRowStart, 10, 110 - wr},
      {"unlimited", 10, -1, title::kTextRowStart, 10, 10 + wl},
      {"limited, ending at x", 200, 100, title::kTextRowEnd, 100, 200 - wr},
      {"limited, centred on x", 200, 100, title::kTextRowCentred, 150, 250 - wr},
      {"unlimited, ending at x", 200, -1, title::kTextRowEnd, 200 - wl - wr, 200 - wr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    title::text_box_draw_row(&box_, c.x, 5, kSx, kSy, c.row_align, c.max_width);
    const auto row = Take();
    auto expected = Direct(c.left_x, 5, kSx, kSy, "AB");
    Append(expected, Direct(c.right_x, 5, kSx, kSy, "CD", kRed));
    ExpectSameStrokes(row, expected);
  }
}

// A text narrower than its cell sits at the cell's left, right or centre; the cell's gaps come
// before and after it.
TEST_F(TextBoxTest, TextsSitInTheirCellsByAlignment) {
  const float w = Width("AB") * kSx;
  const struct {
    int32_t align;
    float offset;
  } cases[] = {{title::kTextItemLeft, 0}, {title::kTextItemRight, 60 - w},
               {title::kTextItemCentred, (60 - w) / 2}, {7, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.align);
    title::text_box_init(&box_);
    TextBoxLine* a = title::text_box_add_printf(&box_, kWhite, "AB");
    a->min_width = 60;
    a->align = c.align;
    a->gap_before = 4;
    a->gap_after = 6;
    title::text_box_add_printf(&box_, kWhite, "C");
    title::text_box_draw_row(&box_, 0, 0, kSx, kSy, title::kTextRowStart, -1);
    const auto row = Take();
    auto expected = Direct(4 + c.offset, 0, kSx, kSy, "AB");
    Append(expected, Direct(4 + 60 + 6, 0, kSx, kSy, "C"));
    ExpectSameStrokes(row, expected);
  }
}

// A row wider than max_width is drawn exactly that wide: the x scale shrinks, the height and
// the gaps do not; the item's own scale still multiplies.
TEST_F(TextBoxTest, AnOverwideRowIsFittedByItsXScaleOnly) {
  TextBoxLine* a = title::text_box_add_printf(&box_, kWhite, "ABC");
  a->gap_after = 10;
  TextBoxLine* b = title::text_box_add_printf(&box_, kWhite, "DE");
  b->scale = 2;
  const float m = title::text_box_measure(&box_, kSx);
  const float max_width = m / 2;
  const float fitted = max_width * (kSx / m);
  title::text_box_draw_row(&box_, 0, 0, kSx, kSy, title::kTextRowStart, max_width);
  auto row = Take();
  auto expected = Direct(0, 0, fitted, kSy, "ABC");
  Append(expected, Direct(Width("ABC") * fitted + 10, 0, 2 * fitted, kSy, "DE"));
  ExpectSameStrokes(row, expected);

  // Without gaps the row then ends exactly at max_width: its last text drawn right-aligned
  // there at the fitted scale lands on the same strokes.
  title::text_box_init(&box_);
  title::text_box_add_printf(&box_, kWhite, "ABC");
  title::text_box_add_printf(&box_, kWhite, "DE")->scale = 2;
  const float m2 = title::text_box_measure(&box_, kSx);
  const float fitted2 = (m2 / 3) * (kSx / m2);
  title::text_box_draw_row(&box_, 0, 0, kSx, kSy, title::kTextRowStart, m2 / 3);
  row = Take();
  expected = Direct(0, 0, fitted2, kSy, "ABC");
  title::text_printf_right(m2 / 3, 0, 2 * fitted2, kSy, kWhite, "DE");
  Append(expected, Take());
  ExpectSameStrokes(row, expected);
}

// Item texts are drawn as they are, never taken as formats.
TEST_F(TextBoxTest, APercentSignInAnItemIsDrawn) {
  title::text_box_add_printf(&box_, kWhite, "%s", "100%");
  title::text_box_add_text(&box_, kWhite, kWhite, "5%d");
  title::text_box_draw_row(&box_, 0, 0, kSx, kSy, title::kTextRowStart, -1);
  const auto row = Take();
  auto expected = Direct(0, 0, kSx, kSy, "100%");
  Append(expected, Direct(Width("100%") * kSx, 0, kSx, kSy, "5%d"));
  ExpectSameStrokes(row, expected);
}

TEST_F(TextBoxTest, DrawingLeavesTheBoxUnchanged) {
  title::text_box_add_text(&box_, kRed, kBlue, "A~B");
  TextBox copy;
  std::memcpy(&copy, &box_, sizeof box_);
  title::text_box_draw_row(&box_, 0, 0, kSx, kSy, title::kTextRowCentred, 50);
  EXPECT_EQ(std::memcmp(&copy, &box_, sizeof box_), 0);
}

}  // namespace
}  // namespace prismora::test::render

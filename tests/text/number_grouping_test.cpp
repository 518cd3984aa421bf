// Digit grouping by language, signs, the 64-bit range and the ring of result slots.
#include <cstdint>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "render/text/stroke_text.h"

namespace prismora::test::text {
namespace {

TEST(NumberGrouping, GroupsDigitsByLanguage) {
  struct Case {
    const char* name;
    int64_t n;
    uint32_t language;
    const char* expected;
  };
  const Case cases[] = {
      {"millions, English", 1234567, 1, "1,234,567"},
      {"three digits", 123, 1, "123"},
      {"zero", 0, 1, "0"},
      {"German", 1234, 3, "1.234"},
      {"Spanish", 1234, 5, "1.234"},
      {"Italian", 1234, 6, "1.234"},
      {"Japanese", 1234, 2, "1,234"},
      {"unknown language", 1234, 9, "1,234"},
      {"French narrow blank", 1234567, 4, "1\x01" "234\x01" "567"},
      {"negative", -1234, 1, "-1,234"},
      {"negative, three digits", -123, 1, "-123"},
      {"negative, six digits", -123456, 1, "-123,456"},
      {"past 32 bits", 12345678901, 1, "12,345,678,901"},
      {"largest", std::numeric_limits<int64_t>::max(), 1, "9,223,372,036,854,775,807"},
      {"smallest", std::numeric_limits<int64_t>::min(), 1, "-9,223,372,036,854,775,808"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(std::string(title::number_to_text_grouped_in(c.n, c.language)), c.expected)
        << c.name;
  }
}

TEST(NumberGrouping, TheNinthCallReusesTheFirstSlot) {
  const char* first = title::number_to_text_grouped(1);
  for (int i = 2; i <= 8; ++i) {
    EXPECT_NE(title::number_to_text_grouped(i), first) << i;
  }
  EXPECT_STREQ(first, "1") << "seven further calls keep the first text";
  // Texts end at their slot's end, so a one-digit text starts where the first one did.
  EXPECT_EQ(title::number_to_text_grouped(7), first);
  EXPECT_STREQ(first, "7");
}

}  // namespace
}  // namespace prismora::test::text

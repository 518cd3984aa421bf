// The one grammar of setting texts: bools, integers that must fit their type, finite floats.
#include "runtime/base/text_values.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

namespace {

using zev::text::ParseBool;
using zev::text::ParseNumber;
using zev::text::TrimBlanks;

// A text outside the six gives no value at all, not false, so a caller can tell "0" from a text it
// should refuse. The match is on the whole text and on case: "True" and "truee" both give none.
TEST(ParseBool, SixExactTexts) {
  struct Case {
    const char* text;
    std::optional<bool> value;
  };
  const Case cases[] = {
      {"1", true},   {"yes", true},  {"true", true},          {"0", false},
      {"no", false}, {"false", false}, {"True", std::nullopt}, {"YES", std::nullopt},
      {" yes", std::nullopt},  // blanks are the caller's to trim
      {"2", std::nullopt},     {"", std::nullopt},           {"truee", std::nullopt},
  };
  for (const auto& c : cases) {
    // The quotes in the failure message make an empty text or a leading blank visible.
    EXPECT_EQ(ParseBool(c.text), c.value) << '"' << c.text << '"';
  }
}

// Brings int32 and uint32 results to one type so that both columns of the table compare alike. An
// int64 holds each value of either, so 4294967295 stays positive; a refusal passes through as
// none.
template <typename T>
std::optional<int64_t> Widened(std::optional<T> value) {
  if (!value) return std::nullopt;
  return static_cast<int64_t>(*value);
}

// Each text is read as both types, so a row shows where they part: 2147483648 is one past the
// int32 maximum but fits uint32. A minus sign is refused for unsigned even where the value would
// fit, as "-0" shows.
TEST(ParseNumber, IntegersMustFillTheTextAndFitTheType) {
  struct Case {
    const char* what;
    const char* text;
    std::optional<int64_t> as_int32;  // none: refused
    std::optional<int64_t> as_uint32;
  };
  const Case cases[] = {
      {"plain", "42", 42, 42},
      {"plus sign", "+42", 42, 42},
      {"minus", "-7", -7, std::nullopt},
      {"minus zero", "-0", 0, std::nullopt},
      {"int32 limits", "-2147483648", std::numeric_limits<int32_t>::min(), std::nullopt},
      {"past int32", "2147483648", std::nullopt, 2147483648},
      {"uint32 limit", "4294967295", std::nullopt, 4294967295},
      {"past uint32", "4294967296", std::nullopt, std::nullopt},
      {"two signs", "+-5", std::nullopt, std::nullopt},
      {"sign alone", "+", std::nullopt, std::nullopt},
      {"empty", "", std::nullopt, std::nullopt},
      {"trailing text", "12abc", std::nullopt, std::nullopt},
      {"leading blank", " 12", std::nullopt, std::nullopt},
      {"trailing blank", "12 ", std::nullopt, std::nullopt},
      {"fraction", "1.5", std::nullopt, std::nullopt},
      {"hexadecimal", "0x10", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.what) + ": \"" + c.text + "\"");
    EXPECT_EQ(Widened(ParseNumber<int32_t>(c.text)), c.as_int32);
    EXPECT_EQ(Widened(ParseNumber<uint32_t>(c.text)), c.as_uint32);
  }
  // The 64-bit limits are compared directly, outside the table, because the uint64 maximum does
  // not fit the int64 that its columns hold.
  EXPECT_EQ(ParseNumber<int64_t>("-9223372036854775808"), std::numeric_limits<int64_t>::min());
  EXPECT_EQ(ParseNumber<int64_t>("9223372036854775808"), std::nullopt);
  EXPECT_EQ(ParseNumber<uint64_t>("18446744073709551615"), std::numeric_limits<uint64_t>::max());
  EXPECT_EQ(ParseNumber<uint64_t>("-1"), std::nullopt);
}

// Overflow is a refusal, never an infinity. The limit is that of the type asked for: 1e39 is past
// the float maximum of about 3.4e38 yet an ordinary double, while 1e309 is past both.
TEST(ParseNumber, FloatsMustBeFiniteAndFillTheText) {
  struct Case {
    const char* what;
    const char* text;
    std::optional<double> as_double;  // none: refused
    std::optional<float> as_float;
  };
  const Case cases[] = {
      {"fraction", "0.5", 0.5, 0.5f},
      {"plus sign", "+2.5", 2.5, 2.5f},
      {"minus", "-1.25", -1.25, -1.25f},
      {"integer", "3", 3.0, 3.0f},
      {"exponent", "1e3", 1000.0, 1000.0f},
      {"no leading digit", ".5", 0.5, 0.5f},
      {"decimal comma", "0,5", std::nullopt, std::nullopt},
      {"too large for float", "1e39", 1e39, std::nullopt},
      {"too large for double", "1e309", std::nullopt, std::nullopt},
      {"infinity", "inf", std::nullopt, std::nullopt},
      {"not a number", "nan", std::nullopt, std::nullopt},
      {"hexadecimal", "0x1p3", std::nullopt, std::nullopt},
      {"two signs", "+-1", std::nullopt, std::nullopt},
      {"leading blank", " 1", std::nullopt, std::nullopt},
      {"empty", "", std::nullopt, std::nullopt},
      {"word", "fast", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.what) + ": \"" + c.text + "\"");
    // The comparison is exact, without a tolerance: a parsed text must give the very value the
    // compiler gives the same literal.
    EXPECT_EQ(ParseNumber<double>(c.text), c.as_double);
    EXPECT_EQ(ParseNumber<float>(c.text), c.as_float);
  }
  // The shortest text of a double reads back to the same double: saved flags lose no digits.
  EXPECT_EQ(ParseNumber<double>("0.1234567891"), 0.1234567891);
}

// The blank between 2 and 5 stays, and a text of blanks alone becomes empty.
TEST(TrimBlanks, SpacesAndTabsAtEitherEndOnly) {
  EXPECT_EQ(TrimBlanks(" \t 2 5\t "), "2 5");
  EXPECT_EQ(TrimBlanks(" \t "), "");
  EXPECT_EQ(TrimBlanks("x"), "x");
}

}  // namespace

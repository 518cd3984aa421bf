/*
 * Checks comparison and folding of UTF-8 text under full Unicode case folding, where one letter
 * may fold to several. Each pair is compared in both orders, and a second test looks at the folded
 * text itself. Bytes that are not valid UTF-8 equal only themselves: they are neither read as a
 * letter nor a reason to fail.
 */
#include <gtest/gtest.h>

#include "runtime/base/string_util.h"

namespace {

TEST(Utf8EqualCase, FullUnicodeCaseFolding) {
  struct Case {
    const char* what;
    std::string_view a;
    std::string_view b;
    bool equal;
  };
  // Equal texts may differ in byte length, so lengths cannot settle the answer early: the Kelvin
  // sign takes three bytes and k one. The overlong C1 81 would give 41, the letter A, if decoded
  // without a check.
  const Case cases[] = {
      {"ASCII", "DEFAULT.XEX", "default.xex", true},
      {"ASCII differs", "default.xex", "default.xez", false},
      {"empty", "", "", true},
      {"length differs", "abc", "abcd", false},
      {"sharp s folds to ss", "STRASSE", "straße", true},
      {"capital sharp s", "STRAẞE", "strasse", true},
      {"sharp s is not one s", "STRASE", "straße", false},
      {"Greek final sigma", "ΟΔΟΣ", "οδος", true},
      {"Greek final and middle sigma", "ΣΙΣΥΦΟΣ", "σισυφος", true},
      {"accented Latin", "ÉCOLE", "école", true},
      {"Cyrillic", "МОСКВА", "москва", true},
      {"Kelvin sign", "\u212A", "k", true},
      {"invalid byte equals itself", "a\xFF", "A\xFF", true},
      {"invalid bytes differ", "a\xFF", "a\xFE", false},
      {"truncated sequence", "\xC3", "\xC3", true},
      {"truncated sequence is not a letter", "\xC3", "Ã", false},
      {"overlong form is not the letter", "\xC1\x81", "a", false},
      {"overlong form is not the capital", "\xC1\x81", "A", false},
      {"surrogate bytes are not a character", "\xED\xA0\x80", "\xED\xA0\x81", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(zev::string::utf8_equal_case(c.a, c.b), c.equal) << c.what;
    EXPECT_EQ(zev::string::utf8_equal_case(c.b, c.a), c.equal) << c.what << " (swapped)";
  }
}

TEST(Utf8FoldCase, InvalidBytesAreCopiedAsTheyAre) {
  // The literal is split after FF because a hex escape takes in each hex digit that follows, and C
  // is one.
  EXPECT_EQ(zev::string::utf8_fold_case("Ab\xFF" "C"), "ab\xFF" "c");
  EXPECT_EQ(zev::string::utf8_fold_case("Straße"), "strasse");
}

}  // namespace

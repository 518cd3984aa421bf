// The shipped font: it compiles, the table built into the title is exactly its source, every
// named code and every character of the game's texts has a glyph to draw.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "render/text/font_glyphs.h"
#include "render/text/glyph_codes.h"
#include "tools/fontc/font_source.h"

namespace {

namespace fs = std::filesystem;
using prismora::fontc::Font;
using prismora::fontc::GlyphSource;

const fs::path kContent = fs::path(PRISMORA_SOURCE_DIR) / "content";

// Compiles content/font the way the build does: codes.txt and the glyph files in name order.
const Font& ShippedFont() {
  static const Font font = [] {
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(kContent / "font")) {
      if (entry.path().extension() == ".glyphs") files.push_back(entry.path().string());
    }
    std::sort(files.begin(), files.end());
    prismora::fontc::FontInput input;
    Font compiled;
    auto error = prismora::fontc::ReadFontInput((kContent / "font" / "codes.txt").string(), files, input);
    if (!error) error = prismora::fontc::CompileFont(input, compiled);
    EXPECT_FALSE(error.has_value()) << error->ToString();
    return compiled;
  }();
  return font;
}

bool IsBlank(const Font& font, int code) {
  if (code == ' ') return true;
  for (const auto& entry : font.codes.entries) {
    if (entry.code == code && entry.blank) return true;
  }
  return false;
}

// The glyph the title draws for a code: lower-case letters and accented lower-case letters use
// their capital's glyph; anything unclaimed is the replacement mark (null here).
const GlyphSource* DrawnGlyph(const Font& font, int code) {
  if (code >= 'a' && code <= 'z') code -= 32;
  if ((code >= 0xE0 && code <= 0xEF) || (code >= 0xF1 && code <= 0xF6) || code == 0xF8 ||
      (code >= 0xF9 && code <= 0xFC)) {
    code -= 32;
  }
  if (code == 0x9C) code = 0x8C;
  return font.FindCode(code);
}

TEST(ShippedFont, CompilesWithinTheTable) {
  const Font& font = ShippedFont();
  ASSERT_FALSE(font.glyphs.empty());
  EXPECT_LE(font.glyphs.size(), static_cast<size_t>(title::kGlyphTableSize));
  EXPECT_TRUE(font.glyphs[0].replacement);
  EXPECT_FALSE(font.glyphs[0].strokes.empty());
}

TEST(ShippedFont, EveryNamedCodeHasAGlyph) {
  const Font& font = ShippedFont();
  for (const auto& entry : font.codes.entries) {
    SCOPED_TRACE(entry.name);
    const GlyphSource* glyph = font.FindCode(entry.code);
    ASSERT_NE(glyph, nullptr);
    if (entry.blank) {
      EXPECT_TRUE(glyph->strokes.empty());
      EXPECT_GT(glyph->advance, 0.0f);
    } else {
      EXPECT_GE(glyph->strokes.size(), 1u);
    }
  }
  // The two button glyphs that draw in two parts keep a ring to glow and a letter after it.
  EXPECT_GT(font.FindCode(title::kGlyphButtonA)->strokes.size(), 4u);
  EXPECT_GT(font.FindCode(title::kGlyphButtonB)->strokes.size(), 5u);
  EXPECT_EQ(title::kGlyphLife, title::kGlyphMark1);
}

TEST(ShippedFont, BuiltTableEqualsTheSource) {
  const Font& font = ShippedFont();
  ASSERT_EQ(static_cast<size_t>(title::kFontGlyphCount), font.glyphs.size());
  for (int i = 0; i < title::kFontGlyphCount; ++i) {
    const title::Glyph& built = title::kFontGlyphs[i];
    const GlyphSource& source = font.glyphs[i];
    SCOPED_TRACE(source.label);
    EXPECT_EQ(built.code, static_cast<uint32_t>(source.code));
    EXPECT_EQ(built.advance, source.advance);
    ASSERT_EQ(built.stroke_count, static_cast<int32_t>(source.strokes.size()));
    for (int k = 0; k < title::kGlyphStrokeSlots; ++k) {
      const title::GlyphStroke& s = built.strokes[k];
      if (k < built.stroke_count) {
        EXPECT_GE(s.x0, title::kTextStrokeEnd);
        EXPECT_EQ(s.x0, source.strokes[k].x0);
        EXPECT_EQ(s.y0, source.strokes[k].y0);
        EXPECT_EQ(s.x1, source.strokes[k].x1);
        EXPECT_EQ(s.y1, source.strokes[k].y1);
      } else {
        EXPECT_LT(s.x0, title::kTextStrokeEnd);  // the end marker
      }
    }
  }
}

TEST(ShippedFont, AccentsSitAboveTheirCapitalsAndCedillaBelow) {
  const Font& font = ShippedFont();
  struct Case {
    int accented;
    int base;
    bool above;
  };
  std::vector<Case> cases;
  for (int code : {0xC0, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5}) cases.push_back({code, 'A', true});
  for (int code : {0xC8, 0xC9, 0xCA, 0xCB}) cases.push_back({code, 'E', true});
  for (int code : {0xCC, 0xCD, 0xCE, 0xCF}) cases.push_back({code, 'I', true});
  for (int code : {0xD2, 0xD3, 0xD4, 0xD5, 0xD6}) cases.push_back({code, 'O', true});
  for (int code : {0xD9, 0xDA, 0xDB, 0xDC}) cases.push_back({code, 'U', true});
  cases.push_back({0xD1, 'N', true});
  cases.push_back({0xC7, 'C', false});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.accented);
    const GlyphSource* accented = font.FindCode(c.accented);
    const GlyphSource* base = font.FindCode(c.base);
    ASSERT_NE(accented, nullptr);
    ASSERT_NE(base, nullptr);
    ASSERT_GT(accented->strokes.size(), base->strokes.size());
    // The capital itself, unchanged, then the mark clear of the capital's box.
    for (size_t k = 0; k < base->strokes.size(); ++k) {
      EXPECT_EQ(accented->strokes[k].x0, base->strokes[k].x0);
      EXPECT_EQ(accented->strokes[k].y1, base->strokes[k].y1);
    }
    for (size_t k = base->strokes.size(); k < accented->strokes.size(); ++k) {
      const auto& s = accented->strokes[k];
      if (c.above) {
        EXPECT_LT(std::max(s.y0, s.y1), 0.0f);
      } else {
        EXPECT_GE(std::min(s.y0, s.y1), 1.0f);
      }
    }
  }
}

// Every text of the game's content: the font's own sample and the language strings. Lines that
// start with '#' are comments.
std::vector<fs::path> ContentTexts() {
  std::vector<fs::path> texts = {kContent / "font" / "sample.txt"};
  if (fs::exists(kContent / "strings")) {
    for (const auto& entry : fs::recursive_directory_iterator(kContent / "strings")) {
      // The language files are TOML, which the string compiler checks against the font itself.
      if (entry.is_regular_file() && entry.path().extension() == ".txt" &&
          entry.path().filename() != "CMakeLists.txt") {
        texts.push_back(entry.path());
      }
    }
  }
  return texts;
}

TEST(ShippedFont, EveryCharacterOfTheTextsHasAGlyph) {
  const Font& font = ShippedFont();
  for (const fs::path& path : ContentTexts()) {
    prismora::fontc::FontInput input;
    std::vector<std::string> lines;
    auto error = prismora::fontc::ReadFontInput(path.string(), {}, input);
    if (!error) error = prismora::fontc::TextFileToCodes(input.codes, font.codes, lines);
    ASSERT_FALSE(error.has_value()) << error->ToString();
    for (const std::string& line : lines) {
      for (char c : line) {
        const int code = static_cast<unsigned char>(c);
        const GlyphSource* glyph = DrawnGlyph(font, code);
        ASSERT_NE(glyph, nullptr) << path << ": code " << code << " has no glyph in: " << line;
        EXPECT_TRUE(!glyph->strokes.empty() || IsBlank(font, code))
            << path << ": code " << code << " draws nothing in: " << line;
      }
    }
  }
}

}  // namespace

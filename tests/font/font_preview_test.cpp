// The preview sheet is a real PNG, and a place it cannot write to is reported, not crashed on.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "tests/support/e2e.h"
#include "tools/fontc/font_preview.h"

namespace {

// Compiles a three-glyph font from in-memory text and renders it to a preview sheet in a temporary
// directory. One test reads the file back and checks its signature, the other checks the error
// text when the path cannot be opened.
prismora::fontc::Font SmallFont() {
  prismora::fontc::FontInput input;
  input.codes = {"codes.txt", "BOMB 2\n"};
  input.glyph_files.push_back({"a.glyphs",
                               "glyph replacement advance 0.5\n  loop 0 0 1 0 1 1\nend\n"
                               "glyph BOMB advance 0.5\n  line 0 0 1 1\nend\n"
                               "glyph 'A' advance 0.5\n  line 0 1 0.5 0 1 1\nend\n"});
  prismora::fontc::Font font;
  EXPECT_FALSE(prismora::fontc::CompileFont(input, font).has_value());
  return font;
}

TEST(FontPreview, WritesAPngSheet) {
  prismora::test::TempDir dir;
  const std::string path = (dir / "sheet.png").string();
  std::string error;
  // The text mixes a defined letter, a lower-case one, code 2 (mapped to BOMB) and '?', which this
  // font does not define.
  ASSERT_TRUE(prismora::fontc::WritePreviewSheet(SmallFont(), {"Aa\x02?"}, path, error)) << error;
  const std::string bytes = prismora::test::ReadFile(path);
  ASSERT_GT(bytes.size(), 8u);
  EXPECT_EQ(bytes.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
}

TEST(FontPreview, UnwritablePlaceIsReported) {
  prismora::test::TempDir dir;
  // The "missing" directory is never created, so opening the file fails.
  const std::string path = (dir / "missing" / "sheet.png").string();
  std::string error;
  EXPECT_FALSE(prismora::fontc::WritePreviewSheet(SmallFont(), {}, path, error));
  EXPECT_NE(error.find("sheet.png"), std::string::npos);
}

}  // namespace

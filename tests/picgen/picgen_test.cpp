// The picture generator: texels hold the square root of the wanted intensity, glowing paths light
// their own pixels and fade with distance, and a faulty description names its line.
#include <gtest/gtest.h>

#include <cmath>

#include "tools/picgen/picgen.h"

namespace prismora::test::picgen {
namespace {

using prismora::picgen::ParsePictures;
using prismora::picgen::PictureSpec;
using prismora::picgen::RenderPicture;

// The EXPECT only records a parse failure and lets the function return, since an ASSERT can't be
// used in a function that returns a value. If nothing was parsed the caller gets a default
// PictureSpec, so its later checks may fail as well.
PictureSpec ParseOne(const std::string& text) {
  std::vector<PictureSpec> pictures;
  const auto error = ParsePictures(text, "test.toml", pictures);
  EXPECT_FALSE(error.has_value()) << (error ? error->ToString() : "");
  return pictures.empty() ? PictureSpec{} : pictures[0];
}

// Rows are stored without padding, four bytes a pixel in the order red, green, blue, alpha. In an
// image 4 wide, x = 1, y = 2, c = 2 reads byte (2 * 4 + 1) * 4 + 2 = 38. Nothing checks the range,
// so callers must stay inside the image.
uint8_t Channel(const zev::ui::RawImage& image, uint32_t x, uint32_t y, int c) {
  return image.pixels[(static_cast<size_t>(y) * image.width + x) * 4 + c];
}

// Top and bottom are the same colour, so every row must give the same values whatever the blend
// between them.
TEST(PictureGenerator, TexelsHoldTheSquareRootOfTheIntensity) {
  const auto image = RenderPicture(ParseOne(R"(
[[picture]]
file = "flat.png"
size = [4, 3]
top = [0.25, 0.0, 1.0]
bottom = [0.25, 0.0, 1.0]
)"));
  // The size must hold before the loop indexes the pixels, hence ASSERT.
  ASSERT_EQ(image.width, 4u);
  ASSERT_EQ(image.height, 3u);
  for (uint32_t y = 0; y < 3; ++y) {
    // 0.5 * 255 = 127.5, which is stored rounded up.
    EXPECT_EQ(Channel(image, 1, y, 0), 128);  // sqrt(0.25) = 0.5
    EXPECT_EQ(Channel(image, 1, y, 1), 0);
    EXPECT_EQ(Channel(image, 1, y, 2), 255);
    EXPECT_EQ(Channel(image, 1, y, 3), 255);  // opaque
  }
}

TEST(PictureGenerator, APathLightsItsLineAndItsHaloFadesWithDistance) {
  const auto image = RenderPicture(ParseOne(R"(
[[picture]]
file = "line.png"
size = [40, 60]
top = [0, 0, 0]
bottom = [0, 0, 0]
[[picture.path]]
points = [[5, 20], [35, 20]]
colour = [0, 1, 0]
width = 1
glow = 6
)"));
  // On the line the white-hot core lights every channel; away from it only the colour glows,
  // fainter with distance, and far away nothing is lit.
  EXPECT_GT(Channel(image, 20, 20, 0), 150);
  EXPECT_EQ(Channel(image, 20, 20, 1), 255);
  // Row 24 has its centre 4.5 pixels from the line and row 30 has it 10.5 away. The second is
  // beyond glow = 6 yet must still be lit, so glow is not a cut-off distance.
  const uint8_t near = Channel(image, 20, 24, 1);
  const uint8_t far = Channel(image, 20, 30, 1);
  EXPECT_EQ(Channel(image, 20, 24, 0), 0);
  EXPECT_GT(near, far);
  EXPECT_GT(far, 0);
  EXPECT_EQ(Channel(image, 20, 15, 1), near);  // pixel centres 4.5 above and below the line
  EXPECT_EQ(Channel(image, 20, 59, 1), 0);
}

TEST(PictureGenerator, FaultsNameTheirLine) {
  const std::string head = "[[picture]]\nfile = \"a.png\"\nsize = [8, 8]\n";
  const std::string background = "top = [0, 0, 0]\nbottom = [0, 0, 0]\n";
  struct Case {
    const char* what;
    std::string text;
    int64_t line;
    const char* message;
  } cases[] = {
      {"unknown key", head + background + "shine = 1\n", 6, "unknown key 'shine'"},
      {"colour out of range", head + "top = [0, 5, 0]\nbottom = [0, 0, 0]\n", 4, "top"},
      {"size not whole", "[[picture]]\nfile = \"a.png\"\nsize = [8.5, 8]\n" + background, 3,
       "whole pixels"},
      {"file name with a folder", "[[picture]]\nfile = \"../a.png\"\nsize = [8, 8]\n" + background,
       2, "plain lower-case name"},
      {"picture named twice", head + background + head + background, 6, "appears twice"},
      {"ring with two sides",
       head + background + "[[picture.ring]]\ncentre = [4, 4]\nradius = 2\nsides = 2\n"
                           "colour = [1, 1, 1]\nwidth = 1\n",
       9, "'sides'"},
      {"path with one point",
       head + background + "[[picture.path]]\npoints = [[1, 1]]\ncolour = [1, 1, 1]\nwidth = 1\n",
       7, "'points'"},
      {"syntax error", head + "top = [0, 0\n", 4, ""},
  };
  for (const Case& c : cases) {
    std::vector<PictureSpec> pictures;
    const auto error = ParsePictures(c.text, "test.toml", pictures);
    // The checks below dereference the error, so a case that parses cleanly ends the whole test
    // here.
    ASSERT_TRUE(error.has_value()) << c.what;
    EXPECT_EQ(error->file, "test.toml") << c.what;
    EXPECT_EQ(error->line, c.line) << c.what << ": " << error->ToString();
    // Only a part of the message is compared, so its other wording can change freely.
    EXPECT_NE(error->message.find(c.message), std::string::npos)
        << c.what << ": " << error->ToString();
  }
}

}  // namespace
}  // namespace prismora::test::picgen

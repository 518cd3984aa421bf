/*
 * Renders a font to an RGB PNG sheet for judging by eye: a grid with one cell per glyph, and below
 * it sample lines set as words. WritePreviewSheet first runs the samples through DrawText without
 * a canvas to learn their width, then sizes the Canvas and draws each cell's guides, glyph and hex
 * label, and last the samples. Text and glyphs all end up as Canvas strokes, which build up light
 * in a shared float buffer. Only the final WritePng turns that buffer into 8-bit values and
 * touches the disk.
 */
#include "tools/fontc/font_preview.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

namespace prismora::fontc {

namespace {

// Look of the sheet. The small-capital factors and the letter spacing stand in for the
// renderer's, close enough to judge the letters in words.
constexpr int kColumns = 12;
constexpr int kCell = 112;           // pixels per cell, square
constexpr float kCellScale = 60.0f;  // pixels per line height in the cells
constexpr float kCellOriginX = 22.0f;
constexpr float kCellOriginY = 30.0f;
constexpr float kSampleScale = 36.0f;
constexpr float kSampleLineStep = 1.9f;  // line heights between sample lines
constexpr float kSmallCapScale = 0.75f;
constexpr float kSmallCapRaise = 0.25f;
constexpr float kLetterSpacing = 0.125f;

struct Colour {
  float r, g, b;
};

// Pixels are three floats each, row by row from the top, starting black. Values may climb above 1
// while strokes overlap; they are clamped only when written out.
class Canvas {
 public:
  Canvas(int width, int height) : width_(width), height_(height), pixels_(width * height * 3, 0.0f) {}

  int width() const { return width_; }
  int height() const { return height_; }

  // A glowing stroke: an anti-aliased core of the given radius over a soft halo.
  void Stroke(float x0, float y0, float x1, float y1, float radius, Colour core, Colour glow) {
    // At four radii the halo has fallen to 0.22 * exp(-4), about 0.004 or one 8-bit step, so
    // cutting the box there leaves no visible edge.
    const float reach = radius * 4.0f;
    const int left = std::max(0, static_cast<int>(std::floor(std::min(x0, x1) - reach)));
    const int right = std::min(width_ - 1, static_cast<int>(std::ceil(std::max(x0, x1) + reach)));
    const int top = std::max(0, static_cast<int>(std::floor(std::min(y0, y1) - reach)));
    const int bottom = std::min(height_ - 1, static_cast<int>(std::ceil(std::max(y0, y1) + reach)));
    const float dx = x1 - x0, dy = y1 - y0;
    const float length_sq = dx * dx + dy * dy;
    for (int y = top; y <= bottom; ++y) {
      for (int x = left; x <= right; ++x) {
        const float px = x + 0.5f - x0, py = y + 0.5f - y0;
        // t is the nearest point on the segment, from 0 at its start to 1 at its end; clamping
        // gives round caps. A zero-length stroke keeps t at 0, which avoids dividing by zero and
        // draws a dot.
        const float t = length_sq > 0.0f ? std::clamp((px * dx + py * dy) / length_sq, 0.0f, 1.0f) : 0.0f;
        const float ex = px - t * dx, ey = py - t * dy;
        const float d = std::sqrt(ex * ex + ey * ey);
        // The edge fades over one pixel centred on the radius: with radius 2, distance 1.5 gives
        // 1, 2 gives 0.5 and 2.5 gives 0.
        const float core_level = std::clamp(radius - d + 0.5f, 0.0f, 1.0f);
        const float halo = 0.22f * std::exp(-(d * d) / (radius * radius * 4.0f));
        float* p = &pixels_[(y * width_ + x) * 3];
        // The core takes the maximum so that strokes meeting at a joint do not add their cores
        // together, while halos do add up.
        p[0] = std::max(p[0], core_level * core.r) + halo * glow.r;
        p[1] = std::max(p[1], core_level * core.g) + halo * glow.g;
        p[2] = std::max(p[2], core_level * core.b) + halo * glow.b;
      }
    }
  }

  // A one-pixel guide line, drawn under the glyphs.
  void Guide(int x0, int y0, int x1, int y1, Colour colour) {
    // Both ends are inclusive and clipped to the canvas. Pixels are overwritten, not blended, so a
    // cell's guides must be drawn before its glyph or they would cut through it.
    for (int y = std::max(0, y0); y <= std::min(height_ - 1, y1); ++y) {
      for (int x = std::max(0, x0); x <= std::min(width_ - 1, x1); ++x) {
        float* p = &pixels_[(y * width_ + x) * 3];
        p[0] = colour.r;
        p[1] = colour.g;
        p[2] = colour.b;
      }
    }
  }

  bool WritePng(const std::string& path, std::string& error) const {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
      error = path + ": cannot open for writing";
      return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    // No error handlers were passed, so libpng reports a later failure by jumping back to this
    // setjmp, and this branch then runs a second time. The null tests come first because
    // png_jmpbuf needs a valid png.
    if (png == nullptr || info == nullptr || setjmp(png_jmpbuf(png))) {
      png_destroy_write_struct(&png, &info);
      std::fclose(file);
      error = path + ": PNG encoding failed";
      return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, width_, height_, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<png_byte> row(width_ * 3);
    for (int y = 0; y < height_; ++y) {
      for (int i = 0; i < width_ * 3; ++i) {
        row[i] = static_cast<png_byte>(std::lround(std::clamp(pixels_[y * width_ * 3 + i], 0.0f, 1.0f) * 255.0f));
      }
      png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Buffered data may reach the disk only on closing, so a full disk can first show up here.
    if (std::fclose(file) != 0) {
      error = path + ": write failed";
      return false;
    }
    return true;
  }

 private:
  int width_, height_;
  std::vector<float> pixels_;
};

constexpr Colour kCore{0.85f, 1.0f, 1.0f};
constexpr Colour kGlow{0.2f, 0.75f, 1.0f};
constexpr Colour kLabelCore{0.95f, 0.75f, 0.35f};
constexpr Colour kLabelGlow{0.5f, 0.3f, 0.1f};
constexpr Colour kGuide{0.12f, 0.12f, 0.18f};
constexpr Colour kAdvanceGuide{0.22f, 0.1f, 0.1f};

// The capital an accented lower-case letter borrows, or the code itself.
int SmallCapitalSource(int code, bool& small) {
  small = true;
  if (code >= 'a' && code <= 'z') return code - 32;
  // These codes sit 32 above their capitals, such as 0xE9 to 0xC9. The gaps at 0xF0, 0xF7 and 0xFD
  // to 0xFF fall through and are drawn unchanged at full size.
  if ((code >= 0xE0 && code <= 0xEF) || (code >= 0xF1 && code <= 0xF6) || code == 0xF8 ||
      (code >= 0xF9 && code <= 0xFC)) {
    return code - 32;
  }
  // This pair lies 16 apart, not 32, so it needs its own case.
  if (code == 0x9C) return 0x8C;
  small = false;
  return code;
}

// A code the font lacks is shown as the font's first glyph, so the font must hold at least one.
const GlyphSource& GlyphFor(const Font& font, int code) {
  const GlyphSource* glyph = font.FindCode(code);
  return glyph != nullptr ? *glyph : font.glyphs.front();
}

void DrawGlyph(Canvas& canvas, const GlyphSource& glyph, float x, float y, float scale,
               Colour core, Colour glow) {
  // The floor of one pixel keeps small text legible: labels at scale 10 would otherwise get 0.45.
  const float radius = std::max(1.0f, scale * 0.045f);
  for (const Stroke& s : glyph.strokes) {
    // Stroke x runs in fractions of the glyph's advance, y in fractions of the line height.
    canvas.Stroke(x + s.x0 * glyph.advance * scale, y + s.y0 * scale,
                  x + s.x1 * glyph.advance * scale, y + s.y1 * scale, radius, core, glow);
  }
}

// Draws codes from (x, y) (y at the capital line) and returns the pen's end; with no canvas it
// only measures.
float DrawText(Canvas* canvas, const Font& font, const std::string& codes, float x, float y,
               float scale, Colour core, Colour glow) {
  for (size_t i = 0; i < codes.size(); ++i) {
    bool small = false;
    // Without the unsigned cast, codes from 0x80 up could turn negative where char is signed.
    const int code = SmallCapitalSource(static_cast<unsigned char>(codes[i]), small);
    const GlyphSource& glyph = GlyphFor(font, code);
    const float glyph_scale = small ? scale * kSmallCapScale : scale;
    // The lowering makes small capitals share the baseline of full ones: at scale 36 they start 9
    // down and are 27 high, ending at 36.
    const float glyph_y = small ? y + scale * kSmallCapRaise : y;
    if (canvas != nullptr) DrawGlyph(*canvas, glyph, x, glyph_y, glyph_scale, core, glow);
    x += glyph.advance * glyph_scale;
    // Spacing follows the full scale even after a small capital, and is left out after the last
    // code.
    if (i + 1 < codes.size()) x += kLetterSpacing * scale;
  }
  return x;
}

}  // namespace

bool WritePreviewSheet(const Font& font, const std::vector<std::string>& sample_lines,
                       const std::string& path, std::string& error) {
  const int count = static_cast<int>(font.glyphs.size());
  // Rounds up, so 25 glyphs take 3 rows.
  const int rows = (count + kColumns - 1) / kColumns;
  const int grid_height = rows * kCell;
  const int sample_height =
      static_cast<int>((sample_lines.size() * kSampleLineStep + 1.0f) * kSampleScale);
  float sample_width = 0.0f;
  for (const std::string& line : sample_lines) {
    // Measuring starts at the same left margin used for drawing, so the result already includes
    // it.
    sample_width = std::max(sample_width, DrawText(nullptr, font, line, kSampleScale * 0.5f, 0.0f,
                                                   kSampleScale, kCore, kGlow));
  }
  const int width = std::max(kColumns * kCell, static_cast<int>(sample_width + kSampleScale));
  Canvas canvas(width, grid_height + sample_height);

  for (int i = 0; i < count; ++i) {
    const GlyphSource& glyph = font.glyphs[i];
    const int cell_x = (i % kColumns) * kCell;
    const int cell_y = (i / kColumns) * kCell;
    const float x = cell_x + kCellOriginX;
    const float y = cell_y + kCellOriginY;
    const int advance_px = static_cast<int>(std::lround(glyph.advance * kCellScale));
    canvas.Guide(cell_x, cell_y, cell_x + kCell - 1, cell_y, kGuide);
    canvas.Guide(cell_x, cell_y, cell_x, cell_y + kCell - 1, kGuide);
    canvas.Guide(cell_x + 4, static_cast<int>(y), cell_x + kCell - 5, static_cast<int>(y), kGuide);
    canvas.Guide(cell_x + 4, static_cast<int>(y + kCellScale), cell_x + kCell - 5,
                 static_cast<int>(y + kCellScale), kGuide);
    canvas.Guide(static_cast<int>(x), static_cast<int>(y + kCellScale) + 2, static_cast<int>(x) + advance_px,
                 static_cast<int>(y + kCellScale) + 3, kAdvanceGuide);
    DrawGlyph(canvas, glyph, x, y, kCellScale, kCore, kGlow);
    char label[8];
    std::snprintf(label, sizeof label, "%02X", glyph.code);
    // The label starts 98 pixels down the cell, below the glyph's baseline at 90.
    DrawText(&canvas, font, label, cell_x + 4.0f, cell_y + kCell - 14.0f, 10.0f, kLabelCore, kLabelGlow);
  }

  float y = grid_height + kSampleScale * 0.8f;
  for (const std::string& line : sample_lines) {
    DrawText(&canvas, font, line, kSampleScale * 0.5f, y, kSampleScale, kCore, kGlow);
    y += kSampleScale * kSampleLineStep;
  }
  return canvas.WritePng(path, error);
}

}  // namespace prismora::fontc

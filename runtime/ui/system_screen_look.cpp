/*
 * Scales a 640 x 360 page to the display and draws its panels, bars, legends and texts into an
 * ImGui draw list, and supplies the words, numbers and dates those texts show, with a fallback for
 * what the look does not provide. The painter fixes its scale once, from the display size it is
 * constructed with, and page coordinates go through At to be scaled and centred. Text measures,
 * then places and draws; Legend chains Text calls by the widths they return. The painter holds the
 * look by reference and the draw list by pointer, so both must outlive it.
 */
#include "runtime/ui/system_screen_look.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

namespace zev::ui {

namespace {

constexpr float kLayoutWidth = 640.0f;
constexpr float kLayoutHeight = 360.0f;
constexpr float kGridCell = 10.0f;
// Glow: two wide faint passes under the line itself, whose core is whitened.
constexpr float kGlowWidths[] = {4.0f, 2.2f};
// Paired by index with kGlowWidths: 4.0 times the core width at alpha 0.12, then 2.2 times at
// 0.30, so the narrower, brighter pass lands on top.
constexpr float kGlowAlphas[] = {0.12f, 0.30f};
constexpr float kCoreWhitening = 0.45f;

// alpha multiplies the colour's own alpha; the clamp holds a product above 1 at full opacity.
ImU32 Colour(const ImVec4& c, float alpha) {
  return ImGui::ColorConvertFloat4ToU32(ImVec4(c.x, c.y, c.z, std::clamp(c.w * alpha, 0.0f, 1.0f)));
}

// Moves each channel the fraction k of its way to 1 and keeps alpha: red 0.15 at k 0.45 becomes
// 0.15 + 0.85 * 0.45 = 0.5325.
ImVec4 Whitened(const ImVec4& c, float k) {
  return ImVec4(c.x + (1.0f - c.x) * k, c.y + (1.0f - c.y) * k, c.z + (1.0f - c.z) * k, c.w);
}

}  // namespace

std::string SystemScreenLook::Text(std::string_view english) const {
  if (translate) {
    std::string text = translate(english);
    if (!text.empty()) return text;
  }
  return std::string(english);
}

std::string SystemScreenLook::BoardName(uint32_t board) const {
  if (board < board_names.size() && !board_names[board].empty()) return board_names[board];
  return fmt::format("Board {}", board + 1);
}

std::string SystemScreenLook::Number(int64_t value) const {
  return number ? number(value) : fmt::format("{}", value);
}

std::string SystemScreenLook::Date(int64_t seconds) const {
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm date{};
  // A time that cannot be broken into calendar fields gives an empty string.
  if (localtime_r(&t, &date) == nullptr) return {};
  return FormatDate(date_format, date);
}

std::string FormatDate(std::string_view format, const std::tm& date) {
  std::string out;
  for (size_t i = 0; i < format.size(); ++i) {
    // A % at the end or before another character is copied as it stands, so there is no escape:
    // "%%d" on the 5th gives "%05".
    if (format[i] == '%' && i + 1 < format.size()) {
      const char part = format[i + 1];
      if (part == 'Y' || part == 'm' || part == 'd') {
        // std::tm counts years from 1900 and months from 0, hence the offsets.
        if (part == 'Y') out += fmt::format("{:04}", date.tm_year + 1900);
        if (part == 'm') out += fmt::format("{:02}", date.tm_mon + 1);
        if (part == 'd') out += fmt::format("{:02}", date.tm_mday);
        ++i;
        continue;
      }
    }
    out += format[i];
  }
  return out;
}

// The smaller ratio wins so the whole page fits: 1920 x 1200 gives min(3, 3.33) = 3 pixels per
// unit, and At then leaves 60 pixels above and below.
SystemScreenPainter::SystemScreenPainter(const SystemScreenLook& look, ImDrawList* list,
                                         ImVec2 display)
    : look_(look),
      list_(list),
      display_(display),
      unit_(std::min(display.x / kLayoutWidth, display.y / kLayoutHeight)) {}

float SystemScreenPainter::ImGuiPixels(float size) const {
  // ImGui's letters carry their ascent and descent inside the size.
  return size * unit_ * 1.4f;
}

ImVec2 SystemScreenPainter::At(float x, float y) const {
  // Centred: a display of another shape gets bands at its sides or top and bottom.
  const float left = (display_.x - kLayoutWidth * unit_) * 0.5f;
  const float top = (display_.y - kLayoutHeight * unit_) * 0.5f;
  return ImVec2(left + x * unit_, top + y * unit_);
}

void SystemScreenPainter::GlowLine(ImVec2 a, ImVec2 b, const ImVec4& colour, float core_width,
                                   bool core) const {
  if (!core) {
    for (size_t i = 0; i < std::size(kGlowWidths); ++i) {
      list_->AddLine(a, b, Colour(colour, kGlowAlphas[i]), core_width * kGlowWidths[i]);
    }
  }
  list_->AddLine(a, b, Colour(Whitened(colour, kCoreWhitening), 1.0f), core_width);
}

void SystemScreenPainter::DimBackground() const {
  list_->AddRectFilled(ImVec2(0, 0), display_, IM_COL32(0, 0, 0, 150));
}

void SystemScreenPainter::Panel(float x0, float y0, float x1, float y1,
                                const ImVec4& colour) const {
  // Opaque: the page under a screen's rows would otherwise show through them.
  list_->AddRectFilled(At(x0, y0), At(x1, y1), IM_COL32(0, 0, 0, 255));
  const ImU32 grid = Colour(colour, 0.16f);
  // Starts one cell in and stops half a unit short of the far side, so no grid line doubles the
  // edge: from 0 to 100 they stand at 10 to 90.
  for (float x = x0 + kGridCell; x < x1 - 0.5f; x += kGridCell) {
    list_->AddLine(At(x, y0), At(x, y1), grid, 1.0f);
  }
  for (float y = y0 + kGridCell; y < y1 - 0.5f; y += kGridCell) {
    list_->AddLine(At(x0, y), At(x1, y), grid, 1.0f);
  }
  const float width = std::max(1.0f, unit_ * 0.9f);
  const ImVec2 corners[] = {At(x0, y0), At(x1, y0), At(x1, y1), At(x0, y1)};
  for (int i = 0; i < 4; ++i) GlowLine(corners[i], corners[(i + 1) % 4], colour, width, false);
}

void SystemScreenPainter::Bar(float x0, float y0, float x1, float y1, const ImVec4& colour,
                              float strength) const {
  list_->AddRectFilled(At(x0, y0), At(x1, y1), Colour(colour, 0.35f * strength));
  list_->AddRect(At(x0, y0), At(x1, y1), Colour(colour, strength), 0.0f, 0,
                 std::max(1.0f, unit_ * 0.6f));
}

float SystemScreenPainter::Measure(std::string_view codes, float size) const {
  if (!look_.font) {
    const std::string text(codes);
    // CalcTextSize answers in pixels at ImGui's current font size; the ratio converts that to the
    // size Text draws at, and unit_ turns pixels into layout units.
    return ImGui::CalcTextSize(text.c_str()).x * ImGuiPixels(size) / ImGui::GetFontSize() / unit_;
  }
  return look_.font->Layout(codes, [](const StrokeSegment&) {}) * size;
}

float SystemScreenPainter::Text(std::string_view codes, float x, float y, float size,
                                const ImVec4& colour, Align align, float max_width) const {
  float width = Measure(codes, size);
  float scale = size;
  // Shrinks height and width together: a text 200 units wide at size 10 with max_width 100 is
  // drawn at size 5. Its top stays at y, so its baseline moves up.
  if (max_width > 0.0f && width > max_width) {
    scale = size * max_width / width;
    width = max_width;
  }
  float start = x;
  if (align == Align::kCentre) start = x - width * 0.5f;
  if (align == Align::kRight) start = x - width;
  if (!look_.font) {
    const std::string text(codes);
    list_->AddText(ImGui::GetFont(), ImGuiPixels(scale), At(start, y), Colour(colour, 1.0f),
                   text.c_str());
    return width;
  }
  // Line weight follows letter height within limits: 9 units high gives one unit, 18 would give 2
  // but stops at 1.6, and the result is at least one pixel.
  const float line = std::max(1.0f, unit_ * std::clamp(scale / 9.0f, 0.6f, 1.6f));
  look_.font->Layout(codes, [&](const StrokeSegment& s) {
    // A stroke can be a dot: lengthen it a little so it shows.
    ImVec2 a = At(start + s.x0 * scale, y + s.y0 * scale);
    ImVec2 b = At(start + s.x1 * scale, y + s.y1 * scale);
    if (a.x == b.x && a.y == b.y) b.x += 0.5f;
    GlowLine(a, b, colour, line, s.core);
  });
  return width;
}

void SystemScreenPainter::Legend(const std::vector<LegendEntry>& entries, float x_right, float y,
                                 float size) const {
  constexpr float kGlyphGap = 3.0f;
  constexpr float kKeyGap = 6.0f;
  constexpr float kPairGap = 14.0f;
  float x = x_right;
  // Goes from the last entry to the first, and from label to glyph, because x moves left from the
  // right edge; on screen the entries still read in their given order.
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
    x -= Text(it->label, x, y, size, look_.text, Align::kRight);
    // A key's name is letters like its label's: a wider gap keeps the two apart.
    x -= it->key.empty() ? kGlyphGap : kKeyGap;
    const std::string glyph = it->key.empty() ? std::string(1, it->glyph) : it->key;
    x -= Text(glyph, x, y, size, look_.highlight, Align::kRight);
    x -= kPairGap;
  }
}

}  // namespace zev::ui

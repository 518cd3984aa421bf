// The look of the system screens (sign-in, achievements, gamer card): the game's stroke font,
// colours and words, handed in by the program that runs a title (the runtime never includes
// one), and the drawing they share: a dimmed game behind a gridded panel with glowing edges,
// glowing stroke texts, and a legend of pad buttons. Without a font the screens draw ImGui's own
// letters and their English words, so they work over any title.
#pragma once

#include <imgui.h>

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zev::ui {

// One stroke of a laid-out text, in line heights from the text's origin (x right, y down: 0 is
// the capital line, 1 the baseline). core: drawn thin and without glow.
struct StrokeSegment {
  float x0, y0, x1, y1;
  bool core = false;
};

// A font of strokes over 8-bit character codes.
class StrokeFont {
 public:
  virtual ~StrokeFont() = default;
  // Hands every stroke of `codes` at one line height to emit; returns the width in line heights.
  virtual float Layout(std::string_view codes,
                       const std::function<void(const StrokeSegment&)>& emit) const = 0;
};

// The pad buttons the legends show, as the font's button glyph codes.
struct LegendGlyphs {
  char a = 'A', b = 'B', x = 'X', y = 'Y';
};

struct AchievementText {
  uint32_t id = 0;
  std::string name;
  std::string description;
};

struct SystemScreenLook {
  std::shared_ptr<const StrokeFont> font;  // null: ImGui's letters
  LegendGlyphs glyphs;
  // The chosen language's text for an English one, in the font's codes; empty for a text the
  // language has not. Null: English.
  std::function<std::string(std::string_view english)> translate;
  // The title's boards by index and its achievements in the order to list them; texts in the
  // font's codes. Empty: numbered ones.
  std::vector<std::string> board_names;
  std::vector<AchievementText> achievements;
  // A date in the chosen language's order ("%Y", "%m", "%d" stand for the parts).
  std::string date_format = "%Y-%m-%d";
  // A score as the game writes it (digits grouped in the language's way). Null: plain digits.
  std::function<std::string(int64_t)> number;

  ImVec4 panel = ImVec4(0.15f, 0.35f, 0.90f, 1.0f);
  ImVec4 selected = ImVec4(1.00f, 0.55f, 0.10f, 1.0f);
  ImVec4 text = ImVec4(0.95f, 0.95f, 1.00f, 1.0f);
  ImVec4 highlight = ImVec4(1.00f, 0.85f, 0.30f, 1.0f);
  ImVec4 dim = ImVec4(0.45f, 0.45f, 0.55f, 1.0f);

  // The text to show for an English one: its translation, else itself.
  std::string Text(std::string_view english) const;
  // A board's name; "Board n" (numbered from 1) when the look has none.
  std::string BoardName(uint32_t board) const;
  // The date of a time (seconds since 1970, local time) in date_format.
  std::string Date(int64_t seconds) const;
  std::string Number(int64_t value) const;
};

// Fills `format`'s %Y, %m and %d from the date; every other character stays as it is.
std::string FormatDate(std::string_view format, const std::tm& date);

// Draws the screens in one look into an ImGui draw list, in layout units: the display is 640 x
// 360 units, whatever its size in pixels.
class SystemScreenPainter {
 public:
  enum class Align { kLeft, kCentre, kRight };

  SystemScreenPainter(const SystemScreenLook& look, ImDrawList* list, ImVec2 display);

  // The game behind, dimmed.
  void DimBackground() const;
  // A black panel with a grid of 10-unit cells and glowing edges in the colour.
  void Panel(float x0, float y0, float x1, float y1, const ImVec4& colour) const;
  // A filled bar (a chosen row): the colour at the given strength.
  void Bar(float x0, float y0, float x1, float y1, const ImVec4& colour, float strength) const;
  // A text `size` units high with its capital line at y; shrunk to max_width when wider (0: no
  // limit). Returns its width in units.
  float Text(std::string_view codes, float x, float y, float size, const ImVec4& colour,
             Align align = Align::kLeft, float max_width = 0.0f) const;
  // Width of a text `size` units high.
  float Measure(std::string_view codes, float size) const;
  // A row of legend entries right-aligned at x: each the button glyph (or a key's name, for
  // what only the keyboard does) then its label.
  struct LegendEntry {
    char glyph;
    std::string label;
    std::string key = {};
  };
  void Legend(const std::vector<LegendEntry>& entries, float x_right, float y, float size) const;

  const SystemScreenLook& look() const { return look_; }

 private:
  ImVec2 At(float x, float y) const;
  float ImGuiPixels(float size) const;
  void GlowLine(ImVec2 a, ImVec2 b, const ImVec4& colour, float core_width, bool core) const;

  const SystemScreenLook& look_;
  ImDrawList* list_;
  ImVec2 display_;
  float unit_;  // pixels per unit
};

}  // namespace zev::ui

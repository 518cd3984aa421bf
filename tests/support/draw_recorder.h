// The front end's drawing read back as calls: every panel through the panel observer and every
// printed text or wrapped paragraph through the text observer, with place and colour, so a test
// can ask which texts a page drew where and in which colour.
#pragma once

#include <string>
#include <vector>

#include "foundation/vector_types.h"
#include "frontend/menu/ui_panels.h"
#include "render/text/stroke_text.h"

namespace prismora::test {

struct DrawnPanel {
  float x0, y0, x1, y1;
  title::Vec4 colour;
  uint32_t flags;
};

struct DrawnText {
  float x, y, sx, sy;
  title::Vec4 colour;
  std::string text;
};

// Installs both observers while alive; one at a time.
class DrawRecorder {
 public:
  DrawRecorder() {
    current = this;
    title::ui_set_panel_observer(RecordPanel);
    title::text_set_draw_observer(RecordText);
  }
  ~DrawRecorder() {
    title::ui_set_panel_observer(nullptr);
    title::text_set_draw_observer(nullptr);
    current = nullptr;
  }
  DrawRecorder(const DrawRecorder&) = delete;
  DrawRecorder& operator=(const DrawRecorder&) = delete;

  void Clear() {
    panels.clear();
    texts.clear();
  }
  // The texts drawn with x in [x0, x1), in drawing order.
  std::vector<std::string> TextsIn(float x0, float x1) const {
    std::vector<std::string> out;
    for (const DrawnText& t : texts) {
      if (t.x >= x0 && t.x < x1) out.push_back(t.text);
    }
    return out;
  }
  // The first text equal to `text`, or null.
  const DrawnText* Find(const std::string& text) const {
    for (const DrawnText& t : texts) {
      if (t.text == text) return &t;
    }
    return nullptr;
  }

  std::vector<DrawnPanel> panels;
  std::vector<DrawnText> texts;

 private:
  static void RecordPanel(float x0, float y0, float x1, float y1, const title::Vec4* colour,
                          uint32_t flags) {
    current->panels.push_back({x0, y0, x1, y1, *colour, flags});
  }
  static void RecordText(const title::TextDrawCall& call) {
    current->texts.push_back({call.x, call.y, call.sx, call.sy, *call.colour, call.text});
  }
  static inline DrawRecorder* current = nullptr;
};

}  // namespace prismora::test

// The front end's drawing read back as calls: every panel through the panel observer and every
// printed text or wrapped paragraph through the text observer (text_recorder.h), with place and
// colour, so a test can ask which texts a page drew where and in which colour.
#pragma once

#include <vector>

#include "foundation/vector_types.h"
#include "frontend/menu/ui_panels.h"
#include "tests/support/text_recorder.h"

namespace prismora::test {

struct DrawnPanel {
  float x0, y0, x1, y1;
  title::Vec4 colour;
  uint32_t flags;
};

// Installs both observers while alive; one at a time.
class DrawRecorder : public TextRecorder {
 public:
  DrawRecorder() {
    current = this;
    title::ui_set_panel_observer(RecordPanel);
  }
  ~DrawRecorder() {
    title::ui_set_panel_observer(nullptr);
    current = nullptr;
  }

  void Clear() {
    panels.clear();
    TextRecorder::Clear();
  }

  std::vector<DrawnPanel> panels;

 private:
  static void RecordPanel(float x0, float y0, float x1, float y1, const title::Vec4* colour,
                          uint32_t flags) {
    current->panels.push_back({x0, y0, x1, y1, *colour, flags});
  }
  static inline DrawRecorder* current = nullptr;
};

// The top and bottom lines of `panels` that run through a text's glyph box (y to y + sy, widened
// by `glow` for the lines' glow), among the panels that span the text's x.
inline std::vector<float> PanelLinesThrough(const std::vector<DrawnPanel>& panels,
                                            const DrawnText& text, float glow) {
  std::vector<float> out;
  for (const DrawnPanel& p : panels) {
    if (text.x < p.x0 || text.x > p.x1) continue;
    if ((p.flags & title::PANEL_NO_TOP) == 0) out.push_back(p.y0);
    if ((p.flags & title::PANEL_NO_BOTTOM) == 0) out.push_back(p.y1);
  }
  std::erase_if(out, [&](float y) { return y < text.y - glow || y > text.y + text.sy + glow; });
  return out;
}

}  // namespace prismora::test

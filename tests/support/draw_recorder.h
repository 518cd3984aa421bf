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

}  // namespace prismora::test

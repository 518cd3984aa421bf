// The renderer's text drawing read back as calls: every printed text or wrapped paragraph through
// the text observer, with place and colour, so a test can ask which texts were drawn where and in
// which colour. Needs nothing above the renderer.
#pragma once

#include <string>
#include <vector>

#include "foundation/vector_types.h"
#include "render/text/stroke_text.h"

namespace prismora::test {

struct DrawnText {
  float x, y, sx, sy;
  title::Vec4 colour;
  std::string text;
};

// Installs the text observer while alive; one at a time.
class TextRecorder {
 public:
  TextRecorder() {
    current = this;
    title::text_set_draw_observer(RecordText);
  }
  ~TextRecorder() {
    title::text_set_draw_observer(nullptr);
    current = nullptr;
  }
  TextRecorder(const TextRecorder&) = delete;
  TextRecorder& operator=(const TextRecorder&) = delete;

  void Clear() { texts.clear(); }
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

  std::vector<DrawnText> texts;

 private:
  static void RecordText(const title::TextDrawCall& call) {
    current->texts.push_back({call.x, call.y, call.sx, call.sy, *call.colour, call.text});
  }
  static inline TextRecorder* current = nullptr;
};

}  // namespace prismora::test

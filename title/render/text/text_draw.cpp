// The glyph drawers and the printf family.
#include <cassert>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "runtime/kernel/log.h"
#include "render/batch/glow_lines.h"
#include "render/device/render_constants.h"
#include "render/device/render_log.h"
#include "render/text/stroke_text.h"
#include "render/text/text_run_cache.h"
#include "render/batch/wide_lines.h"

namespace title {

namespace {

// The button glyphs draw their letter core-only, from this stroke on, over a glowing ring.
int32_t first_core_only_stroke(uint8_t c) {
  if (c == 3) return 4;
  if (c == 5) return 5;
  return kGlyphStrokeSlots;
}

// The glyph of a drawn character; a code no glyph claims gets the replacement mark, logged once
// per code for the whole run.
const Glyph& drawn_glyph(uint8_t c) {
  const uint8_t index = glyph_index_map[c];
  // The map is built from the table's own records; a byte past them is a bad table build.
  assert(index < kGlyphTableSize && "glyph map points past the glyph table");
  if (index == 0 && c != static_cast<uint8_t>(glyph_table[0].code & 0xFF)) {
    static bool logged[256] = {};
    if (!logged[c]) {
      logged[c] = true;
      TITLE_LOG_WARN(render_log_category(),
                     "text: character code %d (0x%02X) has no glyph; drawing the replacement mark",
                     c, c);
    }
  }
  return glyph_table[index];
}

// Where and how large a glyph's strokes go, after the control state and small capitals.
struct GlyphPlacement {
  float x, y, xs, ys;
};

GlyphPlacement place_glyph(float x, float y, float sx, float sy, uint8_t c, const Glyph& glyph,
                           uint32_t state) {
  GlyphPlacement p{x, y, glyph.advance * sx, sy};
  if (state & kTextRaised) p.y = p.y - sy * kTextRaise;
  if (state & kTextHalfHeight) {
    p.ys = sy * kTextHalf;
    p.y = p.y + p.ys;
  }
  if ((c >= 'a' && c <= 'z') || glyph_full_size[c] == 0) {
    // Lowered by kTextRaise and scaled by kWideHalfFactor, so it still ends on the baseline.
    p.y = p.y + p.ys * kTextRaise;
    p.ys = p.ys * kWideHalfFactor;
    p.xs = p.xs * kWideHalfFactor;
  }
  return p;
}

bool is_control(uint8_t c) { return c == kTextCodeRaise || c == kTextCodeHalfHeight; }

// The steps both drawers share: the advance (toggling the state for control codes), the glyph
// and its placement; `stroke`(k, x0, y0, x1, y1) draws stroke k at its place.
template <typename StrokeFn>
[[gnu::always_inline]] inline float draw_strokes(float x, float y, float sx, float sy, uint8_t c,
                                                 uint8_t next, uint32_t& state, StrokeFn stroke) {
  const float advance = text_char_advance(c, next, state);
  if (is_control(c)) return advance * sx;
  const Glyph& glyph = drawn_glyph(c);
  const GlyphPlacement p = place_glyph(x, y, sx, sy, c, glyph, state);
  for (int32_t k = 0; k < glyph.stroke_count; ++k) {
    const GlyphStroke& s = glyph.strokes[k];
    stroke(k, p.x + s.x0 * p.xs, p.y + s.y0 * p.ys, p.x + s.x1 * p.xs, p.y + s.y1 * p.ys);
  }
  return advance * sx;
}

// Lays out the strokes of `c` (every one a whole wide line) at the end of the list `xy`, four
// floats each, counting them in `strokes`; returns the scaled advance. Inlined: a run calls it
// for every glyph.
[[gnu::always_inline]] inline float glyph_strokes_append(float x, float y, float sx, float sy,
                                                         uint8_t c, uint8_t next, uint32_t& state,
                                                         float* xy, int32_t& strokes) {
  return draw_strokes(x, y, sx, sy, c, next, state,
                      [&](int32_t, float x0, float y0, float x1, float y1) {
                        float* l = xy + 4 * strokes++;
                        l[0] = x0;
                        l[1] = y0;
                        l[2] = x1;
                        l[3] = y1;
                      });
}

}  // namespace

float text_draw_glyph(float x, float y, float sx, float sy, uint8_t c, const Vec4& colour,
                      uint8_t next, uint32_t& state) {
  const int32_t core_only = first_core_only_stroke(c);
  if (core_only == kGlyphStrokeSlots) {
    // Every stroke a whole wide line: the glyph's strokes written as one list.
    float xy[4 * kGlyphStrokeSlots];
    int32_t strokes = 0;
    const float advance = glyph_strokes_append(x, y, sx, sy, c, next, state, xy, strokes);
    draw_wide_lines(xy, strokes, colour);
    return advance;
  }
  return draw_strokes(x, y, sx, sy, c, next, state,
                      [&](int32_t k, float x0, float y0, float x1, float y1) {
                        if (k >= core_only) {
                          draw_wide_line_c(x0, y0, x1, y1, colour, colour);
                        } else {
                          draw_wide_line(x0, y0, x1, y1, colour);
                        }
                      });
}

float text_draw_glyph_glow(float x, float y, float sx, float sy, uint8_t c, const Vec4& colour,
                           uint8_t next, uint32_t& state) {
  return draw_strokes(x, y, sx, sy, c, next, state,
                      [&](int32_t, float x0, float y0, float x1, float y1) {
                        draw_glow_line({x0, y0, kLevelLow, kLevelHigh},
                                       {x1, y1, kLevelLow, kLevelHigh}, colour, kQueuedCapFactor);
                      });
}

float text_layout_strokes(const char* text, float x, float y, float sx, float sy,
                          TextStrokeSink sink, void* context) {
  const float start = x;
  if (text == nullptr) return 0.0f;
  uint32_t state = 0;
  for (const auto* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p) {
    const int32_t core_only = first_core_only_stroke(p[0]);
    x = x + draw_strokes(x, y, sx, sy, p[0], p[1], state,
                         [&](int32_t k, float x0, float y0, float x1, float y1) {
                           sink(context, x0, y0, x1, y1, k >= core_only);
                         });
  }
  return x - start;
}

namespace {

using GlyphDrawer = float (*)(float, float, float, float, uint8_t, const Vec4&, uint8_t,
                              uint32_t&);

// One formatted line: vsnprintf cuts a longer text at kTextLineChars and always terminates.
struct TextLine {
  char text[kTextLineChars + 1];
};

void format_line(TextLine& line, const char* format, va_list args) {
  line.text[0] = '\0';
  if (format == nullptr) return;
  if (text_vformat(line.text, sizeof line.text, format, args) < 0) line.text[0] = '\0';
}

// Strokes a wide-line run gathers before it writes them as one list.
constexpr int32_t kRunListStrokes = 4 * kGlyphStrokeSlots;

void draw_run(const char* text, float x, float y, float sx, float sy, const Vec4& colour,
              GlyphDrawer draw) {
  uint32_t state = 0;
  // Without button glyphs every stroke is a whole wide line, so the glyphs' strokes go out as a
  // few lists rather than a list per glyph: the same vertices and chunks (draw_wide_lines writes
  // what drawing line by line writes), one reservation and set-up for many glyphs.
  if (draw == text_draw_glyph && std::strpbrk(text, "\x03\x05") == nullptr) {
    float xy[4 * kRunListStrokes];
    int32_t strokes = 0;
    for (const auto* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p) {
      if (strokes > kRunListStrokes - kGlyphStrokeSlots) {
        draw_wide_lines(xy, strokes, colour);
        strokes = 0;
      }
      x = x + glyph_strokes_append(x, y, sx, sy, p[0], p[1], state, xy, strokes);
    }
    draw_wide_lines(xy, strokes, colour);
    return;
  }
  for (const auto* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p) {
    x = x + draw(x, y, sx, sy, p[0], colour, p[1], state);
  }
}

enum class Align : uint32_t { kLeft, kRight, kCentre };

constexpr float kNoLimit = -1.0f;

// Where a line starts and its x scale: measured, shrunk to max_width when asked (max_width < 0:
// no limit) and aligned. A left-aligned line without a limit is not measured.
struct LinePlace {
  float x, sx;
};

LinePlace place_line(const TextLine& line, float x, float sx, float max_width, Align align) {
  if (align == Align::kLeft && !(max_width >= kLevelLow)) return {x, sx};
  float w = text_measure(line.text) * sx;
  if (max_width >= kLevelLow && w > max_width) {
    sx = max_width * (sx / w);
    w = max_width;
  }
  float start = x;
  if (align == Align::kRight) start = x - w;
  if (align == Align::kCentre) start = x - w * kTextHalf;
  return {start, sx};
}

// Draws a line through wide lines. A line drawn the same way as just before is kept by the run
// cache from its second sight and copied from there after that.
void draw_wide_text(const TextLine& line, float x, float y, float sx, float sy, float max_width,
                    Align align, const Vec4& colour) {
  const TextRunFound found = text_run_cache_find(
      {line.text, x, y, sx, sy, max_width, static_cast<uint32_t>(align), colour});
  if (found.state == TextRunState::kKept) {
    text_run_cache_replay(found.entry);
    return;
  }
  const LinePlace at = place_line(line, x, sx, max_width, align);
  if (found.state == TextRunState::kRecord &&
      text_run_cache_record(found.entry, line.text, at.x, y, at.sx, sy, colour)) {
    text_run_cache_replay(found.entry);
    return;
  }
  draw_run(line.text, at.x, y, at.sx, sy, colour, text_draw_glyph);
}

TextDrawObserver draw_observer = nullptr;

}  // namespace

int text_vformat(char* out, size_t room, const char* format, va_list args) {
  // Most texts come as the argument of "%s" (the HUD's items and scores, the floating texts):
  // copied as vsnprintf would copy them, without its set-up. A null argument is left to it.
  if (std::strcmp(format, "%s") == 0) {
    va_list copy;
    va_copy(copy, args);
    const char* text = va_arg(copy, const char*);
    va_end(copy);
    if (text != nullptr) {
      const size_t length = std::strlen(text);
      const size_t kept = length < room ? length : room - 1;
      std::memcpy(out, text, kept);
      out[kept] = '\0';
      return static_cast<int>(length);
    }
  }
  return std::vsnprintf(out, room, format, args);
}

void text_set_draw_observer(TextDrawObserver observer) { draw_observer = observer; }

void text_observe_draw(float x, float y, float sx, float sy, const Vec4& colour,
                       const char* text) {
  if (draw_observer != nullptr) draw_observer({x, y, sx, sy, &colour, text});
}

#define FORMAT_TEXT_LINE(line, format) \
  TextLine line;                      \
  va_list args;                       \
  va_start(args, format);             \
  format_line(line, format, args);    \
  va_end(args);                       \
  text_observe_draw(x, y, sx, sy, colour, line.text)

void text_printf(float x, float y, float sx, float sy, const Vec4& colour, const char* format,
                 ...) {
  FORMAT_TEXT_LINE(line, format);
  draw_wide_text(line, x, y, sx, sy, kNoLimit, Align::kLeft, colour);
}

void text_printf_right(float x, float y, float sx, float sy, const Vec4& colour,
                       const char* format, ...) {
  FORMAT_TEXT_LINE(line, format);
  draw_wide_text(line, x, y, sx, sy, kNoLimit, Align::kRight, colour);
}

void text_printf_centred(float x, float y, float sx, float sy, const Vec4& colour,
                         const char* format, ...) {
  FORMAT_TEXT_LINE(line, format);
  draw_wide_text(line, x, y, sx, sy, kNoLimit, Align::kCentre, colour);
}

void text_printf_fit(float x, float y, float sx, float sy, float max_width, const Vec4& colour,
                     const char* format, ...) {
  FORMAT_TEXT_LINE(line, format);
  draw_wide_text(line, x, y, sx, sy, max_width, Align::kLeft, colour);
}

void text_printf_fit_right(float x, float y, float sx, float sy, float max_width,
                           const Vec4& colour, const char* format, ...) {
  FORMAT_TEXT_LINE(line, format);
  draw_wide_text(line, x, y, sx, sy, max_width, Align::kRight, colour);
}

void text_printf_fit_centred(float x, float y, float sx, float sy, float max_width,
                             const Vec4& colour, const char* format, ...) {
  FORMAT_TEXT_LINE(line, format);
  draw_wide_text(line, x, y, sx, sy, max_width, Align::kCentre, colour);
}

void text_printf_glow(float x, float y, float sx, float sy, const Vec4& colour,
                      const char* format, ...) {
  FORMAT_TEXT_LINE(line, format);
  draw_run(line.text, x, y, sx, sy, colour, text_draw_glyph_glow);
}

#undef FORMAT_TEXT_LINE

void text_draw_centred_direct(float x, float y, float sx, float sy, float width,
                              const Vec4& colour, const char* text) {
  assert(strnlen(text, kTextLineChars + 1) <= kTextLineChars && "text longer than a line");
  assert((width == text_measure(text) * sx || std::isnan(width)) &&
         "width is not the text's measured width");
  text_observe_draw(x, y, sx, sy, colour, text);
  // Where place_line starts a centred line without a limit.
  draw_run(text, x - width * kTextHalf, y, sx, sy, colour, text_draw_glyph);
}

}  // namespace title

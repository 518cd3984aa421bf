/*
 * Formats printf-style text into a fixed buffer on the stack, breaks it into lines and strokes
 * them glyph by glyph. Wrapping yields spans that point into that buffer, so drawing and the
 * height query both finish while the buffer is still in scope. When drawing, the block's height
 * sets the first y, then each line is measured without its brackets to find its start and any
 * extra width for its spaces. Control state begins afresh on each line in wrapping, measuring and
 * drawing alike.
 */
#include "render/text/text_paragraph.h"

#include <cstdarg>
#include <cstdio>

#include "render/device/render_constants.h"
#include "render/text/stroke_text.h"

namespace title {

Vec4 frontend_highlight_colour{1.0f, 0.8f, 0.2f, 1.0f};

namespace {

const char* skip_spaces(const char* p) {
  while (*p == ' ') ++p;
  return p;
}

// A paragraph's text and lines: formatted into `text` (cut and always terminated; a format
// error gives ""), then broken into `lines`. The drawer and the height query share it so they
// always see the same lines.
struct WrappedParagraph {
  char text[kParagraphBytes];
  // These point into `text` of the same object, so a copy of the struct would still refer to the
  // original's buffer.
  TextSpan lines[kParagraphLines];
  int32_t count;
};

void wrap_paragraph(WrappedParagraph& p, float sx, float max_width, const char* format,
                    va_list args) {
  if (std::vsnprintf(p.text, kParagraphBytes, format, args) < 0) p.text[0] = '\0';
  p.count = text_wrap(p.lines, kParagraphLines, p.text, sx, max_width);
}

// Block height of n lines of `line_height`, `gap` apart.
float block_height(int32_t n, float line_height, float gap) {
  // Without this, no lines would give a height of -gap.
  if (n <= 0) return kLevelLow;
  return static_cast<float>(n) * line_height + static_cast<float>(n - 1) * gap;
}

void draw_line(const TextSpan& line, float x, float y, float sx, float sy, float extra,
               const Vec4& colour) {
  const Vec4* current = &colour;
  uint32_t state = 0;
  float pen = x;
  for (int32_t k = 0; k < line.length; ++k) {
    const uint8_t c = static_cast<uint8_t>(line.start[k]);
    if (c == '[') {
      current = &frontend_highlight_colour;
      continue;
    }
    if (c == ']') {
      current = &colour;
      continue;
    }
    // A span is not terminated: past its end lies the text of the next line, so the last character
    // gets 0 as its follower. text_measure_span does the same, which keeps the pen in step with
    // the measured width.
    const uint8_t next = k + 1 < line.length ? static_cast<uint8_t>(line.start[k + 1]) : 0;
    pen += text_draw_glyph(pen, y, sx, sy, c, *current, next, state);
    if (c == ' ') pen += extra;
  }
}

}  // namespace

int32_t text_wrap(TextSpan* spans, int32_t capacity, const char* text, float sx,
                  float max_width) {
  const char* p = skip_spaces(text);
  if (*p == '\0') return 0;
  // One line is held back for the remainder: capacity 32 allows 31 broken lines, and capacity 1
  // none, so the whole text becomes one line.
  const int32_t broken_lines = (capacity > 1 ? capacity : 1) - 1;
  int32_t count = 0;
  while (count < broken_lines && *p != '\0') {
    const char* const start = p;
    float width = kLevelLow;
    uint32_t state = 0;
    // The character that reaches or passes the width is still taken.
    while (*p != '\0' && width < max_width) {
      width += text_char_advance(static_cast<uint8_t>(p[0]), static_cast<uint8_t>(p[1]), state) *
               sx;
      ++p;
    }
    const char* end = p;
    if (*p != '\0' && p > start) {
      // Break at the last space at or before the first character not taken; a line without
      // one breaks its word there.
      for (const char* q = p; q > start; --q) {
        if (*q == ' ') {
          end = q;
          break;
        }
      }
      while (end > start && end[-1] == ' ') --end;
    }
    spans[count++] = {start, static_cast<int32_t>(end - start)};
    // `start` is never a space, so with a positive max_width each pass takes at least one
    // character; otherwise only the line count ends the loop.
    p = skip_spaces(end);
  }
  if (*p != '\0' && count < capacity) {
    const char* end = p;
    while (*end != '\0') ++end;
    spans[count++] = {p, static_cast<int32_t>(end - p)};
  }
  return count;
}

float text_measure_span(const char* text, int32_t n) {
  float width = kLevelLow;
  uint32_t state = 0;
  for (int32_t i = 0; i < n; ++i) {
    const uint8_t c = static_cast<uint8_t>(text[i]);
    if (c == '[' || c == ']') continue;
    const uint8_t next = i + 1 < n ? static_cast<uint8_t>(text[i + 1]) : 0;
    width += text_char_advance(c, next, state);
  }
  return width;
}

void text_printf_wrapped(float x, float y, float sx, float sy, float gap, int32_t h_align,
                         int32_t v_align, float max_width, const Vec4& colour, const char* format,
                         ...) {
  WrappedParagraph p;
  va_list args;
  va_start(args, format);
  wrap_paragraph(p, sx, max_width, format, args);
  va_end(args);
  // Reported once per paragraph, with the caller's y before alignment moves it and the brackets
  // still in the text.
  text_observe_draw(x, y, sx, sy, colour, p.text);
  const int32_t n = p.count;

  // Three lines with sy 10 and gap 2 are 34 high, so a middle-aligned block starts 17 above y.
  const float height = block_height(n, sy, gap);
  if (v_align == kParagraphMiddle) {
    y -= height * kTextHalf;
  } else if (v_align == kParagraphBottom) {
    y -= height;
  }

  for (int32_t i = 0; i < n; ++i) {
    const TextSpan& line = p.lines[i];
    const float w = text_measure_span(line.start, line.length) * sx;
    float start = x;
    if (h_align == kParagraphRight) {
      start = x - w;
    } else if (h_align == kParagraphCentred) {
      start = x - w * kTextHalf;
    }
    float extra = kLevelLow;
    if (h_align == kParagraphJustified && i != n - 1) {
      int32_t spaces = 0;
      for (int32_t k = 0; k < line.length; ++k) spaces += line.start[k] == ' ';
      // The slack is shared equally: max_width 100, w 88 and 3 spaces add 4 after each space.
      if (spaces > 0) extra = (max_width - w) / static_cast<float>(spaces);
    }
    draw_line(line, start, y, sx, sy, extra, colour);
    y += sy + gap;
  }
}

float text_printf_wrapped_height(float sx, float line_height, float gap, float max_width,
                                 const char* format, ...) {
  WrappedParagraph p;
  va_list args;
  va_start(args, format);
  // Takes the same sx and max_width as the drawing call, since these alone decide the line breaks;
  // line_height only scales the result.
  wrap_paragraph(p, sx, max_width, format, args);
  va_end(args);
  return block_height(p.count, line_height, gap);
}

}  // namespace title

// Wrapped paragraphs: a text formatted printf-style, broken into lines at spaces so each fits a
// maximum width, placed as a block relative to a point and drawn line by line in the stroke font.
// Words between '[' and ']' are drawn in the front end's highlight colour; the brackets are not
// drawn and take no width when a line is aligned. A second operation gives the height such a
// paragraph takes without drawing it. Nothing allocates; main thread only.
#pragma once

#include <cstdint>

#include "foundation/vector_types.h"

namespace title {

// A paragraph's formatted text is cut to kParagraphBytes - 1 characters; it has at most
// kParagraphLines lines, the last holding whatever is left.
inline constexpr int32_t kParagraphBytes = 768;
inline constexpr int32_t kParagraphLines = 32;

// Horizontal placement of each line (other values: as kParagraphLeft).
enum ParagraphHAlign : int32_t {
  kParagraphLeft = 0,      // each line starts at x
  kParagraphRight = 1,     // each line ends at x
  kParagraphCentred = 2,   // each line is centred on x
  kParagraphJustified = 4, // every line but the last spread to max_width from x
};
// Vertical placement of the block (other values: as kParagraphTop).
enum ParagraphVAlign : int32_t {
  kParagraphTop = 0,     // the first line is at y
  kParagraphMiddle = 1,  // the block is centred on y
  kParagraphBottom = 2,  // the block ends at y
};

// One line: `length` characters from `start` (not terminated).
struct TextSpan {
  const char* start;
  int32_t length;
};

// Splits `text` into at most `capacity` lines no wider than max_width at x scale sx, written to
// `spans`; returns the count (0 for an empty or all-space text). Only the space character breaks
// lines: a line ends at the last space at or before the first character that did not fit, its
// trailing spaces dropped, and the next starts after the spaces. A word wider than the line is
// broken after the character that passes the width. The last line (the capacity-th) takes the
// rest of the text unbroken, however wide. With max_width at or below kLevelLow no character
// fits: capacity - 1 empty lines, then the whole text. Brackets are measured like any character.
int32_t text_wrap(TextSpan* spans, int32_t capacity, const char* text, float sx, float max_width);

// The unscaled width of the first n characters of text, '[' and ']' skipped (they still count
// towards n and as the following character of the one before them).
float text_measure_span(const char* text, int32_t n);

// r, g, b, a of the words a paragraph puts between '[' and ']', read at each '['; the front end
// may change it. Amber.
extern Vec4 frontend_highlight_colour;

// Formats (cut to kParagraphBytes - 1), wraps at x scale sx and max_width, and draws the lines
// sy + gap apart, placed by h_align / v_align, in `colour`; a '[' switches to
// `frontend_highlight_colour` and a ']' back, and every line starts in `colour`. Pass texts
// that come from data as the argument of "%s".
void text_printf_wrapped(float x, float y, float sx, float sy, float gap, int32_t h_align,
                         int32_t v_align, float max_width, const Vec4& colour, const char* format,
                         ...) __attribute__((format(printf, 10, 11)));

// The height the same text takes in lines `line_height` high and `gap` apart: n line_height +
// (n - 1) gap for n lines, 0 for none. Draws nothing.
float text_printf_wrapped_height(float sx, float line_height, float gap, float max_width,
                                 const char* format, ...) __attribute__((format(printf, 5, 6)));

}  // namespace title

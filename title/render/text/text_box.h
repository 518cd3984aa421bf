// Text boxes: a row of up to 24 short texts (items) drawn side by side in the stroke font. Each
// item sits in a cell of its own with a colour, a scale, gaps before and after, a minimum width
// and an alignment in the cell; an item without text can be a spring that takes up the slack of
// a row of fixed width. Formatted texts live in the box's own 512-character buffer; localised
// strings are referenced, not copied.
//
// A box is a plain record owned by its caller (usually a local): init, append, optionally
// recolour, measure, draw. Drawing does not change the box. Main thread only; nothing allocates.
#pragma once

#include <cstdint>

#include "foundation/vector_types.h"

namespace title {

inline constexpr int32_t kTextBoxBytes = 512;
inline constexpr int32_t kTextBoxItems = 24;

// Where an item's text sits in its cell (3: an item without text that takes the row's slack).
enum TextItemAlign : int32_t {
  kTextItemLeft = 0,
  kTextItemRight = 1,
  kTextItemCentred = 2,
  kTextItemSpring = 3,
};

// Where a row sits relative to its x.
enum TextRowAlign : int32_t {
  kTextRowStart = 0,   // starts at x
  kTextRowEnd = 1,     // ends at x
  kTextRowCentred = 2, // centred on x
};

// One item. Defaults: no text, colour all kLevelHigh, scale kLevelHigh, gaps and minimum width
// kLevelLow, align 0.
struct TextBoxLine {
  const char* text;  // into the box's buffer, a localised string, the shared empty text, or null
  Vec4 colour;
  float scale;       // factor on the row's x scale for this item's text
  float gap_before;
  float gap_after;
  int32_t align;     // TextItemAlign; other values place the text at the cell's left
  float min_width;   // the cell is at least this wide
};

struct TextBox {
  char text[kTextBoxBytes];  // the formatted items' texts, one after another
  TextBoxLine lines[kTextBoxItems];
  int32_t bytes_used;  // 0..kTextBoxBytes
  int32_t lines_used;  // 0..kTextBoxItems; items 0..lines_used-1 are the row, left to right
};

// Gives all 24 items their defaults and empties the box.
void text_box_init(TextBox* box);
// Empties the box; the items keep their fields (the next appends give them defaults anyway).
void text_box_clear(TextBox* box);

// The appends return the new item, so the caller can set its scale, gaps, align and minimum
// width. With 24 items in use they return null and change nothing.
TextBoxLine* text_box_new_line(TextBox* box);
// The text is formatted into the buffer, cut to what is left of it (the buffer then counts as
// full) and always terminated; once the buffer is full the item shows an empty text.
TextBoxLine* text_box_add_printf(TextBox* box, const Vec4& colour, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
// Shows localised string `id`; the text is not copied.
TextBoxLine* text_box_add_string(TextBox* box, const Vec4& colour, uint32_t id);
// One item per '~'-separated piece of `text`, copied into the buffer, coloured colour_odd,
// colour_even, colour_odd... in the order made. Returns the last item, or null when the 24 items
// or the buffer run out part-way (the pieces made before stay; the piece being copied does not
// become an item). A piece refused for want of items leaves the buffer as it was before it; a
// piece cut by the buffer's end leaves the buffer full.
TextBoxLine* text_box_add_text(TextBox* box, const Vec4& colour_odd, const Vec4& colour_even,
                               const char* text);

// Recolour the items in use only.
void text_box_set_colour(TextBox* box, const Vec4& colour);
// colour[k] = colour[k] x scale[k] + offset[k], one fused multiply-add per channel.
void text_box_colour_transform(TextBox* box, const Vec4& scale, const Vec4& offset);

// The row's width at x scale sx: the sum of gap_before + cell + gap_after, where the cell is the
// larger of the text's width (times the item's scale and sx; kLevelLow without text) and
// min_width.
float text_box_measure(const TextBox* box, float sx);
// Draws the row at y, placed by `align` (TextRowAlign; other values start at x) relative to x.
// A row wider than a non-negative max_width is drawn exactly max_width wide by shrinking the x
// scale only (gaps and minimum widths do not shrink). With a non-negative max_width a spring item
// takes the slack, pushing the items after it to the right end. Item texts are drawn as they are
// (a '%' shows).
void text_box_draw_row(const TextBox* box, float x, float y, float sx, float sy, int32_t align,
                       float max_width);

// The same two on an item array; the box operations pass their items in use.
float text_items_measure(const TextBoxLine* items, int32_t count, float sx);
void text_items_draw_row(const TextBoxLine* items, int32_t count, float x, float y, float sx,
                         float sy, int32_t align, float max_width);

}  // namespace title

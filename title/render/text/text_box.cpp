/*
 * Builds a row of short text items in a record the caller owns, then measures it and draws it from
 * left to right through text_printf. Each append takes its item from text_box_new_line, which
 * resets it to the defaults, and then sets its text and colour; bytes_used and lines_used mark the
 * first free byte and item. Items may point into the record's own buffer, so a box copied by value
 * would still refer to the original's texts, and appends after a clear overwrite the old ones. Box
 * measuring and drawing forward to the item-array functions.
 */
#include "render/text/text_box.h"

#include <cmath>
#include <cstdarg>

#include "render/device/render_constants.h"
#include "render/text/stroke_text.h"
#include "strings/string_slots.h"

namespace title {

namespace {

// Shown by formatted items once the buffer is full.
constexpr const char* kTextBoxEmptyText = "";
// Items are drawn as the argument of this format, so their texts show unchanged.
constexpr const char* kTextBoxItemFormat = "%s";

constexpr TextBoxLine kDefaultItem{
    nullptr, {kLevelHigh, kLevelHigh, kLevelHigh, kLevelHigh}, kLevelHigh, kLevelLow, kLevelLow,
    kTextItemLeft, kLevelLow};

// The drawn width of an item's text at x scale sx, and the width of its cell.
float item_text_width(const TextBoxLine& item, float sx) {
  return item.text != nullptr ? text_measure(item.text) * item.scale * sx : kLevelLow;
}
// The cell is never narrower than its text, so the alignment offsets computed from it do not go
// negative.
float cell_width(float text_width, float min_width) {
  return (text_width - min_width >= kLevelLow) ? text_width : min_width;
}

}  // namespace

void text_box_init(TextBox* box) {
  for (TextBoxLine& item : box->lines) item = kDefaultItem;
  box->bytes_used = 0;
  box->lines_used = 0;
}

void text_box_clear(TextBox* box) {
  box->bytes_used = 0;
  box->lines_used = 0;
}

// Uses up an item but no buffer bytes; the reset matters because a cleared box still holds the old
// fields.
TextBoxLine* text_box_new_line(TextBox* box) {
  if (box->lines_used >= kTextBoxItems) return nullptr;
  TextBoxLine* item = &box->lines[box->lines_used++];
  *item = kDefaultItem;
  return item;
}

// The item is claimed before the buffer is looked at, so a full buffer still yields an item that
// can be laid out.
TextBoxLine* text_box_add_printf(TextBox* box, const Vec4& colour, const char* format, ...) {
  TextBoxLine* item = text_box_new_line(box);
  if (item == nullptr) return nullptr;
  if (box->bytes_used < kTextBoxBytes) {
    char* at = box->text + box->bytes_used;
    const size_t room = static_cast<size_t>(kTextBoxBytes - box->bytes_used);
    va_list args;
    va_start(args, format);
    const int length = text_vformat(at, room, format, args);
    va_end(args);
    if (length < 0) at[0] = '\0';  // a format error shows as an empty text
    item->text = at;
    // The length excludes the terminator. With 500 bytes used, room is 12: a length of 11 fits and
    // brings bytes_used to 512, while 12 is cut.
    if (length >= 0 && static_cast<size_t>(length) >= room) {
      box->bytes_used = kTextBoxBytes;  // cut to fit: the buffer is full
    } else {
      // The extra byte is the terminator; a format error uses up just that one.
      box->bytes_used += (length > 0 ? length : 0) + 1;
    }
  } else {
    item->text = kTextBoxEmptyText;
  }
  item->colour = colour;
  return item;
}

TextBoxLine* text_box_add_string(TextBox* box, const Vec4& colour, uint32_t id) {
  TextBoxLine* item = text_box_new_line(box);
  if (item == nullptr) return nullptr;
  item->text = strings_get(id);
  item->colour = colour;
  return item;
}

// The text must not be null. "a~b" makes two items and uses four bytes; an empty text makes one
// empty item.
TextBoxLine* text_box_add_text(TextBox* box, const Vec4& colour_odd, const Vec4& colour_even,
                               const char* text) {
  // A local write position: bytes_used is only updated on the way out, so each exit decides how
  // much of the buffer is kept.
  int32_t at = box->bytes_used;
  if (at >= kTextBoxBytes) return nullptr;
  int32_t piece = at;
  int32_t made = 0;
  for (const char* c = text;; ++c) {
    if (*c == '~' || *c == '\0') {
      if (box->lines_used >= kTextBoxItems) {
        // The piece that gets no item gives its bytes back: a full box changes nothing.
        box->bytes_used = piece;
        return nullptr;
      }
      TextBoxLine* item = text_box_new_line(box);
      box->text[at++] = '\0';
      item->text = box->text + piece;
      item->colour = (made % 2 == 0) ? colour_odd : colour_even;
      ++made;
      piece = at;
      if (*c == '\0') {
        box->bytes_used = at;
        return item;
      }
    } else {
      box->text[at++] = *c;
    }
    // Checked after each write, so the next one stays inside the buffer. A last piece whose
    // terminator takes the final byte has already returned its item above.
    if (at >= kTextBoxBytes) {
      box->bytes_used = at;
      return nullptr;
    }
  }
}

void text_box_set_colour(TextBox* box, const Vec4& colour) {
  for (int32_t i = 0; i < box->lines_used; ++i) box->lines[i].colour = colour;
}

void text_box_colour_transform(TextBox* box, const Vec4& scale, const Vec4& offset) {
  for (int32_t i = 0; i < box->lines_used; ++i) {
    Vec4& c = box->lines[i].colour;
    // The result is not clamped to any range.
    c.x = std::fma(c.x, scale.x, offset.x);
    c.y = std::fma(c.y, scale.y, offset.y);
    c.z = std::fma(c.z, scale.z, offset.z);
    c.w = std::fma(c.w, scale.w, offset.w);
  }
}

float text_box_measure(const TextBox* box, float sx) {
  return text_items_measure(box->lines, box->lines_used, sx);
}

void text_box_draw_row(const TextBox* box, float x, float y, float sx, float sy, int32_t align,
                       float max_width) {
  text_items_draw_row(box->lines, box->lines_used, x, y, sx, sy, align, max_width);
}

float text_items_measure(const TextBoxLine* items, int32_t count, float sx) {
  float width = kLevelLow;
  for (int32_t i = 0; i < count; ++i) {
    const TextBoxLine& item = items[i];
    // text_items_draw_row advances its pen by the same three parts, so a change here must be made
    // there too.
    width += item.gap_before + cell_width(item_text_width(item, sx), item.min_width) +
             item.gap_after;
  }
  return width;
}

void text_items_draw_row(const TextBoxLine* items, int32_t count, float x, float y, float sx,
                         float sy, int32_t align, float max_width) {
  float m = text_items_measure(items, count, sx);
  const bool limited = !(max_width < kLevelLow);
  if (limited && m > max_width) {
    // A gapless row 400 wide at sx 2 with max_width 200 gets sx 1. Setting m to max_width leaves
    // no slack for a spring.
    sx = max_width * (sx / m);
    m = max_width;
  }
  bool has_spring = false;
  for (int32_t i = 0; i < count; ++i) has_spring |= items[i].align == kTextItemSpring;

  float x0 = x;
  if (align != kTextRowStart) {
    const float factor = align == kTextRowEnd       ? kLevelHigh
                         : align == kTextRowCentred ? kTextHalf
                                                    : kLevelLow;
    // A spring stretches the row to max_width, so the row is placed by that width and not by its
    // measured one.
    const float w = (has_spring && max_width > kLevelLow) ? max_width : m;
    x0 = x - factor * w;
  }

  float pen = kLevelLow;
  for (int32_t i = 0; i < count; ++i) {
    const TextBoxLine& item = items[i];
    const float f = pen + item.gap_before;
    if (item.text == nullptr) {
      // With max_width 300 and m 180, a spring moves the pen on by 120. Without a limit it is an
      // ordinary blank of min_width.
      pen = (item.align == kTextItemSpring && limited) ? f + (max_width - m) : f + item.min_width;
    } else {
      const float w = item_text_width(item, sx);
      const float n = cell_width(w, item.min_width);
      // Text 60 wide in a cell of 100 starts 40 in when right-aligned.
      const float offset = item.align == kTextItemRight      ? n - w
                           : item.align == kTextItemCentred ? (n - w) * kTextHalf
                                                             : kLevelLow;
      // The item's scale affects x only; all items share the row's sy.
      text_printf(x0 + f + offset, y, item.scale * sx, sy, item.colour, kTextBoxItemFormat,
                  item.text);
      pen = f + n;
    }
    pen += item.gap_after;
  }
}

}  // namespace title

// Keeps the wide-line vertices of texts drawn unchanged frame after frame (the HUD's labels and
// values), so a repeat copies them into the text pair instead of laying out and computing every
// stroke again. A text is kept from its second unchanged sight on, so texts that move or fade
// every frame cost one key compare and nothing more.
//
// Fixed storage, nothing allocated; when the vertex store is full it is emptied and the texts
// still drawn are kept again from their next sight. Main thread only.
#pragma once

#include <cstdint>

#include "foundation/vector_types.h"

namespace title {

// Everything a wide-line text's vertices depend on besides the font: the formatted text, the
// call's place, scales, fit width (negative: none), alignment and colour, and the look the wide
// lines and the advances read at draw time.
struct TextRunKey {
  const char* text;  // NUL-terminated, at most kTextLineChars characters
  float x, y, sx, sy, max_width;
  uint32_t align;
  Vec4 colour;
};

// What the cache holds for a key.
enum class TextRunState {
  kFirstSight,  // not seen unchanged just before: draw it directly
  kRecord,      // seen unchanged: record it, then replay it
  kKept,        // its vertices are kept: replay it
};
struct TextRunFound {
  int32_t entry;
  TextRunState state;
};

// Finds the key (with the current look) or gives it the least recently used entry.
TextRunFound text_run_cache_find(const TextRunKey& key);
// Keeps in `entry` the strokes of its text laid out from (x, y) at scales (sx, sy) as the glyph
// drawers lay it out; false (nothing kept) when they do not fit in the store.
bool text_run_cache_record(int32_t entry, const char* text, float x, float y, float sx, float sy,
                           const Vec4& colour);
// Writes the kept vertices of `entry` into `text_line_core_batch` and `text_line_halo_batch`,
// reserving as the wide lines would stroke by stroke.
void text_run_cache_replay(int32_t entry);
// Forgets every text; for a change of the font tables.
void text_run_cache_clear();

}  // namespace title

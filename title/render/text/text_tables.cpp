// The font tables: glyph records, the character map and the small-capital flags.
#include <cstring>

#include "render/text/stroke_text.h"
#include "render/text/text_run_cache.h"

namespace title {

Glyph glyph_table[kGlyphTableSize];
uint8_t glyph_index_map[256];
uint8_t glyph_full_size[256];
uint8_t text_kerning_off = 0;

namespace {

int32_t count_strokes(const Glyph& glyph) {
  int32_t n = 0;
  while (n < kGlyphStrokeSlots && !(glyph.strokes[n].x0 < kTextStrokeEnd)) ++n;
  return n;
}

// Accented lower-case letters of Windows-1252 and the capitals they draw as small capitals:
// {first, last, first source}.
struct AliasRange {
  uint8_t first, last, source;
};
constexpr AliasRange kAccentAliases[] = {
    {0xE0, 0xEF, 0xC0},  // a-grave .. i-diaeresis
    {0xF1, 0xF6, 0xD1},  // n-tilde .. o-diaeresis
    {0xF8, 0xF8, 0xD8},  // o-slash
    {0x9C, 0x9C, 0x8C},  // oe
    {0xF9, 0xFC, 0xD9},  // u-grave .. u-diaeresis
};

}  // namespace

void text_init() {
  text_run_cache_clear();
  std::memset(glyph_full_size, 1, sizeof glyph_full_size);
  std::memset(glyph_index_map, 0, sizeof glyph_index_map);
  std::memset(glyph_table, 0, sizeof glyph_table);
  // Only the records the font has: the table's last slots stay empty and claim no code.
  for (int i = 0; i < kFontGlyphCount; ++i) {
    Glyph& glyph = glyph_table[i];
    glyph = kFontGlyphs[i];
    glyph.stroke_count = count_strokes(glyph);
    const uint8_t c = static_cast<uint8_t>(glyph.code & 0xFF);
    glyph_index_map[c] = static_cast<uint8_t>(i);
    if (c >= 'A' && c <= 'Z') {
      glyph_index_map[c + 32] = static_cast<uint8_t>(i);
      glyph_full_size[c + 32] = 0;
    }
  }
  for (const AliasRange& range : kAccentAliases) {
    for (int c = range.first; c <= range.last; ++c) {
      text_glyph_alias(static_cast<uint8_t>(c), static_cast<uint8_t>(range.source + (c - range.first)));
    }
  }
}

void text_glyph_alias(uint8_t character, uint8_t source) {
  glyph_index_map[character] = glyph_index_map[source];
  glyph_full_size[character] = 0;
  text_run_cache_clear();
}

}  // namespace title

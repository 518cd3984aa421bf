// Advance of a character with its letter spacing, kerning pairs and control codes; measuring.
#include <array>

#include "render/device/render_constants.h"
#include "render/text/stroke_text.h"

namespace title {

namespace {

// 'a' (97) becomes 'A' (65). Accented letters pass through unchanged.
uint8_t fold_lower(uint8_t c) { return (c >= 'a' && c <= 'z') ? static_cast<uint8_t>(c - 32) : c; }

struct KernPair {
  uint8_t first, second;
  float spacing;
};
// Pairs are ordered, so W before A and A before W need a row each. Letters are listed as capitals
// because callers fold both characters before the lookup.
constexpr KernPair kKernPairs[] = {
    {'W', 'A', kTextKernA}, {'W', kTextCodeHalfHeight, kTextKernB},
    {'A', 'W', kTextKernA}, {'A', 'V', kTextKernA},
    {'A', 'T', kTextKernC}, {'A', 'Y', kTextKernD},
    {'L', 'V', kTextKernA}, {'L', 'Y', kTextKernA},
    {'L', 'T', kTextKernB}, {'V', 'A', kTextKernA},
    {'T', 'A', kTextKernC}, {'F', 'A', kTextKernC},
    {'Y', 'A', kTextKernD},
};

// Whether c starts any kerning pair: most characters do not, and skip the table.
constexpr bool starts_pair(uint8_t c) {
  for (const KernPair& pair : kKernPairs) {
    if (pair.first == c) return true;
  }
  return false;
}
// Evaluated at compile time from the pair table, so a new pair needs no second edit. With 256
// entries, every uint8_t is a valid subscript.
constexpr auto kStartsPair = [] {
  std::array<bool, 256> starts{};
  for (int c = 0; c < 256; ++c) starts[c] = starts_pair(static_cast<uint8_t>(c));
  return starts;
}();

// No pair has 0 as its second character, so the last character of a text gets kLevelLow.
float letter_spacing(uint8_t c, uint8_t next) {
  if (text_kerning_off == 0 && kStartsPair[c]) {
    for (const KernPair& pair : kKernPairs) {
      if (pair.first == c && pair.second == next) return pair.spacing;
    }
  }
  return next == 0 ? kLevelLow : kTextSpacing;
}

}  // namespace

float text_char_advance(uint8_t c, uint8_t next, uint32_t& state) {
  if (c == kTextCodeRaise) {
    state ^= kTextRaised;
    return kLevelLow;
  }
  if (c == kTextCodeHalfHeight) {
    state ^= kTextHalfHeight;
    return kLevelLow;
  }
  float scale;
  // Plain lower-case letters are small capitals without consulting glyph_full_size; the other
  // codes, accented letters included, take their size from that table.
  if (c >= 'a' && c <= 'z') {
    c = fold_lower(c);
    scale = kWideHalfFactor;
  } else {
    scale = glyph_full_size[c] == 0 ? kWideHalfFactor : kLevelHigh;
  }
  // Folding next lets "Wa" find the W, A pair. The spacing is added after scaling, so small
  // capitals do not narrow it.
  const float spacing = letter_spacing(c, fold_lower(next));
  return glyph_table[glyph_index_map[c]].advance * scale + spacing;
}

float text_measure(const char* text) {
  float width = kLevelLow;
  if (text == nullptr) return width;
  uint32_t state = 0;
  for (const auto* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p) {
    width += text_char_advance(p[0], p[1], state);
  }
  return width;
}

float text_measure_n(const char* text, int32_t n) {
  float width = kLevelLow;
  if (text == nullptr) return width;
  uint32_t state = 0;
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  for (int32_t i = 0; i < n && p[i] != 0; ++i) {
    // With n = 2 on "ABC", B is measured as if the text ended there, without spacing towards C.
    const uint8_t next = (i + 1 < n) ? p[i + 1] : 0;
    width += text_char_advance(p[i], next, state);
  }
  return width;
}

}  // namespace title

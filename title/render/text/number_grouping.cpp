// Numbers shown to the player: decimal digits grouped by threes with the language's separator.
#include <cstdint>

#include "render/text/glyph_codes.h"
#include "render/text/stroke_text.h"
#include "strings/string_slots.h"

namespace title {

namespace {

constexpr int kGroupingSlots = 8;
constexpr int kGroupingSlotChars = 32;
// The longest text, INT64_MIN with its separators, is 26 characters plus the terminator.
char grouping_ring[kGroupingSlots][kGroupingSlotChars];
int32_t grouping_ring_index = 0;

char group_separator(uint32_t language) {
  switch (language) {
    case 3:  // German
    case 5:  // Spanish
    case 6:  // Italian
      return '.';
    case 4:  // French: a narrow blank glyph
      return static_cast<char>(kGlyphDigitSep);
    default:  // English, Japanese and anything else
      return ',';
  }
}

}  // namespace

const char* number_to_text_grouped(int64_t n) {
  return number_to_text_grouped_in(n, strings_current_language());
}

const char* number_to_text_grouped_in(int64_t n, uint32_t language) {
  grouping_ring_index = (grouping_ring_index + 1) % kGroupingSlots;
  char* slot = grouping_ring[grouping_ring_index];
  // Only the digits are grouped, so a minus sign never gets a separator of its own; the
  // magnitude is taken unsigned so INT64_MIN prints in full.
  // The HUD groups its scores every frame: the digits come straight from the magnitude, last
  // first, without a formatting call.
  uint64_t magnitude = n < 0 ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
  const char separator = group_separator(language);
  char* out = slot + kGroupingSlotChars - 1;
  *out = '\0';
  for (int copied = 1;; ++copied) {
    *--out = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
    if (magnitude == 0) break;
    if (copied % 3 == 0) *--out = separator;
  }
  if (n < 0) *--out = '-';
  return out;
}

}  // namespace title

#include "strings/string_slots.h"

namespace title {

namespace {

struct WideCode {
  uint16_t unit;
  uint8_t code;
};

// Units above 255 the font can show. Windows-1252 gives the ligatures their own codes (the
// lower-case one draws as a small capital); punctuation becomes its ASCII look-alike, since the
// font draws no typographic forms. Truncating to the low byte instead would turn U+2019 into
// a player mark and U+2014 into a slot glyph.
constexpr WideCode kWideCodes[] = {
    {0x0152, 0x8C}, {0x0153, 0x9C},                                   // OE, oe
    {0x2018, '\''}, {0x2019, '\''}, {0x201A, '\''}, {0x201B, '\''},   // single quotes
    {0x2032, '\''}, {0x201C, '"'},  {0x201D, '"'},  {0x201E, '"'},    // prime, double quotes
    {0x201F, '"'},  {0x2033, '"'},  {0x2039, '<'},  {0x203A, '>'},    // double prime, angles
    {0x2010, '-'},  {0x2011, '-'},  {0x2012, '-'},  {0x2013, '-'},    // hyphens, dashes
    {0x2014, '-'},  {0x2015, '-'},  {0x2212, '-'},  {0x2026, '.'},    // minus, ellipsis
};

}  // namespace

uint8_t strings_narrow_unit(uint16_t unit) {
  if (unit < 0x100) return static_cast<uint8_t>(unit);
  for (const WideCode& wide : kWideCodes) {
    if (wide.unit == unit) return wide.code;
  }
  return '?';
}

}  // namespace title

// The stroke font: every text of the game drawn as short line segments, through wide lines into
// the text pair (`text_line_core_batch`, `text_line_halo_batch`) or, for labels floating in the
// world, through glow lines into the object pair. The drawers only write into open batches.
//
// Texts are 8-bit (Windows-1252). The font has capitals only: lower-case letters and the accented
// lower-case letters draw their capital as a small capital (scaled by kWideHalfFactor, lowered by
// kTextRaise so it ends on the baseline). Control codes 4 and 7 toggle, for the rest of one run
// of text, the raised state and the half-height state; they draw nothing and advance by
// kLevelLow. A code no glyph claims draws the replacement mark (glyph 0), logged once per code.
//
// Text units: a glyph is `advance` wide and one line high before scaling; a text drawn with
// scales (sx, sy) is advance x sx wide per glyph and sy high. y grows down the line: the pen y is
// the capital line, y + sy the baseline.
//
// Main thread only; the tables are read-only after `text_init`.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "foundation/vector_types.h"
#include "render/text/font_glyphs.h"

namespace title {

// ---- Font tables (built once by text_init) ---------------------------------------------------
// The font's records (kFontGlyphCount of them are filled; `stroke_count` is recounted).
extern Glyph glyph_table[kGlyphTableSize];
// Character code -> glyph index; 0 (the replacement mark) for codes no glyph claims.
extern uint8_t glyph_index_map[256];
// 1: drawn at full size; 0: drawn as a small capital.
extern uint8_t glyph_full_size[256];
// While nonzero the kerning pairs are not applied. Callers set and reset it.
extern uint8_t text_kerning_off;

// Bits of a run's control state; a run starts at 0, so a code left open ends with its text.
inline constexpr uint32_t kTextRaised = 1u;      // toggled by code 4
inline constexpr uint32_t kTextHalfHeight = 2u;  // toggled by code 7
inline constexpr uint8_t kTextCodeRaise = 4;
inline constexpr uint8_t kTextCodeHalfHeight = 7;

// Builds the tables from the font; once at start-up, before any text is drawn.
void text_init();
// Makes `character` draw the glyph of `source` as a small capital.
void text_glyph_alias(uint8_t character, uint8_t source);

// The advance of `c` before x scaling, with the letter spacing towards `next` (0 at the end of a
// text, where the spacing is kLevelLow). Toggles `state` for codes 4 and 7.
float text_char_advance(uint8_t c, uint8_t next, uint32_t& state);
// The unscaled width of a NUL-terminated text; kLevelLow for "" (and for null).
float text_measure(const char* text);
// The unscaled width of the first n characters (the n-th counts as the last); kLevelLow for
// n <= 0. Stops early at a NUL.
float text_measure_n(const char* text, int32_t n);

// Lays text out as the drawers do, from (x, y) at scale (sx, sy), and hands every stroke to
// `sink` instead of drawing it: core_only marks a button glyph's letter, which the drawers draw
// without glow. Returns the advance. Lets a drawer outside the renderer show the same letters.
using TextStrokeSink = void (*)(void* context, float x0, float y0, float x1, float y1,
                                bool core_only);
float text_layout_strokes(const char* text, float x, float y, float sx, float sy,
                          TextStrokeSink sink, void* context);

// Draws `c` with its origin at (x, y) through wide lines and returns its scaled advance (add it
// to x for the next character). The strokes of the button glyphs 3 (from index 4) and 5 (from
// index 5) draw core-only.
float text_draw_glyph(float x, float y, float sx, float sy, uint8_t c, const Vec4& colour,
                      uint8_t next, uint32_t& state);
// The same through glow lines into the object pair (cap factor kQueuedCapFactor), no core-only
// strokes.
float text_draw_glyph_glow(float x, float y, float sx, float sy, uint8_t c, const Vec4& colour,
                           uint8_t next, uint32_t& state);

// The printf family: formats into a 256-byte buffer (a longer text is cut to 255 characters and
// terminated), then draws it. Texts that come from data must be passed as the argument of "%s",
// never as the format. Right alignment ends the text at x, centring centres it on x; the fit
// members shrink the x scale (only) so the text is at most max_width wide (a negative or NaN
// max_width sets no limit). `text_printf` and `text_printf_glow` do not measure. The wide-line
// members copy a text drawn the same way in a row from the run cache (text_run_cache.h).
#define ZEV_TEXT_PRINTF_FORMAT(f) __attribute__((format(printf, f, f + 1)))
void text_printf(float x, float y, float sx, float sy, const Vec4& colour, const char* format,
                 ...) ZEV_TEXT_PRINTF_FORMAT(6);
void text_printf_right(float x, float y, float sx, float sy, const Vec4& colour,
                       const char* format, ...) ZEV_TEXT_PRINTF_FORMAT(6);
void text_printf_centred(float x, float y, float sx, float sy, const Vec4& colour,
                         const char* format, ...) ZEV_TEXT_PRINTF_FORMAT(6);
void text_printf_fit(float x, float y, float sx, float sy, float max_width, const Vec4& colour,
                     const char* format, ...) ZEV_TEXT_PRINTF_FORMAT(7);
void text_printf_fit_right(float x, float y, float sx, float sy, float max_width,
                           const Vec4& colour, const char* format, ...) ZEV_TEXT_PRINTF_FORMAT(7);
void text_printf_fit_centred(float x, float y, float sx, float sy, float max_width,
                             const Vec4& colour, const char* format, ...)
    ZEV_TEXT_PRINTF_FORMAT(7);
void text_printf_glow(float x, float y, float sx, float sy, const Vec4& colour,
                      const char* format, ...) ZEV_TEXT_PRINTF_FORMAT(6);
#undef ZEV_TEXT_PRINTF_FORMAT
// What text_printf_centred(x, y, sx, sy, colour, "%s", text) draws, for a text whose scale or
// colour changes every frame (the fading floating scores): straight through the glyph drawers,
// never looked up in the run cache, which could only ever see it once (and would give it an
// entry a steady text holds). `width` is text_measure(text) * sx, which the caller has measured
// already; `text` has at most kTextLineChars characters.
void text_draw_centred_direct(float x, float y, float sx, float sy, float width,
                              const Vec4& colour, const char* text);
// What one call of the printf family or one wrapped paragraph (text_paragraph.h) drew: the
// formatted text before alignment and wrapping, with the call's place, scales and colour.
struct TextDrawCall {
  float x, y, sx, sy;
  const Vec4* colour;
  const char* text;  // valid during the observer call only
};
// Tests: every such call is also passed here, after formatting (null: none). Costs one test per
// call when unset.
using TextDrawObserver = void (*)(const TextDrawCall& call);
void text_set_draw_observer(TextDrawObserver observer);
void text_observe_draw(float x, float y, float sx, float sy, const Vec4& colour, const char* text);

// vsnprintf into `out` (room >= 1 bytes), with its result: the whole text's length, or negative
// for a format error. A format of exactly "%s" with a non-null argument is copied without
// vsnprintf's set-up (the printf family and the text boxes take most of their texts so).
int text_vformat(char* out, size_t room, const char* format, va_list args);

// Formatted texts are cut to this many characters (plus the terminator).
inline constexpr int kTextLineChars = 255;

// n as decimal text with the current language's separator between groups of three digits (a
// minus sign is never followed by a separator). The text lives in a ring of 8 slots: the ninth
// call reuses the first call's slot.
const char* number_to_text_grouped(int64_t n);
// The same for a given language id (1 English, 2 Japanese, 3 German, 4 French, 5 Spanish,
// 6 Italian; any other groups like English). French joins groups with code 1, a narrow blank.
const char* number_to_text_grouped_in(int64_t n, uint32_t language);

}  // namespace title

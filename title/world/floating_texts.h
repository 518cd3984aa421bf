// Floating texts: short labels left where something happened (the points of a kill, a pickup
// milestone, a power-up's name). Two stores: a ring of 64 short texts that each live a fixed
// number of updates, and a table of 40 longer texts that live a given time. Texts never move.
// Created on the main thread during the update, aged by particle worker 0 while the main thread
// waits, drawn on the main thread: the three never overlap, so there is no lock.
#pragma once

#include <cstdint>

#include "foundation/vector_types.h"

namespace title {

struct FloatingText {
  float x;
  float y;
  char text[16];  // at most 15 characters, terminated
  float scale;
  int32_t colour;  // preset 0..4
};

struct TimedFloatingText {
  char text[32];  // at most 31 characters, terminated
  float x;
  float y;
  float lifetime;
  float age;  // the slot is free once age >= lifetime
  int32_t colour;  // 0..4 a preset, anything else white
};

inline constexpr int32_t kFloatingRingSize = 64;
inline constexpr int32_t kFloatingRingHistory = 32;
inline constexpr int32_t kTimedFloatingTexts = 40;
// How many ring texts may be alive at once; at most the ring's size, or it overwrites live ones.
inline constexpr int32_t floating_ring_free_initial = 48;
static_assert(floating_ring_free_initial <= kFloatingRingSize);

extern FloatingText floating_ring[kFloatingRingSize];
extern int32_t floating_ring_head;
extern int32_t floating_ring_tail;
extern int32_t floating_ring_free;
extern int32_t floating_ring_created;
extern int32_t floating_ring_history[kFloatingRingHistory];
extern int32_t floating_ring_history_index;
extern TimedFloatingText floating_timed_texts[kTimedFloatingTexts];

// Adds a ring text while floating_ring_free is positive (else nothing, no counter changes).
void floating_text_printf_a(const Point2& position, float scale, int32_t colour,
                            const char* format, ...) __attribute__((format(printf, 4, 5)));
// Fills the first free timed slot, if any.
void floating_text_printf_b(const Point2& position, float lifetime, int32_t colour,
                            const char* format, ...) __attribute__((format(printf, 4, 5)));
// Closes the ring's frame, retires the frame closed 31 updates earlier, ages the timed texts by
// the frame time. Worker 0, once per released frame.
void floating_texts_update();
// Every live text, ring first, fading and shrinking as it expires, into the text line pair.
void floating_texts_draw();
// Empties both stores and restores the ring's free count (world tests and the globals' build).
void floating_texts_reset();

// Look of the texts.
inline constexpr float ring_fade_step = 1.0f / 32.0f;  // fade reaches 1 - (31/32)^2 at the end
inline constexpr float text_base_scale = 14.0f;  // world units: a glyph is one unit high unscaled
inline constexpr float text_lift = 0.5f;
// Room kept between a floating text's box and the arena's walls.
inline constexpr float text_wall_margin = 8.0f;
inline constexpr float text_tint_full = 1.0f;
inline constexpr float text_tint_a = 0.8f;
inline constexpr float text_tint_b = 0.3f;
inline constexpr float text_tint_c = 0.5f;
inline constexpr float text_tint_d = 0.2f;
inline constexpr float text_tint_e = 0.4f;
inline constexpr float text_tint_f = 0.6f;
inline constexpr float text_alpha_preset0 = 1.0f;

// A timed text's fade: 1 until one unit of time before it expires, then 1 - k squared.
float floating_text_timed_fade(const TimedFloatingText& text);
// The colour of preset `colour` for fade f (q = f squared); `timed` picks the table's preset 4,
// and any preset outside 0..4 of a timed text is white.
Vec4 floating_text_colour(int32_t colour, float f, bool timed);

}  // namespace title

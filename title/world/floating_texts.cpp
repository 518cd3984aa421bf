/*
 * Keeps and draws short texts that shrink and fade in the arena. Ring texts live for a fixed
 * number of updates: the history counts how many were created before each update, and the same
 * count later retires them from the tail. Timed texts sit in separate slots and age by frame_time
 * up to their own lifetime. floating_texts_update has to run once per frame for either kind to
 * age, and a ring text is first drawn after the update that records it.
 */
#include "world/floating_texts.h"

#include <cassert>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "foundation/frame_clock.h"
#include "render/text/stroke_text.h"
#include "world/arena.h"

namespace title {

FloatingText floating_ring[kFloatingRingSize] = {};
int32_t floating_ring_head = 0;
int32_t floating_ring_tail = 0;
int32_t floating_ring_free = floating_ring_free_initial;
int32_t floating_ring_created = 0;
int32_t floating_ring_history[kFloatingRingHistory] = {};
int32_t floating_ring_history_index = 0;
TimedFloatingText floating_timed_texts[kTimedFloatingTexts] = {};

namespace {

// Moves the span [lo, lo + size) inside +-room, as little as it can: a span wider than the room
// is centred on 0.
float keep_within(float lo, float size, float room) {
  // With a room of 10 a size of 30 starts at -15; with a room of 100 a span from 90 of size 30
  // moves to 70.
  if (!(room * 2.0f > size)) return -0.5f * size;
  if (lo < -room) return -room;
  if (lo + size > room) return room - size;
  return lo;
}

// A text near a wall is moved along it until its whole box lies inside the arena. A ring text
// shrinks and fades every update, so its strokes are new each frame: it skips the run cache,
// which only pays for texts drawn unchanged.
void draw_one(const char* text, float x, float y, float s, float scale, const Vec4& colour,
              bool changing) {
  const float size = s * scale;
  const float width = text_measure(text) * size;
  // Works on the left edge, while the drawing calls take the centre; x is rewritten only if the
  // edge moved, so a text clear of the walls keeps its exact place.
  const float left = keep_within(x - 0.5f * width, width, arena_extent_x - text_wall_margin);
  if (left != x - 0.5f * width) x = left + 0.5f * width;
  const float top = keep_within(y - text_lift * s, size, arena_extent_y - text_wall_margin);
  if (changing) {
    text_draw_centred_direct(x, top, size, size, width, colour, text);
  } else {
    // The finished text goes through "%s" so that a percent sign in it is not read as a format.
    text_printf_centred(x, top, size, size, colour, "%s", text);
  }
}

}  // namespace

// Ring, history and counters are cleared together, since an old history entry would later move the
// tail past texts that no longer exist. Zeroed timed slots count as free because age 0 >= lifetime
// 0.
void floating_texts_reset() {
  std::memset(floating_ring, 0, sizeof(floating_ring));
  std::memset(floating_ring_history, 0, sizeof(floating_ring_history));
  std::memset(floating_timed_texts, 0, sizeof(floating_timed_texts));
  floating_ring_head = 0;
  floating_ring_tail = 0;
  floating_ring_free = floating_ring_free_initial;
  floating_ring_created = 0;
  floating_ring_history_index = 0;
}

void floating_text_printf_a(const Point2& position, float scale, int32_t colour,
                            const char* format, ...) {
  // A full ring drops the new text and leaves the older ones alone.
  if (floating_ring_free <= 0) return;
  FloatingText& slot = floating_ring[floating_ring_head];
  va_list args;
  va_start(args, format);
  // Cuts a text that is too long for the slot and still ends it with a zero.
  std::vsnprintf(slot.text, sizeof(slot.text), format, args);
  va_end(args);
  slot.x = position.x;
  slot.y = position.y;
  slot.scale = scale;
  slot.colour = colour;
  floating_ring_created += 1;
  floating_ring_free -= 1;
  floating_ring_head = (floating_ring_head + 1) % kFloatingRingSize;
}

void floating_text_printf_b(const Point2& position, float lifetime, int32_t colour,
                            const char* format, ...) {
  for (TimedFloatingText& slot : floating_timed_texts) {
    // A slot is free once its age has reached its lifetime. If none is free the loop runs out and
    // the text is dropped; a lifetime of zero or less leaves the slot free at once.
    if (!(slot.age >= slot.lifetime)) continue;
    va_list args;
    va_start(args, format);
    std::vsnprintf(slot.text, sizeof(slot.text), format, args);
    va_end(args);
    slot.x = position.x;
    slot.y = position.y;
    slot.colour = colour;
    slot.lifetime = lifetime;
    slot.age = 0.0f;
    return;
  }
}

void floating_texts_update() {
  floating_ring_history[floating_ring_history_index] = floating_ring_created;
  floating_ring_history_index = (floating_ring_history_index + 1) % kFloatingRingHistory;
  floating_ring_created = 0;
  // After the step forward the index points at the oldest entry, written 31 updates ago. If three
  // texts were counted then, the tail and the free count both move on by 3, and the next update
  // overwrites the entry.
  const int32_t retired = floating_ring_history[floating_ring_history_index];
  floating_ring_tail = (floating_ring_tail + retired) % kFloatingRingSize;
  floating_ring_free += retired;
  // Each text is retired once, by the history entry that counted it.
  assert(floating_ring_free >= 0 && floating_ring_free <= floating_ring_free_initial &&
         "floating text ring's free count out of range");
  for (TimedFloatingText& slot : floating_timed_texts) {
    if (slot.age < slot.lifetime) slot.age += frame_time;
  }
}

float floating_text_timed_fade(const TimedFloatingText& text) {
  // Holds full strength until the last 1.0 of the lifetime: with a lifetime of 3, age 2 gives 1,
  // age 2.5 gives 0.75 and age 3 gives 0. A lifetime below 1 starts already faded.
  float k = text.age - text.lifetime + 1.0f;
  if (k < 0.0f) k = 0.0f;
  return 1.0f - k * k;
}

Vec4 floating_text_colour(int32_t colour, float f, bool timed) {
  // The main channel falls with f and the others with its square, so a fading text drifts towards
  // its main colour: f = 0.5 leaves 0.5 of one and 0.25 of the rest. Alpha does not fade.
  const float q = f * f;
  switch (colour) {
    case 0: return {text_tint_full * f, text_tint_a * q, 0.0f, text_alpha_preset0};
    case 1: return {text_tint_full * f, text_tint_c * q, text_tint_d * q, 1.0f};
    case 2: return {text_tint_d * q, text_tint_a * q, text_tint_full * f, 1.0f};
    case 3: return {text_tint_full * f, text_tint_a * q, text_tint_d * q, 1.0f};
    case 4:
      return timed ? Vec4{text_tint_e * q, text_tint_full * f, text_tint_f * q, 1.0f}
                   : Vec4{text_tint_b * q, text_tint_full * f, text_tint_c * q, 1.0f};
    default: return {1.0f, 1.0f, 1.0f, 1.0f};
  }
}

void floating_texts_draw() {
  // Entries are walked from oldest to newest, the order in which the texts were written, so p
  // stays in step with the counts. Step 0, the entry just retired, is left out.
  int32_t p = floating_ring_tail;
  for (int32_t step = 1; step < kFloatingRingHistory; ++step) {
    const int32_t entry = (floating_ring_history_index + step) % kFloatingRingHistory;
    const int32_t n = kFloatingRingHistory - step;  // 31 for the oldest entry, 1 for the newest
    const int32_t count = floating_ring_history[entry];
    if (count <= 0) continue;
    const float k = static_cast<float>(n) * ring_fade_step;
    const float f = 1.0f - k * k;
    const float s = f * text_base_scale;
    for (int32_t i = 0; i < count; ++i) {
      const FloatingText& t = floating_ring[p];
      draw_one(t.text, t.x, t.y, s, t.scale, floating_text_colour(t.colour, f, false), true);
      p = (p + 1) % kFloatingRingSize;
    }
  }
  for (const TimedFloatingText& t : floating_timed_texts) {
    // Also skips slots that were never used, whose age and lifetime are both 0.
    if (!(t.age < t.lifetime)) continue;
    const float f = floating_text_timed_fade(t);
    const float s = f * text_base_scale;
    draw_one(t.text, t.x, t.y, s, 1.0f, floating_text_colour(t.colour, f, true), false);
  }
}

}  // namespace title

// The object model's calls into its neighbours at kills and collections: line debris, floating
// texts, cues and awards. Each forwards to the neighbour that owns it and, when an observer is
// set, reports the call first, so tests see what a kill or a collection asked for and in which
// order. Main thread only.
#pragma once

#include <cstdint>

#include "audio/cues/cue_ids.h"
#include "foundation/datamodule/data_schema.h"
#include "foundation/vector_types.h"

namespace title {

// The one-argument format every award, effect and label text is printed through: texts from the
// data are always its argument, never a format.
inline constexpr const char* text_format_plain = "%s";

struct ObjectCall {
  enum Kind : uint8_t { kDebris, kTextA, kTextB, kCue, kAchievement, kBurst, kLevel };
  Kind kind;
  int32_t id;        // cue id; colour selector of a text; award bits; burst count; level
  Point2 at;         // debris origin or text position
  Point2 velocity;   // debris velocity
  Vec4 colour;       // debris colour
  float scale;       // text scale; burst speed
  const char* text;  // a text's formatted argument; valid during the report only
  const Shape* edge_data;  // the debris' edge data (null: none)
};

using ObjectCallObserver = void (*)(const ObjectCall& call, void* context);
// Tests: reports every call to `observer` (null: none).
void object_calls_set_observer(ObjectCallObserver observer, void* context);

// Line debris of the edge data placed by the matrix, flying from the origin (factor 1).
void object_debris(const Mat4& matrix, const Shape* edge_data, const Point2& origin,
                   const Point2& velocity, const Vec4& colour);
// A small floating text (first kind; `scale` is its size) or a timed one (second kind; the world
// takes `scale` as its lifetime in seconds), printed through `format` with one text argument.
void object_text_a(const Point2& at, int32_t colour_selector, const char* format, const char* text,
                   float scale);
void object_text_b(const Point2& at, int32_t colour_selector, const char* format, const char* text,
                   float scale);
// A milestone caption: format with two text arguments.
void object_text_b2(const Point2& at, int32_t colour_selector, const char* format,
                    const char* caption, const char* number, float scale);
void object_cue(CueId cue);
// The cue played where it happens: its sound placed at x across the arena.
void object_cue_at(CueId cue, float x);
void object_achievement(int32_t slot, int32_t bits, int32_t flags);
// A particle burst of `count` (times the emitter's scale) at the point, at the speed factor.
void object_burst(const Vec4& at, int32_t count, float speed);
// Reports `level` for the audio level slot keyed by `key` (an Attractor's mass).
void object_level_report(const void* key, int32_t level);

}  // namespace title

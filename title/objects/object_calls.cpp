/*
 * Turns requests from the object model into calls on the debris, text, audio, award and particle
 * code, with an optional tap in front. While an observer is set, a request is first packed into a
 * zeroed ObjectCall on the stack and handed over synchronously; the real call then follows whether
 * or not anyone listened. The observer and its context are the only state kept here. Fields that a
 * kind does not use read as zero.
 */
#include "objects/object_calls.h"

#include <cstdio>

#include "audio/cues/audio_level_slots.h"
#include "audio/cues/audio_services.h"
#include "objects/flow_calls.h"
#include "world/debris.h"
#include "world/effects.h"
#include "world/floating_texts.h"
#include "world/particles.h"

namespace title {

namespace {

ObjectCallObserver call_observer = nullptr;
void* call_context = nullptr;

void Report(const ObjectCall& call) {
  if (call_observer != nullptr) call_observer(call, call_context);
}

ObjectCall TextCall(ObjectCall::Kind kind, const Point2& at, int32_t colour_selector, float scale,
                    const char* text) {
  ObjectCall call{};
  call.kind = kind;
  call.id = colour_selector;
  call.at = at;
  call.scale = scale;
  call.text = text;
  return call;
}

void ReportText(ObjectCall::Kind kind, const Point2& at, int32_t colour_selector,
                const char* format, const char* text, float scale) {
  // Skips the formatting work when nobody listens; the floating text formats its own copy later.
  if (call_observer == nullptr) return;
  // A longer line is cut to 63 characters plus the terminator, in the report only: the world call
  // receives the format and its arguments, not this buffer.
  char line[64];
  std::snprintf(line, sizeof line, format, text);
  Report(TextCall(kind, at, colour_selector, scale, line));
}

}  // namespace

void object_calls_set_observer(ObjectCallObserver observer, void* context) {
  call_observer = observer;
  call_context = context;
}

void object_debris(const Mat4& matrix, const Shape* edge_data, const Point2& origin,
                   const Point2& velocity, const Vec4& colour) {
  if (call_observer != nullptr) {
    ObjectCall call{};
    call.kind = ObjectCall::kDebris;
    call.at = origin;
    call.velocity = velocity;
    call.colour = colour;
    call.edge_data = edge_data;
    Report(call);
  }
  debris_spawn(matrix, edge_data, origin, velocity, colour, 1.0f);
}

void object_text_a(const Point2& at, int32_t colour_selector, const char* format, const char* text,
                   float scale) {
  ReportText(ObjectCall::kTextA, at, colour_selector, format, text, scale);
  floating_text_printf_a(at, scale, colour_selector, format, text);
}

void object_text_b(const Point2& at, int32_t colour_selector, const char* format, const char* text,
                   float scale) {
  ReportText(ObjectCall::kTextB, at, colour_selector, format, text, scale);
  floating_text_printf_b(at, scale, colour_selector, format, text);
}

void object_text_b2(const Point2& at, int32_t colour_selector, const char* format,
                    const char* caption, const char* number, float scale) {
  // Reported as `kTextB` with both arguments already joined, so format "%s %s" with "A" and "10"
  // arrives as the text "A 10", just like a one-argument text.
  if (call_observer != nullptr) {
    char line[64];
    std::snprintf(line, sizeof line, format, caption, number);
    Report(TextCall(ObjectCall::kTextB, at, colour_selector, scale, line));
  }
  floating_text_printf_b(at, scale, colour_selector, format, caption, number);
}

void object_cue(CueId cue) {
  if (call_observer != nullptr) {
    ObjectCall call{};
    call.kind = ObjectCall::kCue;
    call.id = cue_number(cue);
    Report(call);
  }
  audio_play_cue(cue);
}

void object_cue_at(CueId cue, float x) {
  // Must come before the cue, because the placement applies to the next cue played. The report
  // made by `object_cue` carries no x.
  audio_place_next_cue(x);
  object_cue(cue);
}

void object_achievement(int32_t slot, int32_t bits, int32_t flags) {
  if (call_observer != nullptr) {
    ObjectCall call{};
    call.kind = ObjectCall::kAchievement;
    // The slot and flags go to the award call alone; an observer sees just the bits.
    call.id = bits;
    Report(call);
  }
  flow_calls().award(slot, static_cast<uint32_t>(bits), static_cast<uint32_t>(flags));
}

void object_burst(const Vec4& at, int32_t count, float speed) {
  if (call_observer != nullptr) {
    ObjectCall call{};
    call.kind = ObjectCall::kBurst;
    call.id = count;
    // The report keeps x and y, while the emitter gets the whole vector.
    call.at = {at.x, at.y};
    call.scale = speed;
    Report(call);
  }
  effect_emit_plain_burst(at, count, speed);
}

void object_level_report(const void* key, int32_t level) {
  if (call_observer != nullptr) {
    ObjectCall call{};
    call.kind = ObjectCall::kLevel;
    call.id = level;
    // The key is left out, so reports for different keys at the same level look alike.
    Report(call);
  }
  audio_level_slot_report(key, level);
}

}  // namespace title

/*
 * Turns the effect kind stored in a shape into one call of the matching particle effect. Count and
 * speed come from the shape, the position from the caller. The two plain bursts can be diverted to
 * a replacement routine held in a static, while the coloured kinds always go to the emitter.
 */
#include "objects/shape_effects.h"

#include "foundation/datamodule/data_schema.h"
#include "objects/game_log.h"
#include "runtime/kernel/log.h"
#include "world/effects.h"
#include "world/particles.h"

namespace title {

namespace {

BurstRoutine burst_routine = nullptr;
bool unknown_logged = false;

}  // namespace

// Returning the previous routine lets a caller put it back afterwards, so replacements can be
// nested.
BurstRoutine shape_effects_set_burst_routine(BurstRoutine routine) {
  const BurstRoutine previous = burst_routine;
  burst_routine = routine;
  return previous;
}

void call_slot0_if_set(const ShapeRef* shape, const Vec4& position) {
  if (shape == nullptr) return;
  const BurstEffect record{shape->effect_count, shape->effect_speed};
  // The two-colour effects run from the shape's colour to its glow colour, both opaque.
  const Vec4 from{shape->colour.r, shape->colour.g, shape->colour.b, 1.0f};
  const Vec4 to{shape->glow_colour.r, shape->glow_colour.g, shape->glow_colour.b, 1.0f};
  switch (shape->effect) {
    case EffectKind::none:
      return;
    case EffectKind::burst:
      // A replacement gets the same arguments for both burst kinds, so it cannot tell burst from
      // palette_burst.
      if (burst_routine != nullptr) return burst_routine(position, record.count, record.speed);
      return burst_effect_fire(record, position);
    case EffectKind::palette_burst:
      if (burst_routine != nullptr) return burst_routine(position, record.count, record.speed);
      return palette_burst_effect_fire(record, position);
    case EffectKind::colour_burst:
      return effect_emit_variant_a(position, record.count, from, to, record.speed);
    case EffectKind::spray:
      return effect_emit_variant_b(position, record.count, from, to, record.speed);
    default:
      // One flag serves all shapes, so after the first unknown kind any other stays silent too.
      if (!unknown_logged) {
        unknown_logged = true;
        TITLE_LOG_WARN(GameLog(), "Shape %s names kill effect %d, which has no effect code",
                       shape->name != nullptr ? shape->name : "(unnamed)",
                       static_cast<int32_t>(shape->effect));
      }
      return;
  }
}

}  // namespace title

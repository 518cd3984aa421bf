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

BurstRoutine shape_effects_set_burst_routine(BurstRoutine routine) {
  const BurstRoutine previous = burst_routine;
  burst_routine = routine;
  return previous;
}

void call_slot0_if_set(const ShapeRef* shape, const Vec4& position) {
  if (shape == nullptr) return;
  switch (shape->effect) {
    case EffectKind::none:
      return;
    case EffectKind::burst:
      (burst_routine != nullptr ? burst_routine : effect_emit_plain_burst)(
          position, shape->effect_count, shape->effect_speed);
      return;
    default:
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

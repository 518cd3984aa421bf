/*
 * Carries out what follows an entity's death, from visible effects through award and sound to
 * removal. enemy_kill runs the steps in a fixed order under its suppress bits and hands the debris
 * to entity_kill_debris, which can also be called alone. Deletion is requested last because the
 * earlier steps still read the victim.
 */
#include "objects/enemy_kill.h"

#include <cmath>

#include "audio/cues/cue_ids.h"
#include "foundation/datamodule/data_schema.h"
#include "objects/entity.h"
#include "objects/entity_shape.h"
#include "objects/kill_award.h"
#include "objects/kill_marker.h"
#include "objects/object_calls.h"
#include "objects/pickup.h"
#include "objects/shape_effects.h"
#include "objects/world_alloc.h"

namespace title {

void entity_kill_debris(Entity& victim, const KillInfo& info, const Vec4& colour,
                        float near_distance, float rim_factor) {
  const ShapeRef* shape = victim.shape_record();
  if (shape == nullptr) return;
  // Without a source the victim stands in for it: the distance is 0, so the debris starts at its
  // centre and takes its own velocity.
  const GameObject& source = info.source != nullptr ? *info.source : victim;
  Point2 origin = source.position;
  const float dx = source.position.x - victim.position.x;
  const float dy = source.position.y - victim.position.y;
  const float dist = std::sqrt(dx * dx + dy * dy);
  // With a near distance of 1 this also rules out dividing by zero. For a victim at (0, 0) with
  // radius 14 and a source at (100, 0), rim is 14 * 0.9 = 12.6 and the debris starts at (12.6, 0).
  if (dist > near_distance) {
    const float rim = victim.radius * rim_factor;
    origin = {victim.position.x + dx / dist * rim, victim.position.y + dy / dist * rim};
  }
  Mat4 m;
  entity_shape_transform(m, victim);
  object_debris(m, shape->shape.resolve_as<const Shape>(), origin, source.velocity, colour);
}

// In order: the shape's effect and the debris from the rim facing the killer, the kill marker,
// the award and the drops, the kill cue, the deferred deletion; each unless suppressed.
void enemy_kill(Entity* victim, const KillInfo& info, uint32_t suppress) {
  if (victim == nullptr || victim->dead()) return;

  if ((suppress & kKillNoEffects) == 0) {
    if (const ShapeRef* shape = victim->shape_record()) {
      call_slot0_if_set(shape, Vec4{victim->position.x, victim->position.y, 0.0f, 0.0f});
      const Vec4 colour = (suppress & kKillOwnColourDebris) != 0 ? victim->colour
                                                                  : Vec4{1.0f, 1.0f, 1.0f, 1.0f};
      entity_kill_debris(*victim, info, colour, kill_debris_min_distance, kill_debris_rim_factor);
    }
    // Outside the shape test, so a victim whose shape does not resolve still leaves a marker.
    world_alloc<KillMarker>(victim->position);
  }
  if ((suppress & kKillNoAward) == 0) {
    player_award_kill(&info, victim);
    pickups_spawn_for_kill(info, *victim);
  }
  if ((suppress & kKillNoCue) == 0) object_cue_at(kCueEnemyKill, victim->position.x);
  if ((suppress & kKillNoDeletion) == 0) object_defer_delete(victim);
}

}  // namespace title

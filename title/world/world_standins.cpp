// Stand-ins for what the world reads of classes not built yet. When a class lands its reader,
// delete its stand-in here in the same commit.
#include "game/objects/game_object.h"
#include "world/effects.h"
#include "world/particles.h"
#include "world/world_sources.h"

namespace title {

// No Attractor class yet: every member of the list reads as inactive.
void attractor_sample_read(const GameObject& attractor, AttractorSample& out) {
  out = {attractor.position.x, attractor.position.y, 0.0f, 0, 0, 0, 0};
}

// No shot class yet: a shot dents the grid over its contact radius.
float bullet_grid_push_radius(const GameObject& bullet) { return bullet.radius; }

// The object model's burst names only the position, the count and the speed: the emitter's two
// colours are not read.
void effect_emit_burst(const Vec4& position, int32_t count, float speed) {
  constexpr Vec4 kUnread{0.0f, 0.0f, 0.0f, 0.0f};
  effect_emit_burst(position, count, kUnread, kUnread, speed);
}

}  // namespace title

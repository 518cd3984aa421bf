// Stand-ins for what the world reads of classes not built yet. When a class lands its reader,
// delete its stand-in here in the same commit.
#include "game/objects/game_object.h"
#include "world/world_sources.h"

namespace title {

// No shot class yet: a shot dents the grid over its contact radius.
float bullet_grid_push_radius(const GameObject& bullet) { return bullet.radius; }

}  // namespace title

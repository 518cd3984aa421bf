// Stand-ins for the draw hooks of object classes not built yet (power-ups, edge markers): none of
// their objects exist, so each draws nothing; and what the game flow asks of them. When a class
// lands its real routine, delete its stand-in here in the same commit.
#include "game/objects/object_draw.h"
#include "game/objects/flow_object_services.h"

namespace title {

void power_up_labels_draw() {}

void arena_edge_markers_draw() {}

// The classes the game flow asks for that are not built yet: nothing to update, nothing made.
void power_up_touch_pass() {}
GameObject* power_up_construct(const Point2& /*position*/, int32_t /*kind*/) { return nullptr; }
void score_achievements_check() {}
void arena_edge_markers_reset() {}

}  // namespace title

// Stand-ins for what the game flow asks of object classes not built yet (capture zones). When a
// class lands its real routine, delete its stand-in here in the same commit.
#include "game/objects/flow_object_services.h"

namespace title {

// The classes the game flow asks for that are not built yet: nothing to update, nothing made.
GameObject* capture_zone_construct(const Point2& /*position*/) { return nullptr; }
void capture_zone_pick_position(Point2& out) { out = {0.0f, 0.0f}; }

}  // namespace title

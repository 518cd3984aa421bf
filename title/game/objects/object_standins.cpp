// Stand-ins for the object model's draws and walks until it is built: there are no objects, so
// each draws nothing and visits nothing. When the object model lands its real routine, delete its
// stand-in here in the same commit.
#include "game/objects/object_draw.h"

namespace title {

void object_list_draw(DrawList list) { (void)list; }

void gate_beams_draw() {}

void power_up_labels_draw() {}

void arena_edge_markers_draw() {}

void entity_noop_hook() {}

void object_list_visit_all(void (*visit)(const ObjectRingInfo& info, void* context),
                           void* context) {
  (void)visit, (void)context;
}

}  // namespace title

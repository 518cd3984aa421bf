// Stand-ins for the draw hooks of object classes not built yet (gate posts, power-ups, edge
// markers): none of their objects exist, so each draws nothing. When a class lands its real
// routine, delete its stand-in here in the same commit.
#include "game/objects/object_draw.h"

namespace title {

void gate_beams_draw() {}

void power_up_labels_draw() {}

void arena_edge_markers_draw() {}

}  // namespace title

// The two switches of the object update and draw, registered under these names (`set_var`, the
// settings overlay).
#pragma once

#include "foundation/global_construction.h"
#include "foundation/named_var.h"

namespace title {

// On (the default): entities whose shape has edges draw them; off: every entity draws its
// fallback outline. Read by the grid relink after each move.
extern TunableFlag entity_shape_outlines;
// Set: only players and objects with 0x8 move by their velocity; the rest are still updated and
// wall-tested.
extern TunableFlag enemies_frozen;

// Their construction, at their places in the title's order.
InitializerBlock entity_switch_initializers();

}  // namespace title

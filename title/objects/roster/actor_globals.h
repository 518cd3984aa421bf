// The globals of the player, shot, blast and enemy modules in the title's construction sequence:
// their named variables, commands and tunables, the outline tables they build at their first
// construction, and the exit step that frees the bullet cell grid.
#pragma once

#include "foundation/global_construction.h"

namespace title {

InitializerBlock actor_initializers();

}  // namespace title

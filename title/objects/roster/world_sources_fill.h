// The objects' side of the world's frame copy: fills the plain record the grid and the particles
// read (world/world_sources.h) from the object lists, so the world never walks them. The game
// frame fills it before the world's frame runs. Main thread.
#pragma once

#include "world/world_sources.h"

namespace title {

// Copies the Attractor, player, Blast, CaptureZone, Bullet and KillMarker lists.
void world_sources_collect(WorldSources& sources);

}  // namespace title

// The objects' side of the world's frame copy: fills the plain record the grid and the particles
// read (world/world_sources.h) from the object lists, so the world never walks them. The game
// frame fills it before the world's frame runs. Main thread.
#pragma once

#include "world/world_sources.h"

namespace title {

class GameObject;

// Copies the Attractor, player, Blast, CaptureZone, Bullet and KillMarker lists.
void world_sources_collect(WorldSources& sources);

// Readers of the class fields the copy takes; each class's module defines its own.
void attractor_sample_read(const GameObject& attractor, AttractorSample& out);
// `bullet` must be a Bullet: every member of the bullet list is read as one.
float bullet_grid_push_radius(const GameObject& bullet);

}  // namespace title

// ShapeGhost: the fading copy that replaces an object which killed a player.
#pragma once

namespace title {

class GameObject;

// Makes a fading ghost of the object and defers the object's deletion; calls no kill operation.
void shape_ghost_replace_object(GameObject* object);

}  // namespace title

/*
 * Keeps each game object in the all-objects list from construction to destruction, and supplies
 * the shared wall bounce.
 */
#include "game/objects/game_object.h"

namespace title {

GameObject::GameObject(const Point2& position_in, int32_t type_id_in)
    : position(position_in), type_id(type_id_in) {
  node.append_to(object_lists[kListAllObjects], this);
}

GameObject::~GameObject() { node.unlink(); }

void GameObject::destroy(bool free) {
  if (free) {
    delete this;
  } else {
    // Runs the destructor, which unlinks the object, but leaves its storage to the caller.
    this->~GameObject();
  }
}

void GameObject::wall_contact(const Point2& normal) { (void)normal; }

void object_wall_bounce(GameObject& o, const Point2& n) {
  const float d = o.velocity.x * n.x + o.velocity.y * n.y;
  // With a unit normal, a factor of 2 mirrors the velocity: (3, -4) against (0, 1) gives d = -4, k
  // = -8 and a result of (3, 4).
  const float k = d * wall_bounce_factor;
  o.velocity.x -= n.x * k;
  o.velocity.y -= n.y * k;
}

}  // namespace title

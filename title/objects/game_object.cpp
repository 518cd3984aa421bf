/*
 * Ties an object's lifetime to its list membership and memory: construction links the node,
 * destruction unlinks it, and the operators draw on and return recycled blocks.
 */
#include "objects/game_object.h"

#include "objects/object_memory.h"

namespace title {

GameObject::GameObject(const Point2& position_in, ObjectType type_id_in)
    : position(position_in), type_id(type_id_in) {
  node.append_to(object_lists[kListAllObjects], this);
}

GameObject::~GameObject() { node.unlink(); }

void* GameObject::operator new(std::size_t bytes) {
  if (void* block = object_memory_take(bytes)) return block;
  throw std::bad_alloc();
}

void* GameObject::operator new(std::size_t bytes, const std::nothrow_t&) noexcept {
  // A null here makes the new-expression skip the constructor and yield null.
  return object_memory_take(bytes);
}

void GameObject::operator delete(void* block, std::size_t bytes) noexcept {
  object_memory_give(block, bytes);
}

void GameObject::destroy(bool free) {
  if (free) {
    delete this;
  } else {
    this->~GameObject();
  }
}

void GameObject::wall_contact(const Point2& normal) { (void)normal; }

void object_wall_bounce(GameObject& o, const Point2& n) {
  // With n = (1, 0) and velocity (-3, 4), d is -3 and k is -6, leaving (3, 4).
  const float d = o.velocity.x * n.x + o.velocity.y * n.y;
  const float k = d * wall_bounce_factor;
  o.velocity.x -= n.x * k;
  o.velocity.y -= n.y * k;
}

}  // namespace title

// Construction and destruction of the classes declared ahead of their behaviour: list
// membership and the unpairing that keeps a partner from pointing at a deleted post.
#include "game/objects/attractor.h"
#include "game/objects/gate_post.h"

namespace title {

Attractor::Attractor(const Point2& position_in) : GameObject(position_in, kTypeAttractor) {
  attractor_node.append_to(object_lists[kListAttractors], this);
}

Attractor::~Attractor() { attractor_node.unlink(); }

GatePost::GatePost(const Point2& position_in)
    : Entity(position_in, kTypeGatePost, kGatePostShapeName), previous_position(position_in) {
  gate_node.append_to(object_lists[kListGatePosts], this);
}

GatePost::~GatePost() {
  if (partner != nullptr && partner->partner == this) partner->partner = nullptr;
  partner = nullptr;
  gate_node.unlink();
}

}  // namespace title

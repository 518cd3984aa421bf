// GatePost: the fields of a gate post that shots read and write. A pair of posts spans a beam
// between the leader and its partner; shots bounce off it. The posts' own behaviour comes with
// the gates; until then this is the post's data and its list membership.
#pragma once

#include <cstdint>

#include "game/objects/entity.h"
#include "game/objects/object_lists.h"

namespace title {

inline constexpr int32_t kTypeGatePost = 24;
inline constexpr const char* kGatePostShapeName = "GatePost";

class GatePost : public Entity {
 public:
  explicit GatePost(const Point2& position)
      : Entity(position, kTypeGatePost, kGatePostShapeName) {
    gate_node.append_to(object_lists[kListGatePosts], this);
    prev_x = position.x;
    prev_y = position.y;
  }
  ~GatePost() override { gate_node.unlink(); }

  ListNode gate_node;            // membership in the gate-post list
  uint8_t leader = 0;            // set on the post that leads its pair
  GatePost* partner = nullptr;   // the other post of the pair
  float prev_x = 0.0f, prev_y = 0.0f;  // where it stood at the start of the frame
  float beam_flash = 0.0f;       // the beam's flash, decayed by the post's update
};

}  // namespace title

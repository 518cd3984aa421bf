// GatePost: one post of a gate pair (type 24). Declared here with the fields the kill award and
// the ghosts read; its behaviour comes with its own work.
#pragma once

#include <cstdint>

#include "game/objects/game_object.h"

namespace title {

inline constexpr int32_t kTypeGatePost = 24;

class GatePost : public GameObject {
 public:
  // In the GatePost list; unpaired, not the leader.
  explicit GatePost(const Point2& position);
  // Unpairs: the partner no longer points here.
  ~GatePost() override;

  ListNode gate_node;
  uint8_t is_leader = 0;         // the first post of its pair
  GatePost* partner = nullptr;   // the other post; null before pairing and after unpairing
};

}  // namespace title

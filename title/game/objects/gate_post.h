// GatePost: one post of a gate pair (type 24). Declared here with the fields the kill award, the
// ghosts and the shots' beam bounce read and write; its behaviour comes with its own work.
#pragma once

#include <cstdint>

#include "game/objects/entity.h"

namespace title {

inline constexpr int32_t kTypeGatePost = 24;
inline constexpr const char* kGatePostShapeName = "GatePost";

class GatePost : public Entity {
 public:
  // In the GatePost list; unpaired, not the leader.
  explicit GatePost(const Point2& position);
  // Unpairs: the partner no longer points here.
  ~GatePost() override;

  ListNode gate_node;
  uint8_t is_leader = 0;         // the first post of its pair
  GatePost* partner = nullptr;   // the other post; null before pairing and after unpairing
  Point2 previous_position;      // where it stood at the start of the frame
  float beam_flash = 0.0f;       // the beam's flash: 1 when a shot bounces off it, then decays
};

}  // namespace title

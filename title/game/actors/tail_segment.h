// TailSegment: a segment of a TailLeader's tail (type 14). Declared here with the fields the
// drops and the ghosts read; its behaviour comes with its own work.
#pragma once

#include <cstdint>

#include "game/objects/game_object.h"

namespace title {

inline constexpr int32_t kTypeTailLeader = 13;
inline constexpr int32_t kTypeTailSegment = 14;

class TailSegment : public GameObject {
 public:
  // In the TailSegment list, `number` along its tail (counted from 0), following `leader`
  // (its target; may be null).
  TailSegment(const Point2& position, GameObject* leader, int32_t number);
  ~TailSegment() override;

  ListNode segment_node;
  int32_t number;  // position along the tail; every fourth drops a pickup
};

}  // namespace title

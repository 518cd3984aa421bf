// Attractor: the mass enemy (type 3) that drags its neighbours in and swallows them. Declared
// here with the fields the kill award and the drops read; its behaviour comes with its own work.
#pragma once

#include <cstdint>

#include "game/objects/game_object.h"

namespace title {

inline constexpr int32_t kTypeAttractor = 3;

class Attractor : public GameObject {
 public:
  // In the Attractor list.
  explicit Attractor(const Point2& position);
  ~Attractor() override;

  int32_t swallowed = 0;  // entities swallowed; picks the kill's base score and drop total
  ListNode attractor_node;
};

}  // namespace title

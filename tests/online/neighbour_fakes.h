// Recording stand-ins for the session and the front end, which the profile layer calls.
#pragma once

#include <cstdint>
#include <vector>

namespace prismora::test {

struct NeighbourCalls {
  uint8_t in_game = 0;
  int32_t owner = -1;
  int32_t current_user = 0;
  std::vector<int32_t> end_game_reasons;
  int start_pages = 0;
  int save_checks = 0;
};

// Reset before each test.
extern NeighbourCalls neighbours;

}  // namespace prismora::test

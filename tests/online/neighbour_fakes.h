// Recording stand-ins for the session above online, installed through the session link for the
// whole test program, and the one string the profile layer reads.
#pragma once

#include <cstdint>

namespace prismora::test {

struct NeighbourCalls {
  uint8_t in_game = 0;
  int32_t owner = -1;
  int32_t current_user = 0;
  int signed_out_ends = 0;  // games ended because the owner's profile went
  int start_pages = 0;
};

// Reset before each test.
extern NeighbourCalls neighbours;

}  // namespace prismora::test

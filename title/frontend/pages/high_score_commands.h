// Test commands that insert a random score into the current mode's high-score table.
#pragma once

#include <cstdint>

namespace title {

// Argument 0, 1 or 2: a short, a middling or a long game's worth of random score (drawn from
// the game generator), inserted into the current mode's table under the owning pad's gamer name;
// any other argument inserts a score of 0 with the value 1.
void high_score_insert_random(int32_t argument);

}  // namespace title

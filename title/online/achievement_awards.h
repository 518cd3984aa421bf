// Achievement awards: written on queue B for one user; a failed write is kept for the popup
// dialog's retry.
#pragma once

#include <cstdint>

namespace title {

// Queues a write of the achievements in `bits` for the user, unless the bits are 0 or a
// multiplayer game is set up.
void online_award_achievement(int32_t user, uint32_t bits);

// Set by a failed achievement write with its user and bits; every new award write clears them.
extern uint8_t award_failed;
extern int32_t award_failed_user;
extern uint32_t award_failed_bits;

}  // namespace title

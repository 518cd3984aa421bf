// The system's gamer card of a player.
#pragma once

#include <cstdint>

#include "runtime/online/users.h"

namespace zev::kernel {

// Shows the player's card for the user: the shell's card screen with the player's name and best
// rating per board, closed with B; the request is also logged with them. Answers 0,
// kErrorInvalidParameter for a user index above 3, or kErrorFunctionFailed with no screen.
uint32_t XShowGamerCardUI(uint32_t user_index, XUID xuid);

}  // namespace zev::kernel

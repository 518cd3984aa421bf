// The system's gamer card of a player.
#pragma once

#include <cstdint>

#include "runtime/online/users.h"

namespace zev::kernel {

// Shows the player's card for the user. The local service has no card screen: the request is
// logged with the player's name and best ratings. Answers 0, or kErrorInvalidParameter for a
// user index above 3.
uint32_t XShowGamerCardUI(uint32_t user_index, XUID xuid);

}  // namespace zev::kernel

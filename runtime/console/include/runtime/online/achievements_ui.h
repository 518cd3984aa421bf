// The system's achievements screen: an overlay over the title listing what the user was awarded.
#pragma once

#include <cstdint>

namespace zev::kernel {

// Opens the achievements screen for a signed-in user (the index is only logged: the screen lists
// the local service's awards) and raises the system-screen notification with 1; closing it
// raises it with 0. Answers 0, or kErrorFunctionFailed when no window can show it.
uint32_t XShowAchievementsUI(uint32_t user_index);

}  // namespace zev::kernel

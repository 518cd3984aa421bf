// The system's sign-in screen: an overlay over the title listing the profiles, where a player
// creates, renames, signs in and signs out profiles on any pad.
#pragma once

#include <cstdint>

namespace zev::kernel {

// Opens the sign-in screen (pane count and flags are only logged) and raises the system-screen
// notification with 1; closing it raises it with 0. Answers 0, or kErrorFunctionFailed when no
// window can show it (a run without graphics).
uint32_t XShowSigninUI(uint32_t panes, uint32_t flags);

}  // namespace zev::kernel

// The console system's own screens and the launch of another image: what a title calls when it
// gives up. Both end the process; neither returns.
#pragma once

#include <cstdint>

namespace zev::kernel {

// The system's disc-read error message for the user: "The game data cannot be read." followed by
// the file's name when one is given. It is shown in a message box and waits until the user
// dismisses it (in a headless run it is only logged); then the title is left through
// XLaunchNewImage. Any thread may call it.
[[noreturn]] void XShowDirtyDiscErrorUI(uint32_t user_index, const char* file_name = nullptr);

// Leaves the title for another image. There is no other image to run here, so the title ends as
// the system ends it: the title is told to stop and its pending storage writes are flushed
// (without waiting for its threads), the logs are flushed and the process ends with status 1.
// image_path (null: the dashboard) and flags are only logged.
[[noreturn]] void XLaunchNewImage(const char* image_path, uint32_t flags);

}  // namespace zev::kernel

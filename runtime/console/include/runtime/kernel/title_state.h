// What the system tells the running title about its own run.
#pragma once

namespace zev::kernel {

// True once the host has begun stopping the title (the window closed, or another image is
// launched); the title ends its loop at the next frame boundary. Any thread.
bool IsTitleTerminating();

}  // namespace zev::kernel

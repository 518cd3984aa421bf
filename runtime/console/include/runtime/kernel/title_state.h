// What the system tells the running title about its own run.
#pragma once

namespace zev::kernel {

// True once the host has begun stopping the title (the window closed, or another image is
// launched); the title ends its loop at the next frame boundary. Any thread.
bool IsTitleTerminating();

// Asks the host to close the title's window, as a player closing it would: the title stops at
// its next frame boundary, its queued storage writes are flushed and the run ends with status 0.
// Returns at once; any thread. Without a host window it is only logged.
void RequestTitleClose();

}  // namespace zev::kernel

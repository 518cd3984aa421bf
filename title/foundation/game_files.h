// The title's file wrapper: opening and reading a guest file with the disc-error path behind
// every failure the game cannot play past. The data module, the strings and the audio's file
// callbacks read through it.
#pragma once

#include <cstdint>

#include "runtime/kernel/kernel_types.h"

namespace title {

// Closes an open handle first, then opens the guest path for reading (shared reading, existing
// file) or for writing (create always). A failed open with `fatal` set logs the path and takes
// the disc-error path. True when the handle is open afterwards.
bool file_open(zev::kernel::Handle* handle, const char* path, bool write, bool fatal);
// False at once for a closed handle; a failing read takes the disc-error path; true only when
// exactly `length` bytes arrived.
bool file_read_exact(zev::kernel::Handle* handle, void* buffer, std::uint32_t length);

// The renderer's disc-error screen, which never returns. Until the renderer installs it, the
// default logs and ends the process with a failure status. Tests install a recording routine
// (which returns; the caller then gives up).
using FatalDiscErrorRoutine = void (*)();
void set_fatal_disc_error_routine(FatalDiscErrorRoutine routine);
void fatal_disc_error_seam();

}  // namespace title

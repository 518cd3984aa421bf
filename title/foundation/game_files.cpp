/*
 * Opens and reads guest files through a handle the caller owns, and sends fatal failures to one
 * replaceable routine. An open leaves the handle either valid or equal to kInvalidHandleValue,
 * which is how a later read recognises a closed file. When the installed routine returns, both
 * functions carry on and report false.
 */
#include "foundation/game_files.h"

#include <cstdlib>

#include "runtime/kernel/files.h"
#include "runtime/kernel/log.h"
#include "runtime/kernel/threads.h"

namespace title {

namespace {

namespace k = zev::kernel;

std::uint16_t LogId() {
  static const std::uint16_t id = k::LogCategory("data");
  return id;
}

constexpr std::uint32_t kCreateAlways = 2;

void DefaultFatalDiscError() {
  TITLE_LOG_CRITICAL(LogId(), "disc error: the game data cannot be read; stopping");
  // _Exit runs no exit handlers or destructors, so the log has to be flushed by hand first.
  k::LogFlush();
  std::_Exit(EXIT_FAILURE);
}

FatalDiscErrorRoutine g_fatal_disc_error = DefaultFatalDiscError;

}  // namespace

void set_fatal_disc_error_routine(FatalDiscErrorRoutine routine) {
  // Null brings the default back, so the pointer the seam calls is never null.
  g_fatal_disc_error = routine != nullptr ? routine : DefaultFatalDiscError;
}

void fatal_disc_error_seam() { g_fatal_disc_error(); }

bool file_open(k::Handle* handle, const char* path, bool write, bool fatal) {
  // The caller's handle must start as kInvalidHandleValue, because any other value is closed here.
  if (*handle != k::kInvalidHandleValue) {
    k::CloseHandle(*handle);
    *handle = k::kInvalidHandleValue;
  }
  *handle = write ? k::CreateFile(path, k::kGenericWrite, 0, nullptr, kCreateAlways, 0, 0)
                  : k::CreateFile(path, k::kGenericRead, k::kFileShareRead, nullptr, k::kOpenExisting, 0, 0);
  if (fatal && *handle == k::kInvalidHandleValue) {
    // The disc-error message that follows is the one error line; this one is detail for the log.
    TITLE_LOG_INFO(LogId(), "file '%s': cannot be opened", path);
    fatal_disc_error_seam();
  }
  return *handle != k::kInvalidHandleValue;
}

bool file_read_exact(k::Handle* handle, void* buffer, std::uint32_t length) {
  if (*handle == k::kInvalidHandleValue) return false;
  std::uint32_t read = 0;
  if (k::ReadFile(*handle, buffer, length, &read, nullptr) == 0) {
    TITLE_LOG_ERROR(LogId(), "file read of %u bytes failed", length);
    fatal_disc_error_seam();
    return false;
  }
  // A short read, say 10 bytes of 16 at the end of a file, gives false without the disc-error
  // path.
  return read == length;
}

}  // namespace title

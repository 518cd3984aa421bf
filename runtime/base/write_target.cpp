#include "runtime/base/write_target.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "runtime/base/bounded_read.h"

namespace zev {
namespace {

std::string ErrorText(int error) { return std::generic_category().message(error); }

}  // namespace

std::string WriteTargetRefusal(const std::filesystem::path& file) {
  struct stat info{};
  if (::stat(file.c_str(), &info) != 0) return {};  // nothing there yet: the open says the rest
  if (S_ISREG(info.st_mode)) return {};
  return std::string("is ") + FileKindName(info.st_mode);
}

std::FILE* OpenWriteTarget(const std::filesystem::path& file, bool append, std::string* why) {
  if (std::string refusal = WriteTargetRefusal(file); !refusal.empty()) {
    *why = std::move(refusal);
    return nullptr;
  }
  // O_NONBLOCK: a FIFO put in the name's place after the check fails the open (no reader) or
  // opens at once, and is then refused below; it never waits.
  const int fd = ::open(file.c_str(),
                        O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK | (append ? O_APPEND : 0), 0644);
  if (fd < 0) {
    *why = "cannot be opened: " + ErrorText(errno);
    return nullptr;
  }
  struct stat opened{};
  if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
    *why = std::string("is ") + FileKindName(opened.st_mode);
    ::close(fd);
    return nullptr;
  }
  // Emptied only now that it is known to be a regular file.
  if ((!append && ::ftruncate(fd, 0) != 0) ||
      ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    *why = "cannot be written: " + ErrorText(errno);
    ::close(fd);
    return nullptr;
  }
  std::FILE* out = ::fdopen(fd, append ? "ab" : "wb");
  if (out == nullptr) {
    *why = "cannot be opened: " + ErrorText(errno);
    ::close(fd);
  }
  return out;
}

}  // namespace zev

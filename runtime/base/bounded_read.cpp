/*
 * Reads a regular file into memory under a byte cap and reports a refusal as text. The path is
 * checked before the open, and the opened descriptor is checked again, since the name may point
 * elsewhere by then. The read loop then counts the bytes itself, as the size can change too.
 */
#include "runtime/base/bounded_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace zev {
namespace {

std::string ErrorText(int error) { return std::generic_category().message(error); }

}  // namespace

const char* FileKindName(unsigned mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

BoundedRead ReadBoundedFile(const std::filesystem::path& file, uint64_t max_bytes) {
  BoundedRead out;
  struct stat info{};
  if (::stat(file.c_str(), &info) != 0) {
    out.why = "cannot be read: " + ErrorText(errno);
    return out;
  }
  if (!S_ISREG(info.st_mode)) {
    out.kind = FileKindName(info.st_mode);
    out.why = "is " + out.kind;
    return out;
  }
  auto too_large = [&](uint64_t size) {
    out.too_large = true;
    out.why = "is " + std::to_string(size) + " bytes, over the cap of " +
              std::to_string(max_bytes);
  };
  // A file of exactly max_bytes is accepted.
  if (static_cast<uint64_t>(info.st_size) > max_bytes) {
    too_large(static_cast<uint64_t>(info.st_size));
    return out;
  }
  // O_NONBLOCK: should the name be swapped for a FIFO after the check, the open still returns.
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    out.why = "cannot be opened: " + ErrorText(errno);
    return out;
  }
  struct stat opened{};
  if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
    out.kind = FileKindName(opened.st_mode);
    out.why = "is " + out.kind;
    ::close(fd);
    return out;
  }
  // A file growing while read is cut at the cap plus one byte, which is then refused.
  out.bytes.resize(static_cast<size_t>(opened.st_size));
  size_t total = 0;
  for (;;) {
    // A full buffer does not prove the end of the file, so it grows and one more read looks for
    // it. With a cap of 1000 and a file of 100 bytes, the first read fills 100, the buffer grows
    // by 901 to 1001, and the next read gives 0 and ends the loop.
    if (total == out.bytes.size()) {
      if (total > max_bytes) break;
      out.bytes.resize(total + std::min<uint64_t>(65536, max_bytes + 1 - total));
    }
    const ssize_t n = ::read(fd, out.bytes.data() + total, out.bytes.size() - total);
    if (n < 0) {
      if (errno == EINTR) continue;
      out.why = "cannot be read: " + ErrorText(errno);
      ::close(fd);
      out.bytes.clear();
      return out;
    }
    if (n == 0) break;
    total += static_cast<size_t>(n);
  }
  ::close(fd);
  // Drops the spare room added to find the end, so the size is what was read.
  out.bytes.resize(total);
  if (total > max_bytes) {
    too_large(total);
    out.bytes.clear();
    return out;
  }
  out.ok = true;
  return out;
}

}  // namespace zev

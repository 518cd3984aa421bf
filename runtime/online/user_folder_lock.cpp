#include "runtime/online/user_folder_lock.h"

#include <fcntl.h>

#include <cerrno>

namespace zev::online {

UserFolderLock::UserFolderLock(const std::filesystem::path& root) {
  if (root.empty()) return;
  std::error_code ec;
  std::filesystem::create_directories(root, ec);
  fd_ = Fd(::open((root / ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644));
  if (!fd_.valid()) return;
  // A record lock, not flock: it is the process's, so a forked child holds none, and it goes
  // when the process dies, even by SIGKILL.
  struct flock whole {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  if (::fcntl(fd_.get(), F_SETLK, &whole) == 0) return;
  if (errno != EACCES && errno != EAGAIN) return;
  held_ = false;
  struct flock probe {};
  probe.l_type = F_WRLCK;
  probe.l_whence = SEEK_SET;
  if (::fcntl(fd_.get(), F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK) holder_ = probe.l_pid;
}

}  // namespace zev::online

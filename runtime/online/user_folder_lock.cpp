#include "runtime/online/user_folder_lock.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace zev::online {

namespace {

// The holder's process id as the holder wrote it into the file; 0 when it cannot be read.
pid_t ReadHolder(int fd) {
  char text[24] = {};
  const ssize_t got = ::pread(fd, text, sizeof text - 1, 0);
  if (got <= 0) return 0;
  long pid = 0;
  for (ssize_t i = 0; i < got && text[i] >= '0' && text[i] <= '9' && pid < 1'000'000'000; ++i) {
    pid = pid * 10 + (text[i] - '0');
  }
  return static_cast<pid_t>(pid);
}

}  // namespace

UserFolderLock::UserFolderLock(const std::filesystem::path& root) {
  if (root.empty()) return;
  std::error_code ec;
  std::filesystem::create_directories(root, ec);
  path_ = root / ".lock";
  fd_ = Fd(::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644));
  if (!fd_.valid()) {
    held_ = false;
    fault_ = std::strerror(errno);
    return;
  }
  // A lock of the open file, not the process's record lock: a second open in the same process
  // is refused as another process's is, and the lock still goes with the last descriptor of the
  // open, the process's death by SIGKILL included. The descriptor is closed on exec, so a
  // program the game starts holds nothing.
  //
  // Such a lock does not tell its process to a refused copy, so the holder writes its id into
  // the file. A second byte's lock guards the try and that write: a copy refused the first byte
  // then reads the id the holder has finished writing. It is held only for those few calls.
  auto range = [](short type, off_t start) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = start;
    lock.l_len = 1;
    return lock;
  };
  struct flock guard = range(F_WRLCK, 1);
  while (::fcntl(fd_.get(), F_OFD_SETLKW, &guard) != 0 && errno == EINTR) {
  }
  struct flock folder = range(F_WRLCK, 0);
  if (::fcntl(fd_.get(), F_OFD_SETLK, &folder) == 0) {
    const std::string pid = std::to_string(static_cast<long>(::getpid())) + "\n";
    if (::ftruncate(fd_.get(), 0) == 0) {
      [[maybe_unused]] const ssize_t put = ::pwrite(fd_.get(), pid.data(), pid.size(), 0);
    }
  } else {
    const int error = errno;
    held_ = false;
    if (error != EACCES && error != EAGAIN) {
      fault_ = std::strerror(error);
    } else {
      holder_ = ReadHolder(fd_.get());
    }
  }
  guard.l_type = F_UNLCK;
  ::fcntl(fd_.get(), F_OFD_SETLK, &guard);
}

}  // namespace zev::online

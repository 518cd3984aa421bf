// One copy of the game writes to a user folder at a time. A second copy started on the same
// folder reads what is saved but writes nothing: two copies each rewriting the boards file from
// their own rows would keep only the last writer's, and a starting copy would sweep away the
// other's temporary files.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>

#include "runtime/base/unique_fd.h"

namespace zev::online {

class UserFolderLock {
 public:
  // Takes the lock of the folder (a lock on the open file <root>/.lock, made with the folder
  // when missing). The lock goes with the object or the process, however it ends. An empty
  // root counts as held (there is no folder to share). A lock file that cannot be opened or
  // locked (a folder in its place, a file this user may not write) is not held, with the
  // host's reason in fault(): a lock that cannot be taken must not let two copies write.
  explicit UserFolderLock(const std::filesystem::path& root);

  // Whether this process may write to the folder.
  bool held() const { return held_; }
  // The process holding the folder when another holds it; 0 when it cannot be told.
  pid_t holder() const { return holder_; }
  // Why the lock file could not be opened or locked; empty when it was, held or not.
  const std::string& fault() const { return fault_; }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  Fd fd_;
  bool held_ = true;
  pid_t holder_ = 0;
  std::string fault_;
};

}  // namespace zev::online

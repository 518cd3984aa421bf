// One copy of the game writes to a user folder at a time. A second copy started on the same
// folder reads what is saved but writes nothing: two copies each rewriting the boards file from
// their own rows would keep only the last writer's, and a starting copy would sweep away the
// other's temporary files.
#pragma once

#include <sys/types.h>

#include <filesystem>

#include "runtime/base/unique_fd.h"

namespace zev::online {

class UserFolderLock {
 public:
  // Takes the lock of the folder (a record lock on <root>/.lock, made with the folder when
  // missing). The lock goes with the object or the process, however it ends. An empty root, or
  // a folder where the lock file cannot be made, counts as held: the writes report their own
  // faults then.
  explicit UserFolderLock(const std::filesystem::path& root);

  // Whether this process may write to the folder.
  bool held() const { return held_; }
  // The process holding the folder when not held; 0 when it cannot be told.
  pid_t holder() const { return holder_; }

 private:
  Fd fd_;
  bool held_ = true;
  pid_t holder_ = 0;
};

}  // namespace zev::online

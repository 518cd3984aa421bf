// A small set of names for warnings given once per name (a missing look, a shape drawn flat).
#pragma once

#include <cstring>

namespace title {

// Remembers up to Capacity names, compared by content; the texts must outlive the set (names
// from game data or constant tables). Past Capacity nothing more counts as new, so a caller on a
// per-frame path neither allocates nor floods the log.
template <int Capacity>
class OnceByName {
 public:
  // True the first time this name is offered while room remains.
  bool first_time(const char* name) {
    for (int i = 0; i < count_; ++i) {
      if (std::strcmp(names_[i], name) == 0) return false;
    }
    if (count_ == Capacity) return false;
    names_[count_++] = name;
    return true;
  }
  void reset() { count_ = 0; }

 private:
  const char* names_[Capacity] = {};
  int count_ = 0;
};

}  // namespace title

// Records the title's disc-error path instead of taking it: a test counts how often a required
// file was found missing, and the caller goes on as after a failed open.
#pragma once

#include "foundation/game_files.h"

namespace prismora::test {

class DiscErrorRecorder {
 public:
  DiscErrorRecorder() {
    count() = 0;
    title::set_fatal_disc_error_routine([] { ++count(); });
  }
  ~DiscErrorRecorder() { title::set_fatal_disc_error_routine(nullptr); }
  DiscErrorRecorder(const DiscErrorRecorder&) = delete;
  DiscErrorRecorder& operator=(const DiscErrorRecorder&) = delete;
  int errors() const { return count(); }
  void clear() { count() = 0; }

 private:
  static int& count() {
    static int n = 0;
    return n;
  }
};

}  // namespace prismora::test

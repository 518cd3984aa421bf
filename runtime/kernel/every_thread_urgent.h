// Raising the whole process for a quit (the shell's, not a console service).
#pragma once

#include "runtime/kernel/threads.h"

namespace zev::kernel {

// SetCurrentThreadUrgent for every thread the process has now: on a busy machine the threads a
// quit must reach, the joins that wait for them and the system's teardown of the process (which
// runs on the process's own threads) otherwise each wait their turn behind every other program's.
// The quit is short and ends in the process's exit, so nothing stays ahead of ordinary work for
// long. Gives the least any thread got.
ThreadUrgency SetEveryThreadUrgent();

}  // namespace zev::kernel

// The message box's child process ends with the program. On X11 SDL shows the box from a child it
// forks and waits for; the program catches SIGTERM and SIGINT to end in order, and a child keeps
// those handlers. Without a display the box itself cannot be shown here, so these tests fork as SDL
// does, with a child that only waits as the box waits for its button.
#include "runtime/ui/message_box.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zev {
namespace {

// What became of the box's stand-in, as the exit status of the process that watched it.
enum Outcome : int {
  kEndedBySigterm = 10,
  kEndedBySigint = 11,
  kLeftOpen = 12,  // still waiting long after: the fault
  kOtherEnd = 13,
  kSetupFailed = 14,
};

void NoteStop(int) {}

Outcome OutcomeOf(int status) {
  if (!WIFSIGNALED(status)) return kOtherEnd;
  switch (WTERMSIG(status)) {
    case SIGTERM: return kEndedBySigterm;
    case SIGINT: return kEndedBySigint;
    case SIGALRM: return kLeftOpen;
    default: return kOtherEnd;
  }
}

// In a process of its own (the caller's threads stay out of it): a "program" that catches the stop
// signals as ours does and shows a "box" in a forked child; once the box runs, either the program
// ends (how 0), and this process, the box's reaper once the program is gone, reports how the box
// ended, or the box is sent the signal `how` and the program reports it.
[[noreturn]] void Watch(int how) {
  if (prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) _exit(kSetupFailed);
  int box_runs[2];
  int end_now[2];
  if (pipe(box_runs) != 0 || pipe(end_now) != 0) _exit(kSetupFailed);
  const ssize_t pid_size = sizeof(pid_t);
  const pid_t program = fork();
  if (program < 0) _exit(kSetupFailed);
  if (program == 0) {
    struct sigaction action {};
    action.sa_handler = NoteStop;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    pid_t box;
    {
      const ForkedChildrenEndWithUs guard;
      box = fork();
    }
    if (box == 0) {
      alarm(30);  // a box left open ends here, so the test fails rather than hangs
      const pid_t self = getpid();
      if (write(box_runs[1], &self, sizeof(self)) != pid_size) _exit(kSetupFailed);
      for (;;) pause();
    }
    if (box < 0) _exit(kSetupFailed);
    if (how == 0) {
      char go;
      if (read(end_now[0], &go, 1) != 1) _exit(kSetupFailed);
      _exit(1);  // the program ends at a stop request during start-up
    }
    int status = 0;
    if (waitpid(box, &status, 0) != box) _exit(kSetupFailed);  // as SDL waits for its box
    _exit(OutcomeOf(status));
  }
  pid_t box = -1;
  if (read(box_runs[0], &box, sizeof(box)) != pid_size || box <= 0) _exit(kSetupFailed);
  if (how == 0) {
    if (write(end_now[1], "x", 1) != 1) _exit(kSetupFailed);
  } else {
    kill(box, how);  // the stop signal reaches the box itself (a terminal's Ctrl-C)
  }
  int status = 0;
  if (waitpid(program, &status, 0) != program) _exit(kSetupFailed);
  if (how != 0) _exit(WIFEXITED(status) ? WEXITSTATUS(status) : kSetupFailed);
  // The program is gone: its box is this process's child now.
  if (waitpid(box, &status, 0) != box) _exit(kSetupFailed);
  _exit(OutcomeOf(status));
}

TEST(MessageBoxChild, EndsWithTheProgramAndOnAStopSignalOfItsOwn) {
  struct Case {
    const char* what;
    int how;  // 0: the program ends; else the signal sent to the box
    int outcome;
  } cases[] = {
      {"the program ends: the box is sent SIGTERM", 0, kEndedBySigterm},
      {"SIGTERM to the box ends it, though the program catches SIGTERM", SIGTERM, kEndedBySigterm},
      {"SIGINT to the box ends it, though the program catches SIGINT", SIGINT, kEndedBySigint},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const pid_t watcher = fork();
    ASSERT_GE(watcher, 0);
    if (watcher == 0) Watch(c.how);
    int status = 0;
    ASSERT_EQ(waitpid(watcher, &status, 0), watcher);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), c.outcome) << "10 SIGTERM, 11 SIGINT, 12 left open, 13 other";
  }
}

TEST(MessageBoxChild, AChildForkedWithoutTheGuardKeepsTheProgramsHandlers) {
  // The guard reaches only the forks made while it exists: other children the program starts are
  // left as they are.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    { const ForkedChildrenEndWithUs guard; }
    const pid_t grandchild = fork();
    if (grandchild == 0) {
      int signal_on_parent_end = -1;
      prctl(PR_GET_PDEATHSIG, &signal_on_parent_end);
      _exit(signal_on_parent_end == 0 ? 0 : 2);
    }
    int status = 0;
    waitpid(grandchild, &status, 0);
    _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 3);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace zev

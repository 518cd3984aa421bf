// The process's signal dispositions: each case runs in a forked child, so the test process's own
// handlers are never touched, and the child's exit status carries what it found.
#include "runtime/base/process_signals.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

void NoteStop(int) {}

// What a signal's disposition is, as one number a child can exit with.
enum Disposition { kDefault = 1, kIgnored = 2, kTaken = 3 };

int DispositionOf(int signal_number) {
  struct sigaction current {};
  ::sigaction(signal_number, nullptr, &current);
  if (current.sa_handler == SIG_IGN) return kIgnored;
  if (current.sa_handler == SIG_DFL) return kDefault;
  return kTaken;
}

// Runs `body` in a forked child and gives its exit status (-1 when it did not exit).
template <typename Body>
int InChild(Body body) {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(body());
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

TEST(ProcessSignals, StopSignalsAreTakenButAnInheritedIgnoreOfSigintStays) {
  struct Case {
    const char* what;
    void (*sigint_at_start)(int);
    int sigint_taken;        // 1 when TakeStopSignals says it took SIGINT
    int sigint_after_take;
    int sigint_in_child;     // after ResetStopSignalsInChild
  };
  for (const Case& c : {
           Case{"started with the default action", SIG_DFL, 1, kTaken, kDefault},
           Case{"started ignored (a background job)", SIG_IGN, 0, kIgnored, kIgnored},
       }) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(InChild([&] {
                ::signal(SIGINT, c.sigint_at_start);
                return zev::process::TakeStopSignals(NoteStop) ? 1 : 0;
              }),
              c.sigint_taken);
    EXPECT_EQ(InChild([&] {
                ::signal(SIGINT, c.sigint_at_start);
                zev::process::TakeStopSignals(NoteStop);
                return DispositionOf(SIGINT) * 10 + DispositionOf(SIGTERM);
              }),
              c.sigint_after_take * 10 + kTaken);
    EXPECT_EQ(InChild([&] {
                ::signal(SIGINT, c.sigint_at_start);
                zev::process::TakeStopSignals(NoteStop);
                zev::process::ResetStopSignalsInChild();
                return DispositionOf(SIGINT) * 10 + DispositionOf(SIGTERM);
              }),
              c.sigint_in_child * 10 + kDefault);
  }
}

int g_hook_runs = 0;
void CountRun() { ++g_hook_runs; }

TEST(ProcessSignals, AForkHookGivenTwiceRunsOnceInEachChild) {
  EXPECT_EQ(InChild([] {
              zev::process::RunInForkedChildren(CountRun);
              zev::process::RunInForkedChildren(CountRun);
              g_hook_runs = 0;
              return InChild([] { return g_hook_runs; });
            }),
            1);
}

}  // namespace

#include "runtime/base/process_signals.h"

#include <pthread.h>

#include <array>
#include <atomic>
#include <mutex>

namespace zev::process {
namespace {

// Set once by TakeStopSignals, before any thread exists; read by the fork hook in the child.
std::atomic<bool> sigint_left_ignored{false};

void SetAction(int signal_number, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(signal_number, &action, nullptr);
}

bool StartedIgnored(int signal_number) {
  struct sigaction current {};
  return ::sigaction(signal_number, nullptr, &current) == 0 && !(current.sa_flags & SA_SIGINFO) &&
         current.sa_handler == SIG_IGN;
}

}  // namespace

bool TakeStopSignals(void (*handler)(int)) {
  SetAction(SIGTERM, handler);
  // Ctrl-C is the terminal's: a job started in the background, or under a parent that handles it
  // itself, was given it ignored on purpose.
  if (StartedIgnored(SIGINT)) {
    sigint_left_ignored.store(true, std::memory_order_relaxed);
    return false;
  }
  SetAction(SIGINT, handler);
  return true;
}

void ResetStopSignalsInChild() {
  SetAction(SIGTERM, SIG_DFL);
  SetAction(SIGINT, sigint_left_ignored.load(std::memory_order_relaxed) ? SIG_IGN : SIG_DFL);
  sigset_t stops;
  sigemptyset(&stops);
  sigaddset(&stops, SIGTERM);
  sigaddset(&stops, SIGINT);
  ::pthread_sigmask(SIG_UNBLOCK, &stops, nullptr);
}

bool TakeFaultSignal(int signal_number, void (*handler)(int, siginfo_t*, void*),
                     struct sigaction* previous) {
  struct sigaction action {};
  action.sa_sigaction = handler;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  return ::sigaction(signal_number, &action, previous) == 0;
}

void PassOnSignal(int signal_number, siginfo_t* info, void* context,
                  const struct sigaction& previous) {
  if (previous.sa_flags & SA_SIGINFO) {
    previous.sa_sigaction(signal_number, info, context);
  } else if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN) {
    previous.sa_handler(signal_number);
  } else {
    ::sigaction(signal_number, &previous, nullptr);
    if (info->si_code <= 0) ::raise(signal_number);
  }
}

void RunInForkedChildren(void (*hook)()) {
  // pthread_atfork has no way to take a hook back, so each is registered once for the process.
  static std::mutex mutex;
  static std::array<void (*)(), 8> registered{};
  std::lock_guard lock(mutex);
  for (auto& slot : registered) {
    if (slot == hook) return;
    if (slot == nullptr) {
      slot = hook;
      ::pthread_atfork(nullptr, nullptr, hook);
      return;
    }
  }
  ::pthread_atfork(nullptr, nullptr, hook);  // past the table: at worst registered twice
}

}  // namespace zev::process

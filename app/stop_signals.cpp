#include "app/stop_signals.h"

#include <SDL2/SDL_events.h>
#include <semaphore.h>
#include <signal.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>

#include "app/shell_log.h"
#include "runtime/base/process_signals.h"
#include "runtime/kernel/every_thread_urgent.h"
#include "runtime/logging/logging.h"

namespace zev {
namespace {

sem_t requests;
std::atomic<int> last_signal{0};
std::atomic<bool> starting{true};
std::atomic<bool> quitting{false};
bool caught = false;  // set once, before any thread of ours exists
std::thread watcher;
std::mutex wake_mutex;
std::function<void()> wake_loop;  // set once the event loop exists

// Only async-signal-safe work here: note the signal and wake the watcher.
void OnStopSignal(int signal_number) {
  last_signal.store(signal_number);
  sem_post(&requests);
}

void Watch() {
  for (;;) {
    if (sem_wait(&requests) != 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (quitting.load()) return;
    const int signal_number = last_signal.load();
    if (starting.load()) {
      // The system's teardown of the process runs on its threads: ahead of a busy machine's
      // other work, it takes a small part of the time.
      kernel::SetEveryThreadUrgent();
      CORE_ERROR("Stop requested ({}) during start-up; ending the run",
                 signal_number == SIGINT ? "SIGINT" : "SIGTERM");
      FlushLogging();
      std::_Exit(1);
    }
    SDL_Event event;
    std::memset(&event, 0, sizeof(event));
    event.type = SDL_QUIT;
    SDL_PushEvent(&event);
    // A loop that sleeps between looks at SDL's queue would see the quit only after its sleep.
    std::lock_guard lock(wake_mutex);
    if (wake_loop) wake_loop();
  }
}

}  // namespace

void CatchStopSignals() {
  if (caught) return;
  if (sem_init(&requests, 0, 0) != 0) return;
  caught = true;
  process::TakeStopSignals(OnStopSignal);
}

void WatchStopSignals() {
  CatchStopSignals();
  if (caught && !watcher.joinable()) watcher = std::thread(Watch);
}

void StopWatchingStopSignals() {
  if (!watcher.joinable()) return;
  quitting.store(true);
  sem_post(&requests);
  watcher.join();
}

void StartUpFinished() { starting.store(false); }

void SetStopSignalWake(std::function<void()> wake) {
  std::lock_guard lock(wake_mutex);
  wake_loop = std::move(wake);
}

}  // namespace zev

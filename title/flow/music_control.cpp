#include "flow/music_control.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "runtime/kernel/log.h"
#include "runtime/kernel/music_player.h"
#include "runtime/kernel/sync.h"
#include "objects/game_log.h"

namespace title {

namespace k = zev::kernel;

// The title starts out in control, so the music plays before the first answer arrives.
std::atomic<int32_t> title_music_control{1};

namespace {

// Whether a poll thread runs, and the end of it, under `mutex`: the stop waits on `left` for the
// thread to leave, and a start that finds one still running (a stop that gave up on it) keeps it
// rather than starting a second beside it.
struct PollState {
  std::mutex mutex;
  std::condition_variable left;
  bool running = false;
  bool stop_requested = false;
};

// Made once and never destroyed: a thread a stop gave up on may leave while the process ends,
// and must find its lock and condition still there, not freed by static destruction.
PollState& State() {
  static PollState* const state = new PollState;
  return *state;
}

}  // namespace

uint32_t music_control_poll_thread(void* /*parameter*/) {
  // No pin: a thread bound to one core waits behind whatever else holds that core, and the stop
  // waits for this one.
  std::atomic<uint32_t>* changes = k::XMPControlChanges();
  for (;;) {
    // Read before the question, so a change while it is asked wakes the wait below at once.
    const uint32_t seen = changes->load(std::memory_order_acquire);
    int32_t answer = 1;
    // A console that cannot answer never silences the title's music: whatever the failed call
    // left in the reply is discarded.
    if (k::XMPTitleHasPlaybackControl(&answer) != 0) answer = 1;
    title_music_control.store(answer, std::memory_order_relaxed);
    {
      // Decided under the lock: a start that withdraws the request first keeps this thread.
      PollState& state = State();
      std::lock_guard lock(state.mutex);
      if (state.stop_requested) {
        state.running = false;
        state.left.notify_all();
        break;
      }
    }
    k::WaitOnAddress(changes, seen, kMusicPollGuardMs);
  }
  return 0;
}

bool music_control_thread_start(CreateThreadRoutine create) {
  PollState& state = State();
  {
    std::lock_guard lock(state.mutex);
    state.stop_requested = false;
    // A thread whose stop gave up on it is still the poll thread: it goes on polling.
    if (state.running) return true;
    state.running = true;
  }
  const k::Handle thread = create(nullptr, 0, &music_control_poll_thread, nullptr, 0, nullptr);
  if (thread == k::kNullHandle) {
    {
      std::lock_guard lock(state.mutex);
      state.running = false;
    }
    TITLE_LOG_ERROR(GameLog(),
                    "The music-player poll thread could not be started; title_music_control "
                    "keeps its value %d",
                    title_music_control.load());
    return false;
  }
  k::SetThreadName(thread, "music poll");
  // Nobody joins the thread through its handle; it lives as long as the title.
  k::CloseHandle(thread);
  return true;
}

bool music_control_thread_stop(uint32_t limit_ms) {
  PollState& state = State();
  std::unique_lock lock(state.mutex);
  if (!state.running) return true;
  state.stop_requested = true;
  lock.unlock();
  k::XMPNotifyControlChange();  // the thread sleeps on the player's word
  lock.lock();
  if (!state.left.wait_for(lock, std::chrono::milliseconds(limit_ms),
                           [&] { return !state.running; })) {
    TITLE_LOG_WARN(GameLog(), "The music-player poll thread did not stop within %u ms",
                   limit_ms);
    return false;
  }
  return true;
}

}  // namespace title

#include "flow/music_control.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "runtime/kernel/music_player.h"
#include "runtime/kernel/log.h"
#include "objects/game_log.h"

namespace title {

namespace k = zev::kernel;

// The title starts out in control, so the music plays before the first answer arrives.
std::atomic<int32_t> title_music_control{1};

namespace {

// The stop request and the thread's end, each waited on as an event: the thread sleeps its poll
// period unless the stop wakes it, and the stop returns the moment the thread has left.
std::mutex g_mutex;
std::condition_variable g_changed;
bool g_stop_requested = false;
bool g_running = false;

// How long the stop waits for the thread before giving up on it (it leaves within one query).
constexpr auto kStopWait = std::chrono::milliseconds(2000);

}  // namespace

uint32_t music_control_poll_thread(void* /*parameter*/) {
  // No pin: a thread bound to one core waits behind whatever else holds that core, and the stop
  // waits for this one.
  std::unique_lock lock(g_mutex);
  for (;;) {
    lock.unlock();
    int32_t answer = 1;
    // A console that cannot answer never silences the title's music: whatever the failed call
    // left in the reply is discarded.
    if (k::XMPTitleHasPlaybackControl(&answer) != 0) answer = 1;
    title_music_control.store(answer, std::memory_order_relaxed);
    lock.lock();
    if (g_changed.wait_for(lock, std::chrono::milliseconds(kMusicPollPeriodMs),
                           [] { return g_stop_requested; })) {
      break;
    }
  }
  g_running = false;
  lock.unlock();
  g_changed.notify_all();
  return 0;
}

bool music_control_thread_start(CreateThreadRoutine create) {
  {
    std::lock_guard lock(g_mutex);
    g_stop_requested = false;
    g_running = true;
  }
  const k::Handle thread = create(nullptr, 0, &music_control_poll_thread, nullptr, 0, nullptr);
  if (thread == k::kNullHandle) {
    {
      std::lock_guard lock(g_mutex);
      g_running = false;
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

void music_control_thread_stop() {
  std::unique_lock lock(g_mutex);
  if (!g_running) return;
  g_stop_requested = true;
  g_changed.notify_all();
  if (!g_changed.wait_for(lock, kStopWait, [] { return !g_running; })) {
    TITLE_LOG_WARN(GameLog(), "The music-player poll thread did not stop within %lld ms",
                   static_cast<long long>(kStopWait.count()));
  }
}

}  // namespace title

#include "game/flow/music_control.h"

#include "runtime/kernel/music_player.h"
#include "runtime/kernel/log.h"
#include "game/objects/game_log.h"

namespace title {

namespace k = zev::kernel;

// The title starts out in control, so the music plays before the first answer arrives.
std::atomic<int32_t> title_music_control{1};

namespace {

std::atomic<bool> g_stop_requested{false};
std::atomic<bool> g_running{false};

// How long the stop waits for the thread before giving up on it (it leaves within one period).
constexpr uint32_t kStopWaitMs = 2000;

}  // namespace

uint32_t music_control_poll_thread(void* /*parameter*/) {
  k::XSetThreadProcessor(k::kCurrentThreadHandle, kMusicPollProcessor);
  for (;;) {
    int32_t answer = 1;
    // A console that cannot answer never silences the title's music: whatever the failed call
    // left in the reply is discarded.
    if (k::XMPTitleHasPlaybackControl(&answer) != 0) answer = 1;
    title_music_control.store(answer, std::memory_order_relaxed);
    if (g_stop_requested.load()) break;
    k::Sleep(kMusicPollPeriodMs);
  }
  g_running.store(false);
  return 0;
}

bool music_control_thread_start(CreateThreadRoutine create) {
  g_stop_requested.store(false);
  g_running.store(true);
  const k::Handle thread = create(nullptr, 0, &music_control_poll_thread, nullptr, 0, nullptr);
  if (thread == k::kNullHandle) {
    g_running.store(false);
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
  if (!g_running.load()) return;
  g_stop_requested.store(true);
  for (uint32_t waited = 0; g_running.load(); ++waited) {
    if (waited == kStopWaitMs) {
      TITLE_LOG_WARN(GameLog(), "The music-player poll thread did not stop within %u ms",
                     kStopWaitMs);
      return;
    }
    k::Sleep(1);
  }
}

}  // namespace title

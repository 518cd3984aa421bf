// The stack's lock held from an ordinary thread while the real-time clock renders passes: the
// title's parameter calls take the lock every frame, and a title thread preempted while holding
// it must not keep a real-time pass waiting. Run it beside busy processes on the same cores
// (bench/audio_engine/stack_lock_stalls.sh does); it reports the longest wait of any pass, and of
// each 1 s window the worst, over the run, beside the worst wake-up lateness of a real-time thread
// that takes no lock at all (what the machine itself allows).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <random>
#include <thread>

#include "runtime/audio/voices.h"
#include "runtime/cvar/runtime_flags.h"
#include "runtime/kernel/threads.h"

ZEV_DECLARE_string(audio_output)

namespace {

using Clock = std::chrono::steady_clock;

// Seconds of the run: STACK_LOCK_SECONDS, else 60.
int RunSeconds() {
  const char* text = std::getenv("STACK_LOCK_SECONDS");
  const int seconds = text ? std::atoi(text) : 0;
  return seconds > 0 ? seconds : 60;
}

void BM_StackLockHeldByAnOrdinaryThread(benchmark::State& state) {
  cvars::audio_output = "null";  // the real-time clock takes the passes
  if (zev::audio::xaudio_initialize(zev::audio::kStackChannels) != zev::audio::kVoiceOk) {
    state.SkipWithError("no audio stack");
    return;
  }
  for (auto _ : state) {
    std::atomic<bool> stop{false};
    std::atomic<uint64_t> holds{0};
    // The holder: 2-20 us under the lock, then a short breath, as the title's calls are.
    std::thread holder([&] {
      std::mt19937 random(7);
      std::uniform_int_distribution<int> hold_us(2, 20);
      while (!stop.load(std::memory_order_relaxed)) {
        const auto until = Clock::now() + std::chrono::microseconds(hold_us(random));
        zev::audio::xaudio_lock(zev::audio::kLockTake);
        while (Clock::now() < until) {
        }
        zev::audio::xaudio_lock(zev::audio::kLockRelease);
        holds.fetch_add(1, std::memory_order_relaxed);
        std::this_thread::sleep_for(std::chrono::microseconds(50));
      }
    });
    // The machine's own floor in the same run: a real-time thread that only sleeps 1 ms at a
    // time, and how late it wakes at worst (no lock involved).
    std::atomic<uint64_t> latest_wake_ns{0};
    std::thread sleeper([&] {
      zev::kernel::SetCurrentThreadUrgent();
      while (!stop.load(std::memory_order_relaxed)) {
        const auto due = Clock::now() + std::chrono::milliseconds(1);
        std::this_thread::sleep_until(due);
        const auto late = static_cast<uint64_t>(
            std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - due).count());
        if (late > latest_wake_ns.load(std::memory_order_relaxed)) latest_wake_ns.store(late);
      }
    });
    const uint64_t passes_before = zev::audio::xaudio_statistics().passes;
    zev::audio::xaudio_take_longest_lock_wait_ns();
    uint64_t longest_ns = 0;
    int windows_over_5ms = 0;
    const int seconds = RunSeconds();
    for (int s = 0; s < seconds; ++s) {
      std::this_thread::sleep_for(std::chrono::seconds(1));
      const uint64_t window = zev::audio::xaudio_take_longest_lock_wait_ns();
      longest_ns = std::max(longest_ns, window);
      if (window > 5'000'000) ++windows_over_5ms;
    }
    stop = true;
    holder.join();
    sleeper.join();
    state.counters["latest_rt_wake_ms"] = static_cast<double>(latest_wake_ns.load()) / 1e6;
    state.counters["seconds"] = seconds;
    state.counters["passes"] = static_cast<double>(zev::audio::xaudio_statistics().passes - passes_before);
    state.counters["holds"] = static_cast<double>(holds.load());
    state.counters["longest_wait_ms"] = static_cast<double>(longest_ns) / 1e6;
    state.counters["seconds_over_5ms"] = windows_over_5ms;
  }
  zev::audio::xaudio_shutdown();
}
BENCHMARK(BM_StackLockHeldByAnOrdinaryThread)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

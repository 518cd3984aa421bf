// Costs of the console services the title calls every frame or from its worker threads.
#include <benchmark/benchmark.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "runtime/base/frame_events.h"
#include "runtime/cvar/runtime_flags.h"
#include "runtime/input/input_system.h"
#include "runtime/kernel/sync.h"
#include "runtime/kernel/threads.h"
#include "runtime/kernel/tick_count.h"
#include "runtime/kernel/xinput.h"

namespace zev::kernel {
namespace {

// A wait that succeeds at once: handle lookup plus the object's lock.
void BM_WaitOnSetManualEvent(benchmark::State& state) {
  const Handle event = CreateEvent(nullptr, 1, 1, nullptr);
  for (auto _ : state) benchmark::DoNotOptimize(WaitForSingleObject(event, 0));
  CloseHandle(event);
}
BENCHMARK(BM_WaitOnSetManualEvent);

void BM_MutexTakeAndRelease(benchmark::State& state) {
  const Handle mutex = CreateMutex(nullptr, 0, nullptr);
  for (auto _ : state) {
    WaitForSingleObject(mutex, kInfinite);
    ReleaseMutex(mutex);
  }
  CloseHandle(mutex);
}
BENCHMARK(BM_MutexTakeAndRelease);

void BM_CriticalSectionEnterAndLeave(benchmark::State& state) {
  RTL_CRITICAL_SECTION section;
  for (auto _ : state) {
    RtlEnterCriticalSection(&section);
    RtlLeaveCriticalSection(&section);
  }
}
BENCHMARK(BM_CriticalSectionEnterAndLeave);

// One round trip between two threads through two auto-reset events: the wake-up latency a
// waiting worker pays, twice.
void BM_HandOverRoundTrip(benchmark::State& state) {
  const Handle ping = CreateEvent(nullptr, 0, 0, nullptr);
  const Handle pong = CreateEvent(nullptr, 0, 0, nullptr);
  std::atomic<bool> stop{false};
  std::thread other([&] {
    WaitForSingleObject(ping, kInfinite);
    while (!stop.load()) SignalObjectAndWait(pong, ping, kInfinite, 0);
  });
  for (auto _ : state) SignalObjectAndWait(ping, pong, kInfinite, 0);
  stop = true;
  SetEvent(ping);
  other.join();
  CloseHandle(ping);
  CloseHandle(pong);
}
BENCHMARK(BM_HandOverRoundTrip)->UseRealTime();

// Release n waiting workers through one semaphore and wait until the last reports done: the
// floor under the title's broadcast condition variable that drives the particle workers.
void BM_ReleaseWorkersAndWaitForAll(benchmark::State& state) {
  const int workers = static_cast<int>(state.range(0));
  const Handle go = CreateSemaphore(nullptr, 0, 0x7FFFFFFF, nullptr);
  const Handle all_done = CreateEvent(nullptr, 0, 0, nullptr);
  std::atomic<int> remaining{0};
  std::atomic<bool> stop{false};
  std::vector<std::thread> threads;
  for (int i = 0; i < workers; ++i) {
    threads.emplace_back([&] {
      while (true) {
        WaitForSingleObject(go, kInfinite);
        if (stop.load()) return;
        if (remaining.fetch_sub(1) == 1) SetEvent(all_done);
      }
    });
  }
  for (auto _ : state) {
    remaining = workers;
    ReleaseSemaphore(go, workers, nullptr);
    WaitForSingleObject(all_done, kInfinite);
  }
  stop = true;
  ReleaseSemaphore(go, workers, nullptr);
  for (auto& t : threads) t.join();
  CloseHandle(go);
  CloseHandle(all_done);
}
BENCHMARK(BM_ReleaseWorkersAndWaitForAll)->Arg(2)->Arg(6)->UseRealTime();

void BM_GetTickCount(benchmark::State& state) {
  cvars::virtual_clock = state.range(0) != 0;
  StartClock();
  for (auto _ : state) benchmark::DoNotOptimize(GetTickCount());
  state.SetLabel(state.range(0) ? "virtual" : "wall");
  cvars::virtual_clock = false;
  StartClock();
}
BENCHMARK(BM_GetTickCount)->Arg(0)->Arg(1);

// The title's per-frame pad poll: four pads through the pad service, replayed from a timeline.
void BM_PollFourReplayedPads(benchmark::State& state) {
  const auto file = std::filesystem::temp_directory_path() / "kernel_bench_pads.txt";
  {
    std::ofstream out(file);
    for (int frame = 1; frame <= 1000; ++frame) {
      out << frame << ' ' << frame % 4 << " A+X " << frame << " 0 0 0 0 0 1\n";
    }
  }
  cvars::input_replay = file.string();
  auto input = input::CreateDefaultInputSystem(true);
  cvars::input_replay.clear();
  XINPUT_STATE pad{};
  for (auto _ : state) {
    for (uint32_t user = 0; user < 4; ++user) benchmark::DoNotOptimize(XInputGetState(user, &pad));
  }
  input.reset();
  std::filesystem::remove(file);
}
BENCHMARK(BM_PollFourReplayedPads);

}  // namespace
}  // namespace zev::kernel

// A scripted game played by the real program in this process: the world harness's front end, a
// two-player game of mode 6 claimed from a pad timeline (both ships fly and fire, so objects,
// particles, the HUD and the sound all run), the null graphics device (every draw list is still
// built and handed to the device). The program runs in a child process, since it ends the process
// it runs in; a present listener there counts the heap allocations (operator new, every thread)
// of each frame and hands the figures back through a pipe.
//
// Counters: `allocs_per_frame` over the counted frames (after kWarmUpFrames frames of play),
// `frames_that_allocated`, `most_in_one_frame`, and the child's `peak_rss_mb`. With
// PRISMORA_ALLOCATION_TRACE=1 in the environment, the child prints a stack for each counted
// allocation (to find the code that made it).
#include <execinfo.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "app/entry.h"
#include "bench/support/allocation_counter.h"
#include "runtime/base/frame_events.h"
#include "tests/harness/harness_scenes.h"

namespace {

constexpr uint64_t kClaimFrame = 60;     // the timeline presses Start here
constexpr uint64_t kWarmUpFrames = 120;  // of play, before counting: ships appear, pools fill
constexpr uint64_t kCountedFrames = 600;
constexpr uint64_t kFirstCounted = kClaimFrame + kWarmUpFrames + 1;
constexpr uint64_t kLastCounted = kFirstCounted + kCountedFrames - 1;

struct Figures {
  uint64_t allocations = 0;
  uint64_t frames_that_allocated = 0;
  uint64_t most_in_one_frame = 0;
  uint64_t frames_seen = 0;
};

bool tracing = false;

void TraceAllocation(std::size_t bytes) {
  if (!tracing) return;
  tracing = false;  // the trace's own output must not recurse
  void* frames[24];
  const int n = backtrace(frames, 24);
  std::fprintf(stderr, "--- allocation of %zu bytes at frame %llu\n", bytes,
               static_cast<unsigned long long>(zev::frame::PresentedFrames()));
  backtrace_symbols_fd(frames, n, 2);
  tracing = true;
}

[[noreturn]] void RunChild(int out_fd) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  const bool trace = std::getenv("PRISMORA_ALLOCATION_TRACE") != nullptr;
  if (trace) {
    void* warm[1];
    backtrace(warm, 1);  // loads the unwinder now, not inside the first traced allocation
    bench_support::set_allocation_observer(TraceAllocation);
  }
  harness::front_end_install();
  static Figures figures;
  static uint64_t previous = 0;
  zev::frame::AddPresentListener([out_fd, trace](uint64_t frame) {
    const uint64_t now = bench_support::allocation_count();
    if (frame >= kFirstCounted && frame <= kLastCounted) {
      const uint64_t made = now - previous;
      figures.allocations += made;
      figures.frames_that_allocated += made != 0 ? 1 : 0;
      if (made > figures.most_in_one_frame) figures.most_in_one_frame = made;
      ++figures.frames_seen;
    }
    if (frame + 1 == kFirstCounted) tracing = trace;
    if (frame == kLastCounted) {
      tracing = false;
      const ssize_t written = write(out_fd, &figures, sizeof figures);
      (void)written;
      close(out_fd);
    }
    previous = bench_support::allocation_count();
  });
  const std::string log = "/tmp/prismora-steady-play-" + std::to_string(getpid()) + ".log";
  std::vector<std::string> args = {
      "steady-play", "--gpu_plugin=", "--frame_pacing=false", "--virtual_clock=true",
      std::string("--input_replay=") + PRISMORA_SOURCE_DIR +
          "/tests/game/fixtures/claim-two-player.txt",
      "--run_command=harness_mode_6",
      "--exit_after_frames=" + std::to_string(kLastCounted + 1), "--log_file=" + log};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const int status = zev::app_main(static_cast<int>(args.size()), argv.data());
  std::remove(log.c_str());
  std::_Exit(status);
}

void BM_SteadyPlayAllocations(benchmark::State& state) {
  for (auto _ : state) {
    int fds[2];
    if (pipe(fds) != 0) {
      state.SkipWithError("no pipe");
      return;
    }
    const pid_t child = fork();
    if (child == 0) {
      close(fds[0]);
      RunChild(fds[1]);
    }
    close(fds[1]);
    Figures figures;
    const ssize_t got = read(fds[0], &figures, sizeof figures);
    close(fds[0]);
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    if (got != sizeof figures || figures.frames_seen != kCountedFrames) {
      state.SkipWithError("the game did not run its counted frames");
      return;
    }
    state.counters["allocs_total"] = static_cast<double>(figures.allocations);
    state.counters["allocs_per_frame"] =
        static_cast<double>(figures.allocations) / static_cast<double>(kCountedFrames);
    state.counters["frames_that_allocated"] = static_cast<double>(figures.frames_that_allocated);
    state.counters["most_in_one_frame"] = static_cast<double>(figures.most_in_one_frame);
    state.counters["peak_rss_mb"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
  }
}
BENCHMARK(BM_SteadyPlayAllocations)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

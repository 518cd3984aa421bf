// Scripted games played by the real program in this process: the world harness's front end, a
// four-player game of mode 0 set up as the join page does (harness_four_players), claimed from a
// pad timeline this file writes (every pad flies a loop and fires all the time, so objects,
// particles, the HUD and the sound all run), and the null graphics device (every draw list is
// still built and handed to the device). The program runs in a child process, since it ends the
// process it runs in; a present listener there (on the title thread: the null device presents
// from it) takes the figures of each frame and hands them back through a pipe.
//
// BM_SteadyPlayAllocations: heap allocations (operator new, every thread) of kCountedFrames
// frames after kWarmUpFrames frames of play. With PRISMORA_ALLOCATION_TRACE=1 in the
// environment, the child prints a stack for each counted allocation (to find the code that made
// it).
// BM_HeavyFrame: the same game with 300 enemies kept alive, the players invulnerable and the
// particle pool kept near full; the title thread's CPU time per frame (its own clock, so other
// load on the machine does not count) and the whole process's (the six workers included).
// Both report the child's peak resident memory.
#include <execinfo.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "app/entry.h"
#include "bench/support/allocation_counter.h"
#include "game/flow/spawn_constructors.h"
#include "game/objects/game_object.h"
#include "game/objects/object_lists.h"
#include "runtime/base/frame_events.h"
#include "tests/harness/harness_scenes.h"
#include "world/particle_pool.h"
#include "world/particles.h"

namespace {

constexpr uint64_t kClaimFrame = 60;     // the timeline presses Start here
constexpr uint64_t kWarmUpFrames = 120;  // of play, before counting: ships appear, pools fill
constexpr uint64_t kCountedFrames = 600;
constexpr uint64_t kFirstCounted = kClaimFrame + kWarmUpFrames + 1;
constexpr uint64_t kLastCounted = kFirstCounted + kCountedFrames - 1;
constexpr int32_t kHeavyEnemies = 300;
constexpr int32_t kHeavyParticles = 30000;  // of the pool's 32,768

enum class Scenario { kSteady, kHeavy };

struct Figures {
  uint64_t frames_seen = 0;
  uint64_t allocations = 0;
  uint64_t frames_that_allocated = 0;
  uint64_t most_in_one_frame = 0;
  double title_cpu_ms[kCountedFrames] = {};
  double process_cpu_ms = 0;  // over the counted frames
  int32_t enemies[kCountedFrames] = {};    // alive at each counted present
  int32_t particles[kCountedFrames] = {};
};

double ThreadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

double ProcessCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Four pads connected; Start on pad 0 claims; then each pad flies a loop in its own quarter while
// firing across it, turning every 40 frames, until the run ends.
std::string WriteTimeline() {
  const std::string path = "/tmp/prismora-steady-play-" + std::to_string(getpid()) + ".txt";
  std::ofstream out(path);
  out << "# frame pad buttons lx ly rx ry lt rt connected\n";
  for (int pad = 0; pad < 4; ++pad) out << "1 " << pad << " - 0 0 0 0 0 0 1\n";
  out << kClaimFrame << " 0 START 0 0 0 0 0 0 1\n" << kClaimFrame + 2 << " 0 - 0 0 0 0 0 0 1\n";
  for (uint64_t frame = 120, step = 0; frame <= kLastCounted + 1; frame += 40, ++step) {
    for (int pad = 0; pad < 4; ++pad) {
      const double move = 0.785398 * static_cast<double>(step) + 1.570796 * pad;
      const double aim = move + 1.570796;
      out << frame << ' ' << pad << " - " << static_cast<int>(20000 * std::cos(move)) << ' '
          << static_cast<int>(20000 * std::sin(move)) << ' '
          << static_cast<int>(32767 * std::cos(aim)) << ' '
          << static_cast<int>(32767 * std::sin(aim)) << " 0 0 1\n";
    }
  }
  return path;
}

int32_t LiveEnemies() {
  int32_t n = 0;
  const title::ObjectList& entities = title::object_lists[title::kListEntities];
  for (const title::ListNode* node = entities.next; node->owner != nullptr; node = node->next) {
    if (!node->owner->dead() && (node->owner->flags & title::kFlagPlayer) == 0) ++n;
  }
  return n;
}

// Between two frames (the workers are parked): enemies back to kHeavyEnemies along the arena's
// edges, the particle pool back to kHeavyParticles in bursts across the arena.
void KeepTheLoadUp(uint64_t frame) {
  for (int32_t n = LiveEnemies(), i = 0; n < kHeavyEnemies; ++n, ++i) {
    const float t = static_cast<float>((frame * 37 + static_cast<uint64_t>(i) * 53) % 360) *
                    0.0174533f;
    title::chaser_construct(title::Point2{430.0f * std::cos(t), 280.0f * std::sin(t)});
  }
  if (title::g_particle_pool == nullptr) return;
  const int32_t live = title::particle_pool_live_count(title::g_particle_pool);
  for (int32_t i = live; i < kHeavyParticles; ++i) {
    const float a = static_cast<float>(i) * 0.61f;
    const float r = static_cast<float>(i % 97) * 4.0f;
    title::particle_alloc({r * std::cos(a), 0.7f * r * std::sin(a), 0.0f, 0.0f},
                          {6.0f * std::cos(a * 3.0f), 6.0f * std::sin(a * 3.0f), 0.0f, 0.0f},
                          {1.0f, 0.6f, 0.2f, 0.0f});
  }
}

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

[[noreturn]] void RunChild(int out_fd, Scenario scenario) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  const bool trace = std::getenv("PRISMORA_ALLOCATION_TRACE") != nullptr;
  if (trace) {
    void* warm[1];
    backtrace(warm, 1);  // loads the unwinder now, not inside the first traced allocation
    bench_support::set_allocation_observer(TraceAllocation);
  }
  harness::front_end_install(/*check_world=*/false);
  static Figures figures;
  static uint64_t previous_allocations = 0;
  static double previous_cpu = 0;
  static double process_cpu_start = 0;
  zev::frame::AddPresentListener([out_fd, trace, scenario](uint64_t frame) {
    const uint64_t now = bench_support::allocation_count();
    const double cpu = ThreadCpuMs();
    if (frame >= kFirstCounted && frame <= kLastCounted) {
      const uint64_t made = now - previous_allocations;
      figures.allocations += made;
      figures.frames_that_allocated += made != 0 ? 1 : 0;
      figures.most_in_one_frame = std::max(figures.most_in_one_frame, made);
      figures.title_cpu_ms[figures.frames_seen] = cpu - previous_cpu;
      figures.enemies[figures.frames_seen] = LiveEnemies();
      if (title::g_particle_pool != nullptr) {
        figures.particles[figures.frames_seen] =
            title::particle_pool_live_count(title::g_particle_pool);
      }
      ++figures.frames_seen;
    }
    if (frame + 1 == kFirstCounted) {
      tracing = trace;
      process_cpu_start = ProcessCpuMs();
    }
    if (frame == kLastCounted) {
      tracing = false;
      figures.process_cpu_ms = ProcessCpuMs() - process_cpu_start;
      const ssize_t written = write(out_fd, &figures, sizeof figures);
      (void)written;
      close(out_fd);
    }
    // The load is kept up outside the measured frame's clock and allocation count.
    if (scenario == Scenario::kHeavy && frame > kClaimFrame + 60) KeepTheLoadUp(frame);
    previous_allocations = bench_support::allocation_count();
    previous_cpu = ThreadCpuMs();
  });
  const std::string timeline = WriteTimeline();
  const std::string log = "/tmp/prismora-steady-play-" + std::to_string(getpid()) + ".log";
  std::vector<std::string> args = {
      "steady-play", "--gpu_plugin=", "--frame_pacing=false", "--virtual_clock=true",
      "--input_replay=" + timeline, "--run_command=harness_four_players",
      "--exit_after_frames=" + std::to_string(kLastCounted + 1), "--log_file=" + log};
  if (scenario == Scenario::kHeavy) args.push_back("--set_var=player_invulnerable=1");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const int status = zev::app_main(static_cast<int>(args.size()), argv.data());
  std::remove(log.c_str());
  std::remove(timeline.c_str());
  std::_Exit(status);
}

// Runs the scenario's game in a child; false (the benchmark skipped) when it did not run its
// counted frames.
bool PlayInChild(benchmark::State& state, Scenario scenario, Figures& figures, rusage& usage) {
  int fds[2];
  if (pipe(fds) != 0) {
    state.SkipWithError("no pipe");
    return false;
  }
  const pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    RunChild(fds[1], scenario);
  }
  close(fds[1]);
  size_t got = 0;
  auto* bytes = reinterpret_cast<char*>(&figures);
  for (ssize_t n = 1; got < sizeof figures && n > 0; got += static_cast<size_t>(n > 0 ? n : 0)) {
    n = read(fds[0], bytes + got, sizeof figures - got);
  }
  close(fds[0]);
  int status = 0;
  wait4(child, &status, 0, &usage);
  if (got != sizeof figures || figures.frames_seen != kCountedFrames) {
    state.SkipWithError("the game did not run its counted frames");
    return false;
  }
  return true;
}

void BM_SteadyPlayAllocations(benchmark::State& state) {
  for (auto _ : state) {
    static Figures figures;
    rusage usage{};
    if (!PlayInChild(state, Scenario::kSteady, figures, usage)) return;
    state.counters["allocs_total"] = static_cast<double>(figures.allocations);
    state.counters["allocs_per_frame"] =
        static_cast<double>(figures.allocations) / static_cast<double>(kCountedFrames);
    state.counters["frames_that_allocated"] = static_cast<double>(figures.frames_that_allocated);
    state.counters["most_in_one_frame"] = static_cast<double>(figures.most_in_one_frame);
    state.counters["peak_rss_mb"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
  }
}
BENCHMARK(BM_SteadyPlayAllocations)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_HeavyFrame(benchmark::State& state) {
  for (auto _ : state) {
    static Figures figures;
    rusage usage{};
    if (!PlayInChild(state, Scenario::kHeavy, figures, usage)) return;
    std::vector<double> cpu(figures.title_cpu_ms, figures.title_cpu_ms + kCountedFrames);
    std::sort(cpu.begin(), cpu.end());
    double sum = 0;
    for (double c : cpu) sum += c;
    state.counters["title_cpu_ms_mean"] = sum / static_cast<double>(kCountedFrames);
    state.counters["title_cpu_ms_median"] = cpu[kCountedFrames / 2];
    state.counters["title_cpu_ms_p90"] = cpu[kCountedFrames * 9 / 10];
    state.counters["process_cpu_ms_per_frame"] =
        figures.process_cpu_ms / static_cast<double>(kCountedFrames);
    std::vector<int32_t> enemies(figures.enemies, figures.enemies + kCountedFrames);
    std::vector<int32_t> particles(figures.particles, figures.particles + kCountedFrames);
    std::sort(enemies.begin(), enemies.end());
    std::sort(particles.begin(), particles.end());
    state.counters["enemies_median"] = enemies[kCountedFrames / 2];
    state.counters["particles_median"] = particles[kCountedFrames / 2];
    state.counters["particles_p10"] = particles[kCountedFrames / 10];
    state.counters["peak_rss_mb"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
  }
}
BENCHMARK(BM_HeavyFrame)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

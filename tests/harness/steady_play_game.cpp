#include "tests/harness/steady_play_game.h"

#include <execinfo.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <vector>

#include "app/entry.h"
#include "bench/support/allocation_counter.h"
#include "flow/spawn_constructors.h"
#include "objects/game_object.h"
#include "objects/object_lists.h"
#include "runtime/base/frame_events.h"
#include "tests/harness/harness_scenes.h"
#include "world/particle_pool.h"
#include "world/particles.h"

namespace harness {
namespace {

constexpr uint64_t kClaimFrame = 60;  // the timeline presses Start here
constexpr int32_t kHeavyEnemies = 300;
constexpr int32_t kHeavyParticles = 30000;  // of the pool's 32,768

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
std::string WriteTimeline(uint64_t last_frame) {
  const std::string path = "/tmp/prismora-steady-play-" + std::to_string(getpid()) + ".txt";
  std::ofstream out(path);
  out << "# frame pad buttons lx ly rx ry lt rt connected\n";
  for (int pad = 0; pad < 4; ++pad) out << "1 " << pad << " - 0 0 0 0 0 0 1\n";
  out << kClaimFrame << " 0 START 0 0 0 0 0 0 1\n" << kClaimFrame + 2 << " 0 - 0 0 0 0 0 0 1\n";
  for (uint64_t frame = 120, step = 0; frame <= last_frame + 1; frame += 40, ++step) {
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

// Each allocation of the counted frames, with the allocating thread and its stack; taken inside
// the allocator, so into fixed storage (pages the system maps only when a record is written).
constexpr int kStackDepth = 20;
constexpr size_t kMaxRecords = 8192;

struct AllocationRecord {
  pid_t thread;
  int depth;
  std::size_t bytes;
  void* stack[kStackDepth];
};

AllocationRecord records[kMaxRecords];
std::atomic<size_t> record_count{0};
std::atomic<bool> recording{false};

void RecordAllocation(std::size_t bytes) {
  if (!recording.load(std::memory_order_relaxed)) return;
  const size_t at = record_count.fetch_add(1, std::memory_order_relaxed);
  if (at >= kMaxRecords) return;
  AllocationRecord& r = records[at];
  r.thread = gettid();
  r.bytes = bytes;
  r.depth = backtrace(r.stack, kStackDepth);
}

void ThreadName(pid_t thread, char (&name)[20]) {
  std::snprintf(name, sizeof name, "thread %d", static_cast<int>(thread));
  char path[64];
  std::snprintf(path, sizeof path, "/proc/self/task/%d/comm", static_cast<int>(thread));
  if (FILE* f = std::fopen(path, "r")) {
    char text[20] = {};
    if (std::fgets(text, sizeof text, f) != nullptr) {
      text[std::strcspn(text, "\n")] = '\0';
      std::snprintf(name, sizeof name, "%s", text);
    }
    std::fclose(f);
  }
}

// After the counted frames: the records sorted into threads, and each stack printed when
// tracing.
void SortRecords(bool trace, SteadyPlayFigures& figures) {
  const size_t n = std::min(record_count.load(), kMaxRecords);
  std::vector<pid_t> threads;
  std::vector<uint64_t> counts;
  for (size_t i = 0; i < n; ++i) {
    const AllocationRecord& r = records[i];
    if (trace) {
      std::fprintf(stderr, "--- allocation of %zu bytes on thread %d\n", r.bytes,
                   static_cast<int>(r.thread));
      backtrace_symbols_fd(r.stack, r.depth, 2);
    }
    const auto at = std::find(threads.begin(), threads.end(), r.thread);
    if (at == threads.end()) {
      threads.push_back(r.thread);
      counts.push_back(1);
    } else {
      ++counts[static_cast<size_t>(at - threads.begin())];
    }
  }
  for (size_t i = 0; i < threads.size() && figures.thread_count < kSteadyPlayMaxThreads; ++i) {
    SteadyPlayFigures::Thread& t = figures.threads[figures.thread_count++];
    ThreadName(threads[i], t.name);
    t.allocations = counts[i];
  }
}

[[noreturn]] void RunChild(int out_fd, const SteadyPlayOptions& options) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  const bool trace = options.trace || std::getenv("PRISMORA_ALLOCATION_TRACE") != nullptr;
  if (options.record_allocations || trace) {
    void* warm[1];
    backtrace(warm, 1);  // loads the unwinder now, not inside the first recorded allocation
    bench_support::set_allocation_observer(RecordAllocation);
  }
  harness::front_end_install(/*check_world=*/false);
  static SteadyPlayFigures figures;
  static uint64_t previous_allocations = 0;
  static double previous_cpu = 0;
  static double process_cpu_start = 0;
  const uint64_t first = options.first_counted;
  const uint64_t last = first + options.counted_frames - 1;
  const bool heavy = options.load == SteadyPlayLoad::kHeavy;
  zev::frame::AddPresentListener([out_fd, trace, first, last, heavy, options](uint64_t frame) {
    const uint64_t now = bench_support::allocation_count();
    const double cpu = ThreadCpuMs();
    if (frame >= first && frame <= last) {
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
    if (frame + 1 == first) {
      recording.store(true);
      process_cpu_start = ProcessCpuMs();
    }
    if (frame == last) {
      recording.store(false);
      figures.process_cpu_ms = ProcessCpuMs() - process_cpu_start;
      SortRecords(trace, figures);
      const auto* bytes = reinterpret_cast<const char*>(&figures);
      for (size_t sent = 0; sent < sizeof figures;) {
        const ssize_t n = write(out_fd, bytes + sent, sizeof figures - sent);
        if (n <= 0) break;
        sent += static_cast<size_t>(n);
      }
      close(out_fd);
    }
    // The load is kept up outside the measured frame's clock and allocation count.
    if (heavy && frame > kClaimFrame + 60) KeepTheLoadUp(frame);
    previous_allocations = bench_support::allocation_count();
    previous_cpu = ThreadCpuMs();
  });
  const std::string timeline = WriteTimeline(last);
  const std::string log = "/tmp/prismora-steady-play-" + std::to_string(getpid()) + ".log";
  std::vector<std::string> args = {"steady-play", "--gpu_plugin=",
                                   "--input_replay=" + timeline,
                                   "--run_command=harness_four_players",
                                   "--exit_after_frames=" + std::to_string(last + 1),
                                   "--log_file=" + log, "--log_level=" + options.log_level};
  if (!options.paced) {
    args.emplace_back("--frame_pacing=false");
    args.emplace_back("--virtual_clock=true");
  }
  if (heavy) args.emplace_back("--set_var=player_invulnerable=1");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const int status = zev::app_main(static_cast<int>(args.size()), argv.data());
  std::remove(log.c_str());
  std::remove(timeline.c_str());
  std::_Exit(status);
}

}  // namespace

bool PlaySteadyGame(const SteadyPlayOptions& options, SteadyPlayFigures* figures,
                    rusage* usage, std::string* error) {
  if (options.counted_frames == 0 || options.counted_frames > kSteadyPlayMaxCounted ||
      options.first_counted <= kClaimFrame) {
    *error = "counted frames must follow the claim and number 1 to " +
             std::to_string(kSteadyPlayMaxCounted);
    return false;
  }
  int fds[2];
  if (pipe(fds) != 0) {
    *error = "no pipe";
    return false;
  }
  const pid_t child = fork();
  if (child < 0) {
    *error = "no child process";
    return false;
  }
  if (child == 0) {
    close(fds[0]);
    RunChild(fds[1], options);
  }
  close(fds[1]);
  size_t got = 0;
  auto* bytes = reinterpret_cast<char*>(figures);
  while (got < sizeof *figures) {
    const ssize_t n = read(fds[0], bytes + got, sizeof *figures - got);
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  close(fds[0]);
  int status = 0;
  wait4(child, &status, 0, usage);
  if (got != sizeof *figures || figures->frames_seen != options.counted_frames) {
    *error = "the game did not run its counted frames (exit status " + std::to_string(status) +
             ")";
    return false;
  }
  return true;
}

}  // namespace harness

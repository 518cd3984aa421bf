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
#include <map>
#include <vector>

#include "app/entry.h"
#include "bench/support/allocation_counter.h"
#include "flow/spawn_constructors.h"
#include "flow/spawn_formations.h"
#include "objects/game_object.h"
#include "objects/entity.h"
#include "objects/game_state.h"
#include "objects/kill_info.h"
#include "objects/object_lists.h"
#include "objects/sides.h"
#include "wave_script/spawn_codes.h"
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
// firing across it, turning every 40 frames, until the run ends. With the incidents, each pad
// also sets off a bomb at kBombFrame + 6 x pad and every kBombGap frames after: both triggers and both shoulder buttons (the
// bomb's inputs under either control option) held for three frames.
constexpr uint64_t kLoopStart = 120;
constexpr uint64_t kBombFrame = 530;
constexpr uint64_t kBombGap = 70;

std::string PadLine(uint64_t frame, int pad, bool bomb) {
  const uint64_t step = (frame - kLoopStart) / 40;
  const double move = 0.785398 * static_cast<double>(step) + 1.570796 * pad;
  const double aim = move + 1.570796;
  return std::to_string(frame) + ' ' + std::to_string(pad) + (bomb ? " LB+RB " : " - ") +
         std::to_string(static_cast<int>(20000 * std::cos(move))) + ' ' +
         std::to_string(static_cast<int>(20000 * std::sin(move))) + ' ' +
         std::to_string(static_cast<int>(32767 * std::cos(aim))) + ' ' +
         std::to_string(static_cast<int>(32767 * std::sin(aim))) +
         (bomb ? " 255 255 1\n" : " 0 0 1\n");
}

std::string WriteTimeline(uint64_t last_frame, bool bombs) {
  const std::string path = "/tmp/prismora-steady-play-" + std::to_string(getpid()) + ".txt";
  // One line a pad and frame: a bomb's lines take the place of the loop's.
  std::map<std::pair<uint64_t, int>, std::string> lines;
  for (uint64_t frame = kLoopStart; frame <= last_frame + 1; frame += 40) {
    for (int pad = 0; pad < 4; ++pad) lines[{frame, pad}] = PadLine(frame, pad, false);
  }
  // Again every kBombGap frames: a ship that is dead, frozen or guarded then is not, later.
  for (uint64_t round = kBombFrame; bombs && round + 30 < last_frame; round += kBombGap) {
    for (int pad = 0; pad < 4; ++pad) {
      const uint64_t press = round + 6 * static_cast<uint64_t>(pad);
      lines[{press, pad}] = PadLine(press, pad, true);
      lines[{press + 3, pad}] = PadLine(press + 3, pad, false);
    }
  }
  std::ofstream out(path);
  out << "# frame pad buttons lx ly rx ry lt rt connected\n";
  for (int pad = 0; pad < 4; ++pad) out << "1 " << pad << " - 0 0 0 0 0 0 1\n";
  out << kClaimFrame << " 0 START 0 0 0 0 0 0 1\n" << kClaimFrame + 2 << " 0 - 0 0 0 0 0 0 1\n";
  for (const auto& line : lines) out << line.second;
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

// The incidents of a counted run, between two frames on the title thread (the workers parked),
// so they land in the frame that follows. Waves of codes 1..kSpawnCodeCount-1 from kWaveFrame,
// one every kWaveGap frames, in the formations taken in turn; the sides given bombs and
// lives at the first counted frame (the pads then fire them from kBombFrame); a death of each
// slot's ship from kDeathFrame, kDeathGap apart, each with the nearest enemy as its killer.
constexpr uint64_t kWaveFrame = 310;
constexpr uint64_t kWaveGap = 8;
constexpr uint64_t kDeathFrame = 600;
constexpr uint64_t kDeathGap = 20;
constexpr int32_t kIncidentLives = 9;

title::GameObject* NearestEnemy(const title::Point2& to) {
  title::GameObject* nearest = nullptr;
  float best = 0.0f;
  const title::ObjectList& entities = title::object_lists[title::kListEntities];
  for (const title::ListNode* node = entities.next; node->owner != nullptr; node = node->next) {
    title::GameObject* o = node->owner;
    if (o->dead() || (o->flags & title::kFlagPlayer) != 0) continue;
    const float dx = o->position.x - to.x;
    const float dy = o->position.y - to.y;
    if (nearest == nullptr || dx * dx + dy * dy < best) {
      nearest = o;
      best = dx * dx + dy * dy;
    }
  }
  return nearest;
}

// The formation and the wall come from the code's number, so every code meets each in turn.
void DropWave(int32_t number) {
  const title::SpawnCode code = title::spawn_code_from_number(number);
  switch (number % 4) {
    case 0:
      title::spawn_line_along_edge(code, (number / 4) % 4, 1);
      break;
    case 1:
      title::spawn_ring_around_lead(code, 6, 220.0f);
      break;
    case 2:
      title::spawn_at_four_corners(code);
      break;
    default:
      title::spawn_cluster(code, title::Point2{0.0f, 0.0f}, 200.0f, 4);
      break;
  }
}

struct Incidents {
  int32_t bombs_held = 0;                              // the sides' bombs after the last frame
  bool awaiting[title::kMaxPlayerSlots] = {};          // a slot emptied by a death

  int32_t BombsHeld() const {
    int32_t n = 0;
    for (const title::SideRecord& side : title::game_state.sides) n += side.bombs;
    return n;
  }

  void Step(uint64_t frame, uint64_t first, SteadyPlayFigures& figures) {
    title::GameState& g = title::game_state;
    if (frame == first) {
      g.default_bombs = std::max(g.default_bombs, 1);
      for (title::SideRecord& side : g.sides) {
        side.bombs = std::max(side.bombs, 3 * title::kMaxPlayerSlots);  // the sides may be shared
        side.lives = std::max(side.lives, kIncidentLives);
      }
      bombs_held = BombsHeld();
    }
    const int32_t held = BombsHeld();
    figures.bombs_fired += std::max(0, bombs_held - held);
    bombs_held = held;
    if (frame >= kWaveFrame && (frame - kWaveFrame) % kWaveGap == 0) {
      const auto code = static_cast<int32_t>((frame - kWaveFrame) / kWaveGap) + 1;
      if (code < title::kSpawnCodeCount) {
        DropWave(code);
        ++figures.waves;
      }
    }
    for (int32_t s = 0; s < g.slot_count && s < title::kMaxPlayerSlots; ++s) {
      title::PlayerSlot& slot = g.slots[s];
      if (awaiting[s] && slot.player != nullptr) {
        awaiting[s] = false;
        ++figures.respawns;
      }
      if (frame != kDeathFrame + kDeathGap * static_cast<uint64_t>(s) || slot.player == nullptr ||
          slot.player->dead()) {
        continue;
      }
      title::GameObject* killer = NearestEnemy(slot.player->position);
      static_cast<title::Entity*>(slot.player)->kill({killer, killer, title::kCauseContact});
      awaiting[s] = true;
      ++figures.deaths;
    }
  }
};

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
  static Incidents incidents;
  zev::frame::AddPresentListener([out_fd, trace, first, last, heavy, options](uint64_t frame) {
    if (options.incidents && frame >= first && frame < last) incidents.Step(frame, first, figures);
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
  const std::string timeline = WriteTimeline(last, options.incidents);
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

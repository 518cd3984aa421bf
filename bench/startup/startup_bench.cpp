// Whole-process start-up time: from spawning the program to its exit once SetupEnvironment (flags,
// configuration file, folders, logging) has run. The video driver is set to one that does not
// exist, so the first presentation step fails at once and the process ends there; what is timed
// is process start, SetupEnvironment and the failed window step with its teardown. Run with
// --benchmark_repetitions to get the median.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <fstream>
#include <iomanip>
#include <map>
#include <sstream>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "runtime/base/filesystem.h"

extern char** environ;

namespace {

// The CPU time (user + system) of the children that ended so far, in seconds: the program's own
// CPU time says more than wall time on a busy machine.
double children_cpu() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// A path under the temporary folder that no other run shares (the process and a serial name it):
// two benchmark processes at once, or two rounds of one, must never read each other's log lines.
std::filesystem::path RunOwnPath(const std::string& stem, const std::string& suffix) {
  static int serial = 0;
  return std::filesystem::temp_directory_path() /
         (stem + "-" + std::to_string(getpid()) + "-" + std::to_string(serial++) + suffix);
}

int run_program(const std::string& exe, const std::vector<std::string>& args,
                const std::vector<std::string>& extra_env) {
  std::vector<std::string> all = {exe};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env_strings = extra_env;
  for (char** e = environ; *e; ++e) env_strings.emplace_back(*e);
  std::vector<char*> envp;
  for (auto& e : env_strings) envp.push_back(e.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Times each run of the program, which must end with the failed window step (status 1).
void time_runs_to_the_window_step(benchmark::State& state, const std::string& exe,
                                  const std::vector<std::string>& args,
                                  const std::vector<std::string>& env) {
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const int status = run_program(exe, args, env);
    const auto end = std::chrono::steady_clock::now();
    if (status != 1) {
      state.SkipWithError("the program did not end with the failed window step (status 1)");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
  }
}

void BM_ProcessStartThroughSetupEnvironment(benchmark::State& state) {
  const std::string exe = zev::path_to_utf8(zev::filesystem::GetExecutableFolder() / "prismora");
  const auto log = RunOwnPath("prismora-startup-bench", ".log");
  const std::vector<std::string> args = {"--log_file=" + zev::path_to_utf8(log),
                                         "--log_level=debug"};
  // The first variable wins in glibc's getenv, so these override the caller's environment.
  const std::vector<std::string> env = {"SDL_VIDEODRIVER=no-such-driver", "SDL_AUDIODRIVER=dummy"};
  const double cpu_before = children_cpu();
  time_runs_to_the_window_step(state, exe, args, env);
  state.counters["program_cpu_ms"] = benchmark::Counter(
      (children_cpu() - cpu_before) * 1e3 / static_cast<double>(state.iterations()));
  std::error_code ec;
  std::filesystem::remove(log, ec);
}
BENCHMARK(BM_ProcessStartThroughSetupEnvironment)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

// The same start with the shipped configuration file, and with that file followed by the given
// number of bad lines, each of which is reported and skipped. Mending the file must cost time
// linear in its size, so both stay close.
void BM_ProcessStartWithBadConfigLines(benchmark::State& state) {
  const std::filesystem::path bin = zev::filesystem::GetExecutableFolder();
  const auto folder = RunOwnPath("prismora-bad-config-bench", "");
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  std::filesystem::create_directories(folder);
  std::filesystem::create_hard_link(bin / "prismora", folder / "prismora", ec);
  if (ec) std::filesystem::copy_file(bin / "prismora", folder / "prismora");
  {
    std::ifstream shipped(bin / "prismora.toml", std::ios::binary);
    std::ofstream config(folder / "prismora.toml", std::ios::binary);
    config << shipped.rdbuf();
    for (int64_t i = 0; i < state.range(0); ++i) config << "bad line " << i << " = = =\n";
  }
  const std::string exe = zev::path_to_utf8(folder / "prismora");
  const std::vector<std::string> args = {"--log_file=" + zev::path_to_utf8(folder / "run.log")};
  const std::vector<std::string> env = {"SDL_VIDEODRIVER=no-such-driver", "SDL_AUDIODRIVER=dummy"};
  time_runs_to_the_window_step(state, exe, args, env);
  std::filesystem::remove_all(folder, ec);
}
BENCHMARK(BM_ProcessStartWithBadConfigLines)
    ->Arg(0)
    ->Arg(40000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

// The time a log line was written (log times have millisecond steps); none for a line without one.
std::optional<std::chrono::system_clock::time_point> LineTime(const std::string& line) {
  if (line.size() < 25 || line[0] != '[') return std::nullopt;
  std::tm tm{};
  std::istringstream text(line.substr(1, 19));
  text >> std::get_time(&tm, "%Y-%m-%d %H:%M:%S");
  if (text.fail()) return std::nullopt;
  tm.tm_isdst = -1;
  const int ms = std::stoi(line.substr(21, 3));
  return std::chrono::system_clock::from_time_t(std::mktime(&tm)) + std::chrono::milliseconds(ms);
}

// The time of the first line of the log that holds `needle`.
std::optional<std::chrono::system_clock::time_point> LogLineTime(const std::filesystem::path& log,
                                                                 const std::string& needle) {
  std::ifstream in(log);
  std::string line;
  while (std::getline(in, line)) {
    if (line.find(needle) != std::string::npos) return LineTime(line);
  }
  return std::nullopt;
}

// The start-up's steps as the debug log traces them: each marker's line ends the step named
// beside it, which began at the previous marker's line (the first at process start). A step whose
// line is missing (no window with the null device, say) is left out.
struct StartupMarker {
  const char* needle;
  const char* step;
};
constexpr StartupMarker kStartupMarkers[] = {
    {"Loaded config", "runtime_start_ms"},
    {"Window opened", "window_ms"},
    {"OpenGL context created", "gl_context_ms"},
    {"Title start routine running", "title_image_ms"},
    {"game_init step 1:", "title_globals_ms"},
    {"game_init step 5:", "input_strings_seed_ms"},
    {"game_init step 6:", "renderer_init_ms"},
    {"game_init step 8:", "module_and_text_ms"},
    {"game_init step 9:", "particle_pool_init_ms"},
    {"game_init step 16:", "world_online_session_music_ms"},
    {"game_init step 17:", "render_targets_create_ms"},
    {"game_init step 20:", "cells_arena_constants_ms"},
    {"game_init done", "audio_init_ms"},
    {"First frame presented", "first_frame_ms"},
};

// Adds each step's milliseconds in `log` (see kStartupMarkers) to `sums`.
void AddStartupSteps(const std::filesystem::path& log, std::chrono::system_clock::time_point start,
                     std::map<std::string, double>& sums) {
  auto previous = start;
  for (const StartupMarker& marker : kStartupMarkers) {
    const auto at = LogLineTime(log, marker.needle);
    if (!at) continue;
    sums[marker.step] += std::chrono::duration<double, std::milli>(*at - previous).count();
    previous = *at;
  }
}

// Whole-process time from spawning the program (built game data, the gl graphics system on the
// offscreen driver unless `extra` picks another, a run that ends after `frames` frames) to the
// first log line holding `needle`. `extra` arguments follow the usual ones. With `steps`, each
// start-up step's mean time becomes a counter (see kStartupMarkers).
void TimeToLogLine(benchmark::State& state, const std::string& needle, int frames = 1,
                   const std::vector<std::string>& extra = {}, bool steps = false) {
  const std::string exe = zev::path_to_utf8(zev::filesystem::GetExecutableFolder() / "prismora");
  const auto log = RunOwnPath("prismora-log-line-bench", ".log");
  std::vector<std::string> args = {"--log_file=" + zev::path_to_utf8(log), "--log_level=debug",
                                   "--exit_after_frames=" + std::to_string(frames),
                                   "--frame_pacing=false", "--virtual_clock=true"};
  args.insert(args.end(), extra.begin(), extra.end());
  const std::vector<std::string> env = {"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy"};
  std::map<std::string, double> step_sums;
  const double cpu_before = children_cpu();
  for (auto _ : state) {
    std::error_code ec;
    std::filesystem::remove(log, ec);
    const auto start = std::chrono::system_clock::now();
    const int status = run_program(exe, args, env);
    const auto reached = LogLineTime(log, needle);
    if (status != 0 || !reached) {
      state.SkipWithError(("the run ended without logging '" + needle + "'").c_str());
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(*reached - start).count());
    if (steps) AddStartupSteps(log, start, step_sums);
  }
  for (const auto& [step, sum] : step_sums) {
    state.counters[step] = sum / static_cast<double>(state.iterations());
  }
  // The whole run's CPU time (start-up, the frames and the shutdown), not only to the line.
  state.counters["program_cpu_ms"] =
      (children_cpu() - cpu_before) * 1e3 / static_cast<double>(state.iterations());
  std::error_code ec;
  std::filesystem::remove(log, ec);
}

// Enough frames for the intro to hand over to the main menu with no input (splash and logo
// phases of four seconds each, then the fade) and a few more.
constexpr int kFramesPastTheIntro = 560;

// To the first instruction of the guest main thread (the title start routine's first line).
void BM_ProcessStartToGuestMainThread(benchmark::State& state) {
  TimeToLogLine(state, "Title start routine running");
}
BENCHMARK(BM_ProcessStartToGuestMainThread)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

// To the title's first presented frame (its line follows the first present), with each start-up
// step's time as a counter. Argument: graphics (1: the gl system on the offscreen driver, whose
// window and context creation, `window_ms` and `gl_context_ms`, are the software renderer's floor;
// 0: the null device).
void BM_ProcessStartToFirstPresentedFrame(benchmark::State& state) {
  const bool graphics = state.range(0) != 0;
  TimeToLogLine(state, "First frame presented", 1,
                {std::string("--gpu_plugin=") + (graphics ? "gl" : "")}, true);
}
BENCHMARK(BM_ProcessStartToFirstPresentedFrame)
    ->ArgName("gl")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

// To the main menu's first frame: the intro runs untouched, its frames as fast as they render,
// and the menu logs its page line in the frame it opens. Argument: graphics (1: the gl system on
// the offscreen driver; 0: none, so the figure is the start-up and the intro's update alone).
void BM_ProcessStartToFirstMainMenuFrame(benchmark::State& state) {
  const bool graphics = state.range(0) != 0;
  TimeToLogLine(state, "page 1 title 0 items", kFramesPastTheIntro,
                {std::string("--gpu_plugin=") + (graphics ? "gl" : "")});
}
BENCHMARK(BM_ProcessStartToFirstMainMenuFrame)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// The frame loop's own pace: one run of `frames` + 1 presents; the time between the first
// presented frame and the window-close line covers `frames` frames. The iteration time is one
// frame; `process_ms` is the whole process (spawn to exit). Arguments: frames, pacing (0 or 1),
// graphics (1: the gl system on the offscreen driver; 0: none, so the null device presents and
// only the loop and the pacer cost time).
void BM_FrameLoop(benchmark::State& state) {
  const int64_t frames = state.range(0);
  const bool pacing = state.range(1) != 0;
  const bool graphics = state.range(2) != 0;
  const std::string exe = zev::path_to_utf8(zev::filesystem::GetExecutableFolder() / "prismora");
  const auto log = RunOwnPath("prismora-frame-loop-bench", ".log");
  const std::vector<std::string> args = {
      "--log_file=" + zev::path_to_utf8(log), "--log_level=debug",
      "--exit_after_frames=" + std::to_string(frames + 1),
      std::string("--frame_pacing=") + (pacing ? "true" : "false"), "--virtual_clock=true",
      std::string("--gpu_plugin=") + (graphics ? "gl" : "")};
  const std::vector<std::string> env = {"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy"};
  double process_seconds = 0;
  double loop_seconds = 0;
  for (auto _ : state) {
    std::error_code ec;
    std::filesystem::remove(log, ec);
    const auto start = std::chrono::steady_clock::now();
    const int status = run_program(exe, args, env);
    process_seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const auto first = LogLineTime(log, "First frame presented");
    const auto closing = LogLineTime(log, "Window closing, shutting down...");
    if (status != 0 || !first || !closing) {
      state.SkipWithError("the program did not run its frames and close");
      break;
    }
    const double loop = std::chrono::duration<double>(*closing - *first).count();
    loop_seconds += loop;
    state.SetIterationTime(loop / static_cast<double>(frames));
  }
  const auto n = static_cast<double>(state.iterations());
  state.counters["process_ms"] = benchmark::Counter(process_seconds * 1e3 / n);
  state.counters["loop_s"] = benchmark::Counter(loop_seconds / n);
  if (pacing) {
    // 60 Hz: `frames` frames should take frames / 60 seconds.
    const double expected = static_cast<double>(frames) / 60.0;
    state.counters["pace_error_pct"] = benchmark::Counter((loop_seconds / n - expected) / expected * 100.0);
  }
  std::error_code ec;
  std::filesystem::remove(log, ec);
}
// Pacing off: the cost of an iteration of the loop with the renderer's frame, and without
// graphics (the loop's own cost).
BENCHMARK(BM_FrameLoop)->Args({600, 0, 1})->Args({600, 0, 0})->UseManualTime()
    ->Unit(benchmark::kMicrosecond)->Iterations(3);
// Pacing on: 600 frames should take 10 s whatever the display (while a frame renders in less
// than a refresh period).
BENCHMARK(BM_FrameLoop)->Args({600, 1, 1})->Args({600, 1, 0})->UseManualTime()
    ->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

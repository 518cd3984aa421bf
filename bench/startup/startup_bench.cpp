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

void BM_ProcessStartThroughSetupEnvironment(benchmark::State& state) {
  const std::string exe = zev::path_to_utf8(zev::filesystem::GetExecutableFolder() / "prismora");
  const auto log = std::filesystem::temp_directory_path() / "prismora-startup-bench.log";
  const std::vector<std::string> args = {"--log_file=" + zev::path_to_utf8(log),
                                         "--log_level=debug"};
  // The first variable wins in glibc's getenv, so these override the caller's environment.
  const std::vector<std::string> env = {"SDL_VIDEODRIVER=no-such-driver", "SDL_AUDIODRIVER=dummy"};
  // The program's own CPU time (user + system) says more than wall time on a busy machine.
  const auto children_cpu = [] {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  };
  const double cpu_before = children_cpu();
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
  state.counters["program_cpu_ms"] = benchmark::Counter(
      (children_cpu() - cpu_before) * 1e3 / static_cast<double>(state.iterations()));
  std::error_code ec;
  std::filesystem::remove(log, ec);
}
BENCHMARK(BM_ProcessStartThroughSetupEnvironment)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

// Whole-process time from spawning the program to the first instruction of the guest main thread
// (the title start routine's first log line), with the built game data, the gl graphics system on
// the offscreen driver and a run that ends after one frame. Log times have millisecond steps.
std::optional<std::chrono::system_clock::time_point> TitleStartTime(const std::filesystem::path& log) {
  std::ifstream in(log);
  std::string line;
  while (std::getline(in, line)) {
    if (line.find("Title start routine running") == std::string::npos || line.size() < 25) continue;
    std::tm tm{};
    std::istringstream text(line.substr(1, 19));
    text >> std::get_time(&tm, "%Y-%m-%d %H:%M:%S");
    if (text.fail()) return std::nullopt;
    tm.tm_isdst = -1;
    const int ms = std::stoi(line.substr(21, 3));
    return std::chrono::system_clock::from_time_t(std::mktime(&tm)) + std::chrono::milliseconds(ms);
  }
  return std::nullopt;
}

void BM_ProcessStartToGuestMainThread(benchmark::State& state) {
  const std::string exe = zev::path_to_utf8(zev::filesystem::GetExecutableFolder() / "prismora");
  const auto log = std::filesystem::temp_directory_path() / "prismora-title-start-bench.log";
  const std::vector<std::string> args = {"--log_file=" + zev::path_to_utf8(log), "--log_level=debug",
                                         "--exit_after_frames=1", "--frame_pacing=false"};
  const std::vector<std::string> env = {"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy"};
  for (auto _ : state) {
    std::error_code ec;
    std::filesystem::remove(log, ec);
    const auto start = std::chrono::system_clock::now();
    const int status = run_program(exe, args, env);
    const auto title_start = TitleStartTime(log);
    if (status != 0 || !title_start) {
      state.SkipWithError("the program did not start the title and end after one frame");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(*title_start - start).count());
  }
  std::error_code ec;
  std::filesystem::remove(log, ec);
}
BENCHMARK(BM_ProcessStartToGuestMainThread)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

}  // namespace

// Runs the real program for end-to-end tests and collects what it did: exit status, standard
// output and error, the log it wrote and the files it left in its folders.
#pragma once

#include <chrono>
#include <sys/types.h>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace prismora::test {

// A fresh folder under the system's temporary folder, removed with the object.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

void WriteFile(const std::filesystem::path& file, const std::string& text);
std::string ReadFile(const std::filesystem::path& file);

// How many times the processor time of the ci build the program under test takes for the same
// work: the debug and sanitizer builds (no NDEBUG) run unoptimised and checked, several times
// slower, so a limit on a run's work (RunOptions::cpu_limit) that a whole game must stay under
// is scaled by it.
// The thread sanitizer checks every memory access and lock on top of that: a whole game under it
// took 26 to 29 minutes of processor time beside one other test run, and on a machine loaded
// fourfold only half its frames in 28 minutes (waiting workers spin), past the debug limit.
// tests/CMakeLists.txt sets the factor from the build's flags (10, 20 under the thread sanitizer)
// and scales the unit suites' wall limit by it too.
inline constexpr int kBuildWorkFactor = PRISMORA_BUILD_WORK_FACTOR;
// A real-time bound holds only in a build that does the ci build's work at its speed: the
// optimised builds without a sanitizer. The others keep a timing test's other checks and leave
// its bounds on the clock to these.
inline constexpr bool kTimingBuild = kBuildWorkFactor == 1;

#if defined(__SANITIZE_THREAD__)
#define PRISMORA_TEST_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define PRISMORA_TEST_THREAD_SANITIZER 1
#endif
#endif

// A hang guard for a run of `frames` frames of which `drawn` are drawn in 1280 x 720 on the
// software rasteriser: a drawn frame takes about a fifth of a second of one core of the
// development machine (2.45 GHz), an undrawn one a few milliseconds. The guard allows ten times
// that (a core half as fast, shared with the rest of the suite) and a minute for the start, and
// unoptimised builds their work factor on top.
inline std::chrono::seconds DrawingRunTimeout(int drawn, int frames) {
  return (std::chrono::seconds(60) + std::chrono::seconds(2) * drawn +
          std::chrono::seconds(frames / 20)) *
         kBuildWorkFactor;
}

// A whole timed game's work on the null device (about 45 s of processor time in the ci build,
// every thread, measured under load), with room for a slower machine; it still stops a run that
// loops. A loaded machine stretches the wall time, not this.
inline constexpr std::chrono::minutes kWholeGameCpuLimit =
    std::chrono::minutes(5) * kBuildWorkFactor;
// Only a whole game that waits without working trips this: load stretched one to 12 minutes in
// the ci build. The checked builds get their share of the work factor beyond the first ten.
inline constexpr std::chrono::minutes kWholeGameHangLimit =
    std::chrono::minutes(50) * (kBuildWorkFactor > 10 ? kBuildWorkFactor / 10 : 1);

// What the address sanitizer adds to a run's peak resident set: freed blocks wait in its
// quarantine (256 MB by default) instead of returning, so every short-lived copy a run made still
// counts. A limit on a run's memory is the ci build's plus this.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr int64_t kSanitizerQuarantineKb = 256 * 1024;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr int64_t kSanitizerQuarantineKb = 256 * 1024;
#else
inline constexpr int64_t kSanitizerQuarantineKb = 0;
#endif
#else
inline constexpr int64_t kSanitizerQuarantineKb = 0;
#endif

struct RunOptions {
  std::filesystem::path program;               // empty: the built program (ProgramPath)
  std::vector<std::string> args;               // flags after the program name
  std::map<std::string, std::string> env;      // added to (or replacing) the environment
  std::vector<std::string> unset_env;          // removed from the environment
  // Runs a copy of the executable placed in this folder (so a configuration file or log folder
  // beside it can be arranged). Empty: the built executable in place.
  std::filesystem::path exe_folder;
  bool headless = true;                        // offscreen video, dummy audio
  // A hang guard sized for the ci build; unoptimised builds take their work factor longer.
  std::chrono::seconds timeout = std::chrono::seconds(120) * kBuildWorkFactor;
  // A log file inside a temporary folder unless args set log_file themselves. When false and
  // exe_folder is set, the newest log the run left in exe_folder/logs is read instead.
  bool capture_log = true;
  // Folders whose files are listed after the run (exe_folder is always listed).
  std::vector<std::filesystem::path> collect_from;
  // Sends the program SIGTERM this long after its first output (standard output or error), as a
  // user stopping it would. Counted from the first output, not the spawn: loading the program's
  // libraries before any of its code runs can take longer than that on a busy machine.
  std::optional<std::chrono::milliseconds> stop_after_output;
  int stop_signal = SIGTERM;  // the request stop_after_output sends (SIGINT: a Ctrl-C)
  // Kills the program (SIGKILL, no chance to tidy up) as soon as this answers true; asked every
  // few milliseconds while it runs. For a test of what a kill at a known point leaves.
  std::function<bool()> kill_when;
  // Signals the program starts with ignored, as a parent (a shell's background job) leaves them.
  std::vector<int> ignored_signals;
  // Asked with the program's process id every few milliseconds while it runs, until it answers
  // true: a look at the running program from outside (its /proc entries).
  std::function<bool(pid_t)> look_while_running;
  // Kills the program once it has used this much processor time (all its threads together),
  // checked about once a second. A limit on the work a run does that a loaded machine does not
  // trip: waiting for a core costs wall time, not processor time. `timeout` still ends a run
  // that waits without working.
  std::optional<std::chrono::milliseconds> cpu_limit;
};

struct RunResult {
  int exit_status = -1;        // -1 when killed by a signal or the timeout
  int signal = 0;
  bool timed_out = false;
  std::string out;
  std::string err;
  std::string log;             // contents of the log file, when one was captured
  std::filesystem::path log_file;
  std::chrono::milliseconds elapsed{0};  // from start to exit
  std::chrono::milliseconds cpu_time{0};  // processor time of all its threads, user and system
  bool over_cpu_limit = false;            // killed for passing RunOptions::cpu_limit
  int64_t peak_memory_kb = 0;            // the program's largest resident set
  // Every regular file under exe_folder (the program itself left out) and the collect_from
  // folders after the run, sorted.
  std::vector<std::filesystem::path> files;
  bool LogHas(const std::string& text) const { return log.find(text) != std::string::npos; }
  bool ErrHas(const std::string& text) const { return err.find(text) != std::string::npos; }
  bool OutHas(const std::string& text) const { return out.find(text) != std::string::npos; }
  bool Wrote(const std::filesystem::path& file) const;
  // Standard output, error and the log, for failure messages.
  std::string Describe() const;
};

RunResult RunProgram(const RunOptions& options);

// RunProgram, cutting every file of `folder` that `pick` takes to nothing on disk (an in-place copy
// over the game data, a truncation by hand) once `ready` answers true while the program runs.
// *cut tells whether that happened.
RunResult RunCuttingFiles(RunOptions options, const std::filesystem::path& folder,
                          const std::function<bool(const std::filesystem::path&)>& pick,
                          const std::function<bool()>& ready, bool* cut);

// A replayed run as most end-to-end tests make one: unpaced on the virtual clock, drawing nothing
// (the null device) unless `draw`, stopped after `frames` frames.
struct ReplayRun {
  std::filesystem::path program{};         // empty: the built program
  std::string timeline{};                  // the pad timeline (--input_replay); empty: none
  int frames = 0;                          // --exit_after_frames
  std::string log_level{};                 // empty: the default level
  std::filesystem::path user_data_root{};  // empty: the default folder
  std::filesystem::path digest_file{};     // where the frame digests go; empty: none
  bool draw = false;                       // true: the configured graphics device
  std::vector<std::string> extra{};        // more flags, after these
};
// The options of that run, with the default timeout and no processor limit.
RunOptions ReplayOptions(const ReplayRun& run);

// The log's lines of these categories (names without brackets), each from its category on: the
// trace without time stamps and thread ids.
std::vector<std::string> LogTrace(const std::string& log,
                                  const std::vector<std::string>& categories);
// Whether any of the lines holds the text.
bool TraceHas(const std::vector<std::string>& trace, const std::string& text);
// The groups of `line` (the whole match first) in each log line it matches, in order.
std::vector<std::vector<std::string>> LogMatchGroups(const std::string& log,
                                                     const std::regex& line);
// The first group of `line` in each log line it matches, in order.
std::vector<std::string> LogMatches(const std::string& log, const std::regex& line);

// Every regular file under the folder, sorted (none when it does not exist).
std::vector<std::filesystem::path> FilesUnder(const std::filesystem::path& folder);

// The built executable and the folder it lives in.
std::filesystem::path ProgramPath();
std::filesystem::path BinFolder();

}  // namespace prismora::test

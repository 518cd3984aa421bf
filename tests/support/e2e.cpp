/*
 * Starts the program as a child process, watches it until its output ends or a limit is passed,
 * and turns what it left behind into a RunResult. RunProgram is the centre: it prepares the
 * executable, arguments and environment, forks, polls both output pipes, reaps the child, then
 * reads the log and lists the files. ReplayOptions and RunCuttingFiles only shape the RunOptions
 * given to it, and the log helpers work on the text it returns. The temporary log and data folders
 * live until RunProgram returns, so the log must be read into the result before then; afterwards
 * result.log_file may name a removed file.
 */
#include "tests/support/e2e.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

// POSIX defines this variable but leaves its declaration to the program that uses it.
extern char** environ;

namespace prismora::test {

TempDir::TempDir() {
  static std::atomic<int> counter{0};
  std::random_device rd;
  const auto base = std::filesystem::temp_directory_path();
  for (;;) {
    // The process id separates test processes running at once, the counter separates objects in
    // this one. create_directory answers false for a folder that already exists, so a leftover
    // from an earlier run leads to another candidate instead of being shared.
    auto candidate = base / ("prismora-test-" + std::to_string(::getpid()) + "-" +
                             std::to_string(counter++) + "-" + std::to_string(rd() % 100000));
    if (std::filesystem::create_directory(candidate)) {
      path_ = candidate;
      break;
    }
  }
}

TempDir::~TempDir() {
  // The error code form keeps a failed removal from throwing out of a destructor, which would end
  // the process.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

void WriteFile(const std::filesystem::path& file, const std::string& text) {
  // A bare file name has an empty parent path, for which there is nothing to create.
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary);
  out << text;
  if (!out) throw std::runtime_error("cannot write " + file.string());
}

// A file that cannot be opened gives an empty string, the same as an empty file; callers that must
// tell them apart have to check first.
std::string ReadFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

namespace {

std::chrono::microseconds Duration(const timeval& t) {
  return std::chrono::seconds(t.tv_sec) + std::chrono::microseconds(t.tv_usec);
}

// Processor time a running child has used so far, all its threads: fields 14 and 15 of
// /proc/<pid>/stat (user and system, in clock ticks). Zero when it cannot be read.
std::chrono::milliseconds ProcessorTime(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  std::getline(in, stat);
  // The command name (field 2) may hold spaces and parentheses; field 3 follows its last ')'.
  const size_t name_end = stat.rfind(')');
  if (name_end == std::string::npos) return std::chrono::milliseconds(0);
  std::istringstream fields(stat.substr(name_end + 1));
  std::string skipped;
  // Eleven reads pass fields 3 to 13, leaving the stream at field 14.
  for (int field = 3; field < 14; ++field) fields >> skipped;
  long long user_ticks = 0;
  long long system_ticks = 0;
  fields >> user_ticks >> system_ticks;
  const long ticks_per_second = ::sysconf(_SC_CLK_TCK);
  if (ticks_per_second <= 0) return std::chrono::milliseconds(0);
  // With 100 ticks per second, 250 user and 50 system ticks give 300 * 1000 / 100 = 3000 ms.
  // Multiplying first keeps the fractions of a second that integer division would drop.
  return std::chrono::milliseconds((user_ticks + system_ticks) * 1000 / ticks_per_second);
}

}  // namespace

std::filesystem::path ProgramPath() { return PRISMORA_EXE; }
std::filesystem::path BinFolder() { return PRISMORA_BIN_DIR; }

RunResult RunProgram(const RunOptions& options) {
  RunResult result;
  std::filesystem::path exe = options.program.empty() ? ProgramPath() : options.program;
  if (!options.exe_folder.empty()) {
    std::filesystem::create_directories(options.exe_folder);
    auto copy = options.exe_folder / exe.filename();
    // A hard link is instant; across file systems a copy does the same job.
    std::error_code ec;
    // Creating a link fails where the name already exists. Removing the old name first also
    // matters for the fallback: copying onto an earlier hard link would write into the built
    // executable itself.
    std::filesystem::remove(copy, ec);
    std::filesystem::create_hard_link(exe, copy, ec);
    if (ec) std::filesystem::copy_file(exe, copy, std::filesystem::copy_options::overwrite_existing);
    exe = copy;
  }

  std::optional<TempDir> log_dir;
  std::vector<std::string> args = {exe.string()};
  bool sets_log_file = false;
  for (const auto& a : options.args) sets_log_file |= a.rfind("--log_file", 0) == 0;
  // The capture flag is added only when no caller argument starts with --log_file, so a test's own
  // choice of log stands.
  if (options.capture_log && !sets_log_file) {
    log_dir.emplace();
    result.log_file = log_dir->path() / "run.log";
    args.push_back("--log_file=" + result.log_file.string());
  }
  args.insert(args.end(), options.args.begin(), options.args.end());

  std::map<std::string, std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string kv = *e;
    // Splits at the first '=' only, since a value may hold more: "A=b=c" becomes A with "b=c".
    auto eq = kv.find('=');
    if (eq != std::string::npos) env[kv.substr(0, eq)] = kv.substr(eq + 1);
  }
  if (options.headless) {
    env["SDL_VIDEODRIVER"] = "offscreen";
    env["SDL_AUDIODRIVER"] = "dummy";
  }
  // Every run makes or reads profiles under the user data folder: a run that names none gets a
  // fresh one, never the real user's.
  std::optional<TempDir> data_dir;
  // Looks at options.env, not the inherited environment, so a value set in the developer's shell
  // is replaced too.
  if (!options.env.contains("XDG_DATA_HOME")) {
    data_dir.emplace();
    env["XDG_DATA_HOME"] = data_dir->path().string();
  }
  // Removals come before additions: a name in both lists ends up with the value from options.env,
  // and unset_env can also take out the defaults set just above.
  for (const auto& name : options.unset_env) env.erase(name);
  for (const auto& [k, v] : options.env) env[k] = v;

  std::vector<std::string> env_strings;
  for (const auto& [k, v] : env) env_strings.push_back(k + "=" + v);
  // These arrays point into the strings of args and env_strings, so neither vector may change from
  // here until the fork. They are built beforehand because the child should do no allocation
  // between fork and execve.
  std::vector<char*> argv, envp;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto& e : env_strings) envp.push_back(e.data());
  envp.push_back(nullptr);

  int out_pipe[2], err_pipe[2];
  // Close-on-exec keeps the original pipe ends out of the program; the copies dup2 makes on 1 and
  // 2 do not inherit the flag and stay open. The parent closes its write ends after the fork, or
  // its reads would never see end of file.
  if (::pipe2(out_pipe, O_CLOEXEC) != 0 || ::pipe2(err_pipe, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }
  pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(out_pipe[1], 1);
    ::dup2(err_pipe[1], 2);
    // An ignored signal stays ignored across execve, whereas a handler would be reset. If execve
    // fails the child exits with 127, which the test sees as the exit status.
    for (const int signal_number : options.ignored_signals) ::signal(signal_number, SIG_IGN);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);

  const auto started = std::chrono::steady_clock::now();
  const auto deadline = started + options.timeout;
  bool stop_sent = false;
  bool looked = false;
  std::optional<std::chrono::steady_clock::time_point> first_output;
  pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
  // Counts the pipes not yet at end of file. The loop ends on this count, not on the child's exit,
  // so output still buffered in a pipe after the exit is collected.
  int open_fds = 2;
  char buffer[65536];
  // A run past a limit is first asked to stop like a closed window, so that its log is written
  // out and shows where it was; one still running after the grace is killed.
  constexpr auto kStopGrace = std::chrono::seconds(5);
  std::optional<std::chrono::steady_clock::time_point> kill_at;
  while (open_fds > 0) {
    const auto now = std::chrono::steady_clock::now();
    // Once a stop is under way the limits are no longer checked, so just one of the two flags is
    // set and names the first cause. A program that exits within the grace still reports its own
    // exit status beside that flag.
    if (!kill_at) {
      if (now >= deadline) {
        result.timed_out = true;
      } else if (options.cpu_limit && ProcessorTime(pid) > *options.cpu_limit) {
        result.over_cpu_limit = true;
      }
      if (result.timed_out || result.over_cpu_limit) {
        ::kill(pid, SIGTERM);
        kill_at = now + kStopGrace;
      }
    }
    if (kill_at && now >= *kill_at) {
      ::kill(pid, SIGKILL);
      break;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        (kill_at ? *kill_at : deadline) - now);
    // The one-second cap makes the loop come round to check processor time even when the program
    // is silent: 90 s left waits 1000 ms, 250 ms left waits 250.
    int64_t wait_ms = std::clamp<int64_t>(left.count(), 0, 1000);
    if (options.stop_after_output && first_output && !stop_sent && !kill_at) {
      const auto stop_at = *first_output + *options.stop_after_output;
      const auto to_stop = std::chrono::duration_cast<std::chrono::milliseconds>(
          stop_at - std::chrono::steady_clock::now());
      if (to_stop.count() <= 0) {
        ::kill(pid, options.stop_signal);
        stop_sent = true;
      } else {
        // Shortens the wait so that the stop goes out on time: 300 ms before it is due, poll
        // sleeps at most 300 ms.
        wait_ms = std::min<int64_t>(wait_ms, to_stop.count());
      }
    }
    if (options.look_while_running && !looked && !kill_at) {
      looked = options.look_while_running(pid);
      // Two milliseconds between looks; once the callback has answered true the longer waits
      // return.
      if (!looked) wait_ms = std::min<int64_t>(wait_ms, 2);
    }
    // Shares stop_sent with the timed stop above, so after either signal the callback is not asked
    // again.
    if (options.kill_when && !stop_sent && !kill_at) {
      if (options.kill_when()) {
        ::kill(pid, SIGKILL);
        stop_sent = true;
      } else {
        wait_ms = std::min<int64_t>(wait_ms, 2);
      }
    }
    int ready = ::poll(fds, 2, static_cast<int>(wait_ms));
    if (ready < 0 && errno != EINTR) break;
    for (int i = 0; i < 2; ++i) {
      // A hang-up is read like data, because bytes may remain in the pipe after the writer is
      // gone; only a read that returns nothing closes it. poll skips entries whose descriptor is
      // negative, hence the -1 below.
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      ssize_t n = ::read(fds[i].fd, buffer, sizeof(buffer));
      if (n > 0) {
        if (!first_output) first_output = std::chrono::steady_clock::now();
        (i == 0 ? result.out : result.err).append(buffer, static_cast<size_t>(n));
      } else {
        ::close(fds[i].fd);
        fds[i].fd = -1;
        --open_fds;
      }
    }
  }
  // Leaving the loop early, after SIGKILL or a poll error, can leave pipes open.
  for (auto& fd : fds) {
    if (fd.fd >= 0) ::close(fd.fd);
  }
  int status = 0;
  // wait4 fills this with the usage of this one child, where getrusage would add up all the
  // children reaped so far.
  rusage usage{};
  ::wait4(pid, &status, 0, &usage);
  result.elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - started);
  // Linux gives ru_maxrss in kilobytes, so no conversion is needed.
  result.peak_memory_kb = usage.ru_maxrss;
  result.cpu_time = std::chrono::duration_cast<std::chrono::milliseconds>(
      Duration(usage.ru_utime) + Duration(usage.ru_stime));
  if (WIFEXITED(status)) {
    result.exit_status = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.signal = WTERMSIG(status);
  }
  for (const auto& a : args) {
    // The prefix is 11 characters long: "--log_file=/tmp/a.log" gives "/tmp/a.log". A captured log
    // has already set the path and is kept.
    if (a.rfind("--log_file=", 0) == 0 && result.log_file.empty()) result.log_file = a.substr(11);
  }
  if (result.log_file.empty() && !options.exe_folder.empty()) {
    // The run's own file in the default log folder: the newest one there.
    auto logs = FilesUnder(options.exe_folder / "logs");
    std::filesystem::file_time_type newest{};
    for (const auto& f : logs) {
      std::error_code ec;
      auto t = std::filesystem::last_write_time(f, ec);
      // The first log is taken whatever its time, since the zero of the file clock need not lie
      // before real file times. On equal times the later path in sorted order wins.
      if (!ec && f.extension() == ".log" && (result.log_file.empty() || t >= newest)) {
        newest = t;
        result.log_file = f;
      }
    }
  }
  // Only a regular file: a run may be given a FIFO or a device for its log, which the program
  // refuses and a read here would wait on for ever.
  std::error_code log_ec;
  if (!result.log_file.empty() && std::filesystem::is_regular_file(result.log_file, log_ec)) {
    result.log = ReadFile(result.log_file);
  }

  if (!options.exe_folder.empty()) {
    for (auto& f : FilesUnder(options.exe_folder)) {
      // The paths compare equal because both are built from options.exe_folder.
      if (f != exe) result.files.push_back(std::move(f));
    }
  }
  for (const auto& folder : options.collect_from) {
    // Nothing removes duplicates: a file under two of the listed folders appears twice.
    for (auto& f : FilesUnder(folder)) result.files.push_back(std::move(f));
  }
  std::sort(result.files.begin(), result.files.end());
  return result;
}

bool RunResult::Wrote(const std::filesystem::path& file) const {
  // Compares paths as written, so the file must be spelled with the same folder prefix that the
  // run options used.
  return std::find(files.begin(), files.end(), file) != files.end();
}

std::string RunResult::Describe() const {
  std::ostringstream text;
  text << "exit status " << exit_status;
  if (signal) text << ", signal " << signal;
  if (timed_out) text << ", timed out";
  if (over_cpu_limit) text << ", over its processor-time limit";
  text << " after " << elapsed.count() << " ms (" << cpu_time.count() << " ms of processor time)";
  text << "\n--- stdout ---\n" << out << "--- stderr ---\n" << err << "--- log ("
       << log_file.string() << ") ---\n" << log;
  return text.str();
}

std::vector<std::filesystem::path> FilesUnder(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> files;
  std::error_code ec;
  if (!std::filesystem::is_directory(folder, ec)) return files;
  for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    // An error from this check does not end the walk, because increment sets ec anew before the
    // loop tests it. A failed increment does, and the files found so far are returned.
    if (it->is_regular_file(ec)) files.push_back(it->path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

RunResult RunCuttingFiles(RunOptions options, const std::filesystem::path& folder,
                          const std::function<bool(const std::filesystem::path&)>& pick,
                          const std::function<bool()>& ready, bool* cut) {
  *cut = false;
  // Uses kill_when as a hook that RunProgram calls every few milliseconds; it answers false each
  // time, so the program is never killed by it. Any kill_when the caller set is replaced, in this
  // function's own copy of the options.
  options.kill_when = [&] {
    if (!*cut && ready()) {
      for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        // Only direct entries of the folder are offered to pick. The file is shortened in place,
        // so a program that already has it open sees the cut as well.
        if (pick(entry.path())) std::filesystem::resize_file(entry.path(), 0);
      }
      *cut = true;
    }
    return false;
  };
  return RunProgram(options);
}

RunOptions ReplayOptions(const ReplayRun& run) {
  RunOptions options;
  options.program = run.program;
  options.args = {"--frame_pacing=false", "--virtual_clock=true"};
  if (!run.draw) options.args.push_back("--gpu_plugin=");
  if (!run.timeline.empty()) options.args.push_back("--input_replay=" + run.timeline);
  options.args.push_back("--exit_after_frames=" + std::to_string(run.frames));
  if (!run.log_level.empty()) options.args.push_back("--log_level=" + run.log_level);
  if (!run.user_data_root.empty()) {
    options.args.push_back("--user_data_root=" + run.user_data_root.string());
  }
  if (!run.digest_file.empty()) {
    options.args.push_back("--gpu_frame_digest_file=" + run.digest_file.string());
  }
  // The extra flags go last, after those derived from the run's fields.
  options.args.insert(options.args.end(), run.extra.begin(), run.extra.end());
  return options;
}

std::vector<std::string> LogTrace(const std::string& log,
                                  const std::vector<std::string>& categories) {
  std::vector<std::string> lines;
  std::istringstream in(log);
  for (std::string line; std::getline(in, line);) {
    for (const std::string& category : categories) {
      // For the category "gpu", "12:00 [gpu] ready" becomes "[gpu] ready". A line that holds two
      // of the categories is added once for each.
      const size_t at = line.find("[" + category + "] ");
      if (at != std::string::npos) lines.push_back(line.substr(at));
    }
  }
  return lines;
}

bool TraceHas(const std::vector<std::string>& trace, const std::string& text) {
  for (const std::string& line : trace) {
    if (line.find(text) != std::string::npos) return true;
  }
  return false;
}

std::vector<std::vector<std::string>> LogMatchGroups(const std::string& log,
                                                     const std::regex& line) {
  std::vector<std::vector<std::string>> found;
  std::istringstream in(log);
  for (std::string text; std::getline(in, text);) {
    std::smatch m;
    // Searches within the line, so the expression need not cover all of it; only the first match
    // in a line counts.
    if (!std::regex_search(text, m, line)) continue;
    std::vector<std::string> groups;
    // A group that took no part in the match becomes an empty string, so the positions of the
    // others hold.
    for (const auto& group : m) groups.push_back(group.str());
    found.push_back(std::move(groups));
  }
  return found;
}

std::vector<std::string> LogMatches(const std::string& log, const std::regex& line) {
  std::vector<std::string> found;
  for (const std::vector<std::string>& groups : LogMatchGroups(log, line)) {
    // The expression must have at least one capturing group, as index 0 is the whole match.
    found.push_back(groups[1]);
  }
  return found;
}

}  // namespace prismora::test

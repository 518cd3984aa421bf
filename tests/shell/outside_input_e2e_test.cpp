// The real program, headless, given the bad input a user or a broken disk can hand it at start-up:
// each case ends with its status and a message that names the input, cut and escaped, soon and
// in little memory, and leaves what the user saved alone.
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <chrono>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/base/filesystem.h"
#include "tests/support/e2e.h"
#include "tests/support/file_size_limit.h"

namespace {

using prismora::test::BinFolder;
using prismora::test::ReadFile;
using prismora::test::RunOptions;
using prismora::test::RunProgram;
using prismora::test::RunResult;
using prismora::test::TempDir;
using prismora::test::WriteFile;

// A bad input must end the run well before a user gives up on it, and must not grow the process by
// its own size. Ending soon is checked by two limits that a busy machine cannot trip. The work: a
// run that refuses its input uses at most kWorkLimit of processor time, one that plays on past a
// bad setting at most that much more than the same run with the shipped settings (the game's own
// frames are not the input's cost). The waiting: no run waits for ever on its input (a FIFO nobody
// writes, a device with no end), which kHangLimit of wall time catches; it is far above what any
// run takes on a loaded machine, where a run can wait seconds for a core. The work limit is the
// ci build's; slower builds scale it.
constexpr auto kWorkLimit = std::chrono::seconds(5) * prismora::test::kBuildWorkFactor;
constexpr auto kHangLimit = std::chrono::seconds(60);
constexpr int64_t kMemoryLimitKb = 300 * 1024 + prismora::test::kSanitizerQuarantineKb;

// A control byte other than the line ends and tabs the log itself writes.
bool HasRawControlByte(const std::string& text) {
  for (const unsigned char c : text) {
    if ((c < 0x20 && c != '\n' && c != '\t') || c == 0x7F) return true;
  }
  return false;
}

std::string RandomBytes(size_t count) {
  std::mt19937 random(25);
  std::string bytes(count, '\0');
  for (auto& b : bytes) b = static_cast<char>(random() & 0xFF);
  return bytes;
}

std::string BadLines(size_t count) {
  std::string text;
  for (size_t i = 0; i < count; ++i) text += "bad line " + std::to_string(i) + " = = =\n";
  return text;
}

class OutsideInput : public ::testing::Test {
 protected:
  std::filesystem::path Bin() const { return root_ / "bin"; }
  std::string At(const std::string& name) const { return zev::path_to_utf8(root_ / name); }
  TempDir root_;
};

TEST_F(OutsideInput, EachBadInputEndsSoonWithItsMessage) {
  const std::string folder = At("a-folder");
  std::filesystem::create_directories(folder);
  const std::string fifo = At("a-fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string huge = At("huge.txt");
  WriteFile(huge, "");
  std::filesystem::resize_file(huge, 65ull << 20);  // sparse: no time to write it
  const std::string plain_file = At("plain-file");
  WriteFile(plain_file, "not a folder");
  const std::string long_value(100'000, 'v');  // a single argument may hold at most 128 KB
  const std::string escaped_game = At("game\x1b[31mred");
  WriteFile(escaped_game + "/strings.xtlo", "not a string file");
  WriteFile(escaped_game + "/default.xex", "MZ" + std::string(62, 'x'));  // no game program

  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string config;  // after the line naming the game data, as the shipped file does
    std::map<std::string, std::string> env;
    int status;
    std::vector<std::string> messages;  // each somewhere in the log
  };
  const Case cases[] = {
      {"input timeline at a folder", {"--input_replay=" + folder}, "", {}, 1,
       {folder + " is a directory, not an input timeline"}},
      {"input timeline at /dev/zero", {"--input_replay=/dev/zero"}, "", {}, 1,
       {"/dev/zero is a character device, not an input timeline"}},
      {"input timeline at /dev/urandom", {"--input_replay=/dev/urandom"}, "", {}, 1,
       {"/dev/urandom is a character device, not an input timeline"}},
      {"input timeline at a FIFO nobody writes", {"--input_replay=" + fifo}, "", {}, 1,
       {fifo + " is a FIFO, not an input timeline"}},
      {"input timeline of 65 MB", {"--input_replay=" + huge}, "", {}, 1,
       {huge + ": the input timeline is 68157440 bytes, over the cap of 67108864"}},
      {"game data folder at a file", {"--game_data_root=" + plain_file}, "", {}, 1,
       {"The game's data folder '" + plain_file + "' is a file, not a folder"}},
      {"game data folder named with escapes, its files damaged",
       {"--game_data_root=" + escaped_game}, "", {}, 1,
       {"System screens: string file '" + At("game") + "\\x1B[31mred/strings.xtlo', section",
        "[kernel] [error] " + At("game") + "\\x1B[31mred/default.xex: bad magic 4D 5A",
        "The game program '" + At("game") + "\\x1B[31mred/default.xex' in the game's data"}},
      {"configuration of random bytes", {}, RandomBytes(4000), {}, 0,
       {"prismora.toml:", "syntax error at"}},
      {"configuration of 40,000 bad lines", {}, BadLines(40'000), {}, 0,
       {"prismora.toml: 39900 more bad lines are ignored"}},
      {"10 MB value in the configuration", {},
       "log_verbose = \"" + std::string(10'000'000, 'x') + "\"\n", {}, 0,
       {"setting 'log_verbose': \"" + std::string(200, 'x') +
        "... (10000000 bytes in all)\""}},
      {"long value on the command line", {"--log_verbose=" + long_value}, "", {}, 0,
       {"Flag --log_verbose: \"" + std::string(200, 'v') + "... (100000 bytes in all)\""}},
      {"long value in the environment", {}, "", {{"ZEV_LOG_VERBOSE", long_value}}, 0,
       {"Flag --log_verbose: \"" + std::string(200, 'v') + "... (100000 bytes in all)\""}},
      {"terminal escapes in the configuration", {},
       "\x1b[2J\x1b[31mred = 1\n\"\\u001b]0;title\\u0007\" = 2\n", {}, 0,
       {"prismora.toml:2: syntax error at '\\x1B[2J\\x1B[31mred'",
        "prismora.toml:3: unknown setting '\\x1B]0;title\\x07' ignored"}},
      {"numbers past their flags' ranges",
       {"--online_delay_frames=2147483648", "--zevcrt_heap_size_mb=4294967295"}, "", {}, 0,
       {"Flag --online_delay_frames: value \"2147483648\" refused; it takes a whole number "
        "from 0 to 1000000",
        "Flag --zevcrt_heap_size_mb: value \"4294967295\" refused; it takes a whole number from "
        "1 to 1024"}},
      {"frame captures on a device that presents nothing",
       {"--gpu_plugin=", "--screenshot_frames=3"}, "", {}, 0,
       {"--screenshot_frames does nothing here: this graphics device presents no picture"}},
      {"screenshot folder at a file",
       {"--screenshot_dir=" + plain_file, "--set_var=test_pattern_mode=2",
        "--run_command=screenshot_command"},
       "", {}, 0,
       {"'" + plain_file + "' cannot be made: a file of that name is not a folder"}},
  };

  const std::string game_line =
      "game_data_root = \"" + zev::path_to_utf8(BinFolder() / "game") + "\"\n";
  const std::filesystem::path saved = root_ / "user" / "saved.dat";
  const std::vector<std::string> common = {"--frame_pacing=false", "--virtual_clock",
                                           "--exit_after_frames=5", "--user_data_root=" + At("user")};
  RunOptions plain;
  plain.exe_folder = Bin();
  plain.args = common;
  WriteFile(Bin() / "prismora.toml", game_line);
  const RunResult shipped = RunProgram(plain);
  ASSERT_EQ(shipped.exit_status, 0) << shipped.Describe();
  const std::chrono::milliseconds played_work = shipped.cpu_time + kWorkLimit;

  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string config = game_line + c.config;
    WriteFile(Bin() / "prismora.toml", config);
    WriteFile(saved, "what the user kept");
    RunOptions options;
    options.exe_folder = Bin();
    options.args = common;
    options.args.insert(options.args.end(), c.args.begin(), c.args.end());
    options.env = c.env;
    const std::chrono::milliseconds work_limit = c.status == 0 ? played_work : kWorkLimit;
    options.timeout = kHangLimit;
    options.cpu_limit = work_limit;
    const RunResult run = RunProgram(options);
    const std::string describe = run.Describe().substr(0, 20'000);
    EXPECT_FALSE(run.timed_out) << describe;
    EXPECT_FALSE(run.over_cpu_limit) << describe;
    EXPECT_LE(run.cpu_time, work_limit) << describe;
    EXPECT_EQ(run.exit_status, c.status) << describe;
    EXPECT_LT(run.peak_memory_kb, kMemoryLimitKb);
    for (const auto& message : c.messages) {
      EXPECT_TRUE(run.LogHas(message)) << message << "\n" << describe;
    }
    // Neither the log nor the terminal receives a control sequence or a line of megabytes.
    EXPECT_FALSE(HasRawControlByte(run.log)) << describe;
    EXPECT_FALSE(HasRawControlByte(run.err)) << describe;
    EXPECT_EQ(run.log.find(std::string(1000, 'x')), std::string::npos);
    EXPECT_EQ(run.err.find(std::string(1000, 'v')), std::string::npos);
    // Bad input is never a reason to rewrite or drop what is on disk.
    EXPECT_EQ(ReadFile(Bin() / "prismora.toml"), config);
    EXPECT_EQ(ReadFile(saved), "what the user kept");
  }
}

// Every flag whose warning repeats its value repeats it quoted: cut to 200 bytes with its length
// noted, control bytes written as \xHH. One run per kind of value sets every such flag at once,
// and names the caches' folder with it (the program's store of linked programs says the folder);
// the log holds each flag's message, no line of the log reaches 5,000 characters, and neither
// the log nor the terminal receives an escape byte.
TEST_F(OutsideInput, EveryFlagEchoesItsValueBoundedAndEscaped) {
  WriteFile(Bin() / "prismora.toml",
            "game_data_root = \"" + zev::path_to_utf8(BinFolder() / "game") + "\"\n");
  struct Flag {
    const char* flag;
    const char* message;  // what precedes the quoted value in its warning
  };
  const Flag flags[] = {
      {"log_level", "Log level '"},
      {"language", "Flag --language: '"},
      {"audio_output", "Flag --audio_output: '"},  // then the default back end (a dummy driver)
      {"screenshot_frames", "screenshot_frames: '"},
      {"online_fail", "--online_fail entry '"},
      {"profile_signin", "--profile_signin entry '"},
      {"set_var", "set_var: '"},
      {"run_command", "run_command: '"},
  };
  struct Value {
    const char* what;
    std::string text;
    std::string quoted;
  };
  const Value values[] = {
      {"100 KB", std::string(100'000, 'v'),
       std::string(200, 'v') + "... (100000 bytes in all)'"},
      {"terminal escapes", "x\x1b[2Jy\x1b]0;owned\x07", "x\\x1B[2Jy\\x1B]0;owned\\x07'"},
  };
  for (const Value& value : values) {
    SCOPED_TRACE(value.what);
    RunOptions options;
    options.exe_folder = Bin();
    options.args = {"--frame_pacing=false", "--virtual_clock", "--exit_after_frames=3",
                    "--user_data_root=" + At("user"), "--gpu_plugin=gl"};
    for (const Flag& flag : flags) {
      options.args.push_back(std::string("--") + flag.flag + "=" + value.text);
    }
    // A path: the folder it names does not exist, so nothing is written.
    options.args.push_back("--audio_capture_wav=" + At("no-such-folder") + "/" + value.text);
    // Made if it can be: 100 KB is no folder's name, escapes are.
    options.args.push_back("--cache_root=" + At("cache") + "/" + value.text);
    const RunResult run = RunProgram(options);
    const std::string describe = run.Describe().substr(0, 20'000);
    ASSERT_EQ(run.exit_status, 0) << describe;
    for (const Flag& flag : flags) {
      EXPECT_TRUE(run.LogHas(flag.message + value.quoted)) << flag.flag << "\n" << describe;
    }
    // The path's quote is cut with the folder's name in it: the checks of every line below hold it.
    EXPECT_TRUE(run.LogHas("audio capture: '" + At("no-such-folder") + "/"))
        << describe;
    EXPECT_TRUE(run.LogHas("[gpu] [info] Shader storage: '" + At("cache") + "/") ||
                run.LogHas("[gpu] [error] Shader storage: cannot create '" + At("cache") + "/"))
        << describe;
    size_t start = 0;
    while (start < run.log.size()) {
      const size_t end = std::min(run.log.find('\n', start), run.log.size());
      EXPECT_LT(end - start, 5000u) << run.log.substr(start, 300);
      start = end + 1;
    }
    EXPECT_EQ(run.log.find('\x1b'), std::string::npos) << describe;
    EXPECT_EQ(run.err.find('\x1b'), std::string::npos) << describe;
    EXPECT_EQ(run.out.find('\x1b'), std::string::npos) << describe;
  }
}

// Every path the program writes, given something that is no file to write: a FIFO nobody reads
// (opening it for writing would wait for a reader for ever), a folder, and /dev/full (a device
// whose every write fails). Each is refused with one line that names it and why, and the run
// plays its frames to the end as if the path had not been given.
TEST_F(OutsideInput, EveryWrittenPathRefusesWhatIsNoFileWithOneLine) {
  WriteFile(Bin() / "prismora.toml",
            "game_data_root = \"" + zev::path_to_utf8(BinFolder() / "game") + "\"\n");
  const std::string fifo = At("a-fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string folder = At("a-folder");
  std::filesystem::create_directories(folder);
  struct Target {
    const char* what;
    std::string path;
    const char* kind;
  };
  const Target targets[] = {
      {"FIFO", fifo, "is a FIFO"},
      {"folder", folder, "is a directory"},
      {"/dev/full", "/dev/full", "is a character device"},
  };
  struct Writer {
    const char* flag;
    std::vector<std::string> more;  // flags that make it write
    std::string message;            // the line before the path
    bool log_itself;                // the log cannot hold its own refusal: the terminal has it
  };
  const Writer writers[] = {
      {"log_file", {}, "log file '", true},
      {"audio_capture_wav", {}, "audio capture: '", false},
      {"gpu_frame_digest_file", {}, "frame digest file '", false},
  };
  for (const Writer& writer : writers) {
    for (const Target& target : targets) {
      SCOPED_TRACE(std::string(writer.flag) + " at " + target.what);
      RunOptions options;
      options.exe_folder = Bin();
      options.args = {"--frame_pacing=false", "--virtual_clock", "--exit_after_frames=5",
                      "--user_data_root=" + At("user"), "--gpu_plugin=", "--audio_output=null",
                      std::string("--") + writer.flag + "=" + target.path};
      options.args.insert(options.args.end(), writer.more.begin(), writer.more.end());
      options.timeout = kHangLimit;
      options.cpu_limit = kWorkLimit * 2;
      const RunResult run = RunProgram(options);
      const std::string describe = run.Describe().substr(0, 20'000);
      EXPECT_FALSE(run.timed_out) << describe;
      EXPECT_EQ(run.exit_status, 0) << describe;
      const std::string line = writer.message + target.path + "' " + target.kind;
      const std::string& said = writer.log_itself ? run.err : run.log;
      const size_t first = said.find(line);
      EXPECT_NE(first, std::string::npos) << line << "\n" << describe;
      if (first != std::string::npos) {
        EXPECT_EQ(said.find(line, first + 1), std::string::npos) << "said once\n" << describe;
      }
      struct stat info {};
      ASSERT_EQ(::stat(target.path.c_str(), &info), 0);
      EXPECT_FALSE(S_ISREG(info.st_mode)) << "nothing put in its place";
    }
  }
  // A screenshot folder holding a FIFO where a picture is due: the picture is refused the same
  // way, and the frames go on.
  const std::string shots = At("shots");
  std::filesystem::create_directories(shots);
  ASSERT_EQ(::mkfifo((shots + "/frame-000003.png").c_str(), 0600), 0);
  RunOptions options;
  options.exe_folder = Bin();
  options.args = {"--frame_pacing=false", "--virtual_clock", "--exit_after_frames=5",
                  "--user_data_root=" + At("user"), "--gpu_plugin=gl",
                  "--screenshot_dir=" + shots, "--screenshot_frames=3"};
  options.timeout = kHangLimit;
  const RunResult run = RunProgram(options);
  EXPECT_FALSE(run.timed_out) << run.Describe();
  EXPECT_EQ(run.exit_status, 0) << run.Describe();
  EXPECT_TRUE(run.LogHas("Screenshot " + shots + "/frame-000003.png: is a FIFO; not written"))
      << run.Describe();
}

// A write that fails on a regular file (a full disk, here a file-size limit the kernel holds the
// process to) is said once per file, and the run goes on to its last frame.
TEST_F(OutsideInput, AWriteThatFailsIsSaidOnce) {
  WriteFile(Bin() / "prismora.toml",
            "game_data_root = \"" + zev::path_to_utf8(BinFolder() / "game") + "\"\n");
  RunOptions options;
  options.exe_folder = Bin();
  options.args = {"--frame_pacing=false", "--virtual_clock", "--exit_after_frames=120",
                  "--user_data_root=" + At("user"), "--gpu_plugin=", "--audio_output=null",
                  "--audio_capture_wav=" + At("capture.wav"),
                  "--gpu_frame_digest_file=" + At("digests.txt")};
  // The log file fails too: its failure, and the others', are read on the terminal.
  options.capture_log = false;
  options.args.push_back("--log_file=" + At("run.log"));
  options.timeout = kHangLimit;
  RunResult run;
  {
    // The limit passes to the program; 120 digests (2,640 bytes) and 2 s of sound outgrow it.
    prismora::test::ScopedFileSizeLimit limit(1024);
    ASSERT_TRUE(limit.set());
    run = RunProgram(options);
  }
  const std::string describe = run.Describe().substr(0, 20'000);
  EXPECT_FALSE(run.timed_out) << describe;
  EXPECT_EQ(run.exit_status, 0) << describe;
  for (const std::string& line : {"log file '" + At("run.log") + "': a write failed",
                                 "audio capture '" + At("capture.wav") + "': a write failed",
                                 "frame digest file '" + At("digests.txt") + "': a write failed"}) {
    const size_t first = run.err.find(line);
    EXPECT_NE(first, std::string::npos) << line << "\n" << describe;
    if (first != std::string::npos) {
      EXPECT_EQ(run.err.find(line, first + 1), std::string::npos) << "said once\n" << describe;
    }
  }
}

// A stop request while the program is still starting ends it with status 1 and says so, instead
// of waiting for the first frame's event loop. The unknown flag makes the program write a line
// as soon as its own code runs; the request follows at once, because the rest of the start-up
// (window, device, game data) now takes only tens of milliseconds.
// The line is said once: on the terminal, and in the log file when it is open by then.
TEST_F(OutsideInput, StopRequestDuringStartUpEndsTheRunWithStatusOne) {
  WriteFile(Bin() / "prismora.toml",
            "game_data_root = \"" + zev::path_to_utf8(BinFolder() / "game") + "\"\n");
  struct Case {
    int signal;
    const char* line;
  };
  for (const Case& c : {Case{SIGTERM, "Stop requested (SIGTERM)"},
                        Case{SIGINT, "Stop requested (SIGINT)"}}) {
    SCOPED_TRACE(c.line);
    RunOptions options;
    options.exe_folder = Bin();
    options.args = {"--frame_pacing=false", "--user_data_root=" + At("user"), "--no_such_flag=1"};
    options.stop_after_output = std::chrono::milliseconds(0);
    options.stop_signal = c.signal;
    // A run that ignored the request would go on until killed at the time-out.
    options.timeout = std::chrono::seconds(20);
    const auto count = [&](const std::string& text) {
      size_t n = 0;
      for (size_t at = text.find("Stop requested"); at != std::string::npos;
           at = text.find("Stop requested", at + 1)) {
        ++n;
      }
      return n;
    };
    // On a busy machine the request can land after the first frame: that run is an ordinary
    // quit (status 0, no start-up line), not this case, so it is made again, a few times at most.
    RunResult run = RunProgram(options);
    for (int again = 0; again < 4 && !run.timed_out && run.signal == 0 && run.exit_status == 0 &&
                        count(run.err) == 0;
         ++again) {
      run = RunProgram(options);
    }
    EXPECT_FALSE(run.timed_out) << run.Describe();
    EXPECT_EQ(run.signal, 0) << run.Describe();
    EXPECT_EQ(run.exit_status, 1) << run.Describe();
    EXPECT_EQ(count(run.err), 1u) << run.Describe();
    EXPECT_NE(run.err.find(c.line), std::string::npos) << run.Describe();
    EXPECT_LE(count(run.log), 1u) << run.Describe();
    EXPECT_EQ(count(run.out), 0u) << run.Describe();
  }
}

}  // namespace

// The real program's start-up: folders, the configuration file beside the executable, flag
// sources, log levels and where the log goes. Each run uses its own copy of the executable in a
// fresh folder, so the configuration file and the log folder beside it are the test's own.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/base/filesystem.h"
#include "tests/support/e2e.h"

namespace {

using prismora::test::RunOptions;
using prismora::test::RunProgram;
using prismora::test::RunResult;
using prismora::test::TempDir;
using prismora::test::WriteFile;

// Fixture for runs of the real executable. Googletest builds a new fixture for each test, so root_
// is shared by the runs inside one test but not between tests. A configuration file that a test
// writes to Bin() stays for its later runs, so the order of WriteFile and Run matters.
class Startup : public ::testing::Test {
 protected:
  std::filesystem::path Bin() const { return root_ / "bin"; }
  std::filesystem::path Xdg() const { return root_ / "xdg"; }
  std::string At(const std::string& name) const { return zev::path_to_utf8(root_ / name); }

  RunResult Run(std::vector<std::string> args, std::map<std::string, std::string> env = {},
                bool capture_log = true) const {
    RunOptions options;
    options.args = std::move(args);
    options.exe_folder = Bin();
    options.env = std::move(env);
    // Set after the caller's variables are moved in, so it replaces any value a test passes. The
    // default user folder then falls under root_, where the tests can predict its path.
    options.env["XDG_DATA_HOME"] = zev::path_to_utf8(Xdg());
    options.capture_log = capture_log;
    options.timeout = std::chrono::seconds(60);
    return RunProgram(options);
  }

  TempDir root_;
};

// Until the window and the runtime exist, start-up ends in a failed initialisation: status 1
// after an error line saying why.
void ExpectFailedInitialisation(const RunResult& run) {
  // A hang and a death by signal are checked apart from the status, so a crash can't pass for the
  // orderly exit with 1.
  EXPECT_FALSE(run.timed_out);
  EXPECT_EQ(run.signal, 0);
  EXPECT_EQ(run.exit_status, 1) << run.Describe();
  EXPECT_TRUE(run.LogHas("[core] [error]")) << run.Describe();
}

TEST_F(Startup, FoldersResolveFromFlagsAndDefaults) {
  // With no user data root given, the program is expected to use the prismora folder under
  // XDG_DATA_HOME.
  const std::string xdg_user = zev::path_to_utf8(Xdg() / "prismora");
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string user;
    std::string cache;
  };
  // The cache root follows the user data root unless it is set itself: with only the user root at
  // u, the cache is u/cache. Setting only the cache root leaves the user root at its default.
  const Case cases[] = {
      {"both empty", {}, xdg_user, xdg_user + "/cache"},
      {"only user data root", {"--user_data_root=" + At("u")}, At("u"), At("u") + "/cache"},
      {"both set", {"--user_data_root=" + At("u"), "--cache_root=" + At("c")}, At("u"), At("c")},
      {"only cache root", {"--cache_root=" + At("c")}, xdg_user, At("c")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto args = c.args;
    // The start-up line is logged at debug level, so without this flag the checks below would find
    // nothing.
    args.push_back("--log_level=debug");
    const auto run = Run(args);
    ExpectFailedInitialisation(run);
    EXPECT_TRUE(run.LogHas("[core] [debug] prismora starting")) << run.log;
    // The newline in the expected text pins the end of the path. Without it, a folder such as u
    // would also match a line that names u/cache.
    EXPECT_TRUE(run.LogHas("  User data:      " + c.user + "\n")) << run.log;
    EXPECT_TRUE(run.LogHas("  Cache root:     " + c.cache + "\n")) << run.log;
    // Roots that are not set get no line.
    EXPECT_FALSE(run.LogHas("Game directory:")) << run.log;
    EXPECT_FALSE(run.LogHas("Update data:")) << run.log;
    EXPECT_FALSE(run.LogHas("Metadata root:")) << run.log;
  }
}

TEST_F(Startup, OptionalRootsAreNamedWhenSet) {
  const auto run = Run({"--log_level=debug", "--game_data_root=" + At("game"),
                        "--update_data_root=" + At("update"), "--metadata_root=" + At("meta")});
  ExpectFailedInitialisation(run);
  EXPECT_TRUE(run.LogHas("  Game directory: " + At("game") + "\n")) << run.log;
  EXPECT_TRUE(run.LogHas("  Update data:    " + At("update") + "\n")) << run.log;
  EXPECT_TRUE(run.LogHas("  Metadata root:  " + At("meta") + "\n")) << run.log;
}

TEST_F(Startup, ConfigFileBesideTheExecutableIsLoadedAndNamedByFileName) {
  {
    // A run before the file exists shows that the "Loaded config" line depends on the file. It has
    // to come before WriteFile, as both runs use the same Bin().
    const auto run = Run({"--log_level=debug"});
    EXPECT_FALSE(run.LogHas("Loaded config")) << run.log;
  }
  WriteFile(Bin() / "prismora.toml", "log_level = \"debug\"\nuser_data_root = \"" + At("u") + "\"\n");
  // No flags are passed, so both the debug level and the user folder can only come from the file.
  const auto run = Run({});
  ExpectFailedInitialisation(run);
  // The file's own log_level must already govern the line that reports its loading, since that
  // line is at debug level. The name follows "config: " directly, so a full path would not match.
  const auto loaded = run.log.find("[core] [debug] Loaded config: prismora.toml\n");
  const auto starting = run.log.find("prismora starting");
  ASSERT_NE(loaded, std::string::npos) << run.log;
  EXPECT_LT(loaded, starting);
  EXPECT_TRUE(run.LogHas("  User data:      " + At("u") + "\n")) << run.log;
}

TEST_F(Startup, BrokenConfigFileLogsEachBadLineAndAppliesTheRest) {
  WriteFile(Bin() / "prismora.toml",
            "log_level = \"debug\"\n"
            "cache_root = 5\n"
            "fullscreen = tru\n"
            "no_such_setting = \"x\"\n"
            "user_data_root = \"" + At("u") + "\"\n");
  const auto run = Run({});
  ExpectFailedInitialisation(run);
  // The reported line numbers count from 1, with the good log_level line as the first. The bare
  // word tru is no TOML value, so that line fails as syntax, while 5 parses and is refused for its
  // type.
  EXPECT_TRUE(run.LogHas("prismora.toml:2: setting 'cache_root' has the wrong type")) << run.log;
  EXPECT_TRUE(run.LogHas("prismora.toml:3: syntax error at 'fullscreen'")) << run.log;
  EXPECT_TRUE(run.LogHas("prismora.toml:4: unknown setting 'no_such_setting'")) << run.log;
  // As if the bad keys were absent: the default cache root, and the good lines applied.
  EXPECT_TRUE(run.LogHas("  User data:      " + At("u") + "\n")) << run.log;
  // The refused cache_root falls back to the default derived from the file's own user_data_root,
  // which gives u/cache and not a folder under Xdg().
  EXPECT_TRUE(run.LogHas("  Cache root:     " + At("u") + "/cache\n")) << run.log;
}

// A file of junk of every kind a reader refuses, the flags', the log levels' and the key map's,
// lists its first 100 bad lines and counts the rest in one line, on standard error as in the
// log.
TEST_F(Startup, BadLinesOfEveryKindPastTheFirstHundredAreCountedInOneLine) {
  constexpr int kEach = 30;
  std::string header = "[a";
  for (int part = 0; part < 64; ++part) header += ".a";  // 65 parts: refused
  header += "]\n";
  // The level stays at info unless a log_level line under one of the refused headers is wrongly
  // applied, which the last check of this test would see as debug lines.
  std::string text = "log_level = \"info\"\n";
  for (int i = 0; i < kEach; ++i) text += "bad line " + std::to_string(i) + " = = =\n";
  for (int i = 0; i < kEach; ++i) text += "no_such_setting_" + std::to_string(i) + " = 1\n";
  for (int i = 0; i < kEach; ++i) {
    // Each pass opens a table of its own, because TOML forbids the same key twice in one table.
    // The table header itself is not among the lines counted as bad.
    text += "[junk" + std::to_string(i) + "]\n";
    text += "cache_root = 5\n";                // the wrong type
    text += "fullscreen = \"maybe\"\n";        // no switch text: read as false
    text += "audio_device_retry_ms = -5\n";    // refused
    text += header + "log_level = \"debug\"\n";  // refused, and takes its setting along
  }
  text += "[log_levels]\n";
  for (int i = 0; i < kEach; ++i) text += "cat" + std::to_string(i) + " = \"loud\"\n";
  text += "[keyboard]\n";
  for (int i = 0; i < kEach; ++i) text += "no_input_" + std::to_string(i) + " = \"Z\"\n";
  WriteFile(Bin() / "prismora.toml", text);
  const auto run = Run({});
  ExpectFailedInitialisation(run);
  // Eight kinds of bad line: broken syntax, unknown setting, wrong type, bad switch text, refused
  // number, refused header, bad log level and unknown key map entry. That makes 30 * 8 = 240, so
  // the closing line must report 240 - 100 = 140 more. A new kind of junk above needs this factor
  // raised.
  constexpr int kBad = kEach * 8;
  for (const std::string* said : {&run.err, &run.log}) {
    std::vector<std::string> lines;
    // The search resumes at the end of the line just taken, so a line counts once however often it
    // names the file. If the last line has no newline, end is npos: substr takes the rest and the
    // next find ends the loop.
    for (size_t at = 0; (at = said->find("prismora.toml:", at)) != std::string::npos;) {
      const size_t end = said->find('\n', at);
      lines.push_back(said->substr(at, end - at));
      at = end;
    }
    // The 100 listed lines plus the one that counts the rest. This must be an ASSERT, since
    // calling back() on an empty vector below would be undefined.
    ASSERT_EQ(lines.size(), 101u) << *said;
    EXPECT_NE(lines.back().find(std::to_string(kBad - 100) +
                                " more bad lines are ignored; only the first 100 are listed"),
              std::string::npos)
        << lines.back();
  }
  EXPECT_FALSE(run.LogHas("[debug]")) << "a refused header's log_level applied";
}

TEST_F(Startup, CommandLineOverEnvironmentOverConfigFile) {
  WriteFile(Bin() / "prismora.toml", "user_data_root = \"" + At("from-file") + "\"\n");
  struct Case {
    const char* what;
    bool env;
    bool cli;
    std::string expected;
  };
  // The file is present in every case and each case adds one stronger source, so the expected
  // folder shows which source won over those already there.
  const Case cases[] = {
      {"file only", false, false, At("from-file")},
      {"environment over file", true, false, At("from-env")},
      {"command line over both", true, true, At("from-cli")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args = {"--log_level=debug"};
    if (c.cli) args.push_back("--user_data_root=" + At("from-cli"));
    std::map<std::string, std::string> env;
    // The variable's name is the flag's name in capitals after ZEV_.
    if (c.env) env["ZEV_USER_DATA_ROOT"] = At("from-env");
    const auto run = Run(args, env);
    EXPECT_TRUE(run.LogHas("  User data:      " + c.expected + "\n")) << run.log;
  }
}

TEST_F(Startup, UnknownCommandLineFlagIsReportedAndTheRunGoesOn) {
  // The unknown flag comes first, so the debug line expected below also proves that the flags
  // after it are still read.
  const auto run = Run({"--no_such_flag=3", "--log_level=debug"});
  ExpectFailedInitialisation(run);
  EXPECT_TRUE(run.LogHas("Unknown command-line flag --no_such_flag ignored")) << run.log;
  EXPECT_TRUE(run.LogHas("prismora starting")) << run.log;
}

TEST_F(Startup, VerboseTurnsInfoIntoTraceOnly) {
  struct Case {
    std::vector<std::string> args;
    bool debug_lines;
  };
  // The debug-level start-up line serves as the probe. The first case shows that an unset level
  // counts as info for --log_verbose, and the last that the default alone gives no debug lines.
  const Case cases[] = {
      {{"--log_verbose"}, true},
      {{"--log_verbose", "--log_level=info"}, true},
      {{"--log_verbose", "--log_level=warn"}, false},
      {{"--log_verbose", "--log_level=INFO"}, false},  // not "info": unchanged, read as info
      {{}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const auto run = Run(c.args);
    ExpectFailedInitialisation(run);
    EXPECT_EQ(run.LogHas("prismora starting"), c.debug_lines) << run.log;
  }
}

TEST_F(Startup, CategoryLevelFromTheConfigFileRaisesThatCategory) {
  // The general level stays at its default, which doesn't show the start-up line, so only the core
  // entry can bring it out.
  WriteFile(Bin() / "prismora.toml", "[log_levels]\ncore = \"debug\"\n");
  const auto run = Run({});
  ExpectFailedInitialisation(run);
  EXPECT_TRUE(run.LogHas("[core] [debug] prismora starting")) << run.log;
}

// A configuration file saved with a byte-order mark (as several editors save UTF-8) is read as
// without it: its first line, a setting or a table header, applies.
TEST_F(Startup, AConfigFileSavedWithAByteOrderMarkAppliesItsFirstLine) {
  // The deciding text is on the first line in both forms, where a mark read as part of the key or
  // header would spoil it.
  for (const char* text : {"log_level = \"debug\"\n", "[log_levels]\ncore = \"debug\"\n"}) {
    SCOPED_TRACE(text);
    WriteFile(Bin() / "prismora.toml", std::string("\xEF\xBB\xBF") + text);
    const auto run = Run({});
    ExpectFailedInitialisation(run);
    EXPECT_TRUE(run.LogHas("[core] [debug] prismora starting")) << run.log;
    // The colon after the name matches reports of bad lines but not "Loaded config:
    // prismora.toml", which ends at the name.
    EXPECT_FALSE(run.LogHas("prismora.toml:")) << run.log;
  }
}

TEST_F(Startup, LogFileEmptyWritesAPerRunFileInLogsBesideTheExecutable) {
  const auto run = Run({"--log_level=debug"}, {}, /*capture_log=*/false);
  ExpectFailedInitialisation(run);
  ASSERT_EQ(run.log_file.parent_path(), Bin() / "logs") << run.Describe();
  // Calling rfind with position 0 tries only the start of the name, so 0 means the name begins
  // with "prismora-".
  EXPECT_EQ(run.log_file.filename().string().rfind("prismora-", 0), 0u) << run.log_file;
  EXPECT_TRUE(run.Wrote(run.log_file));
  EXPECT_TRUE(run.LogHas("prismora starting")) << run.log;
}

TEST_F(Startup, LogFileSetLeavesTheLogFolderAlone) {
  const auto log = root_ / "elsewhere" / "mine.log";
  std::filesystem::create_directories(log.parent_path());
  const auto run = Run({"--log_level=debug", "--log_file=" + zev::path_to_utf8(log)}, {}, false);
  ExpectFailedInitialisation(run);
  EXPECT_EQ(run.log_file, log);
  EXPECT_TRUE(run.LogHas("prismora starting")) << run.log;
  EXPECT_FALSE(std::filesystem::exists(Bin() / "logs"));
  for (const auto& f : run.files) EXPECT_NE(f.extension(), ".log") << f;
}

TEST_F(Startup, LogFolderThatCannotBeCreatedFallsBackToStandardError) {
  // A plain file already holding the name makes creating the folder fail whatever the user's
  // rights, where a permission bit would not stop root.
  WriteFile(Bin() / "logs", "a file where the log folder would go");
  const auto run = Run({}, {}, /*capture_log=*/false);
  // The shared helper looks for the error in the log, but here it is expected on standard error,
  // so the status and the error line are checked directly.
  EXPECT_EQ(run.exit_status, 1) << run.Describe();
  EXPECT_TRUE(run.ErrHas("[warning] cannot create log folder")) << run.Describe();
  EXPECT_TRUE(run.ErrHas("standard error")) << run.Describe();
  // The reason the run ended still reaches the user.
  EXPECT_TRUE(run.ErrHas("[core] [error]")) << run.Describe();
}

TEST_F(Startup, FailedInitialisationExitsOneWithAnErrorOnStandardError) {
  const auto run = Run({});
  ExpectFailedInitialisation(run);
  EXPECT_TRUE(run.ErrHas("[core] [error]")) << run.Describe();
}

}  // namespace

// Log levels (the verbose rule, per-category levels, changes while running) and where the log
// goes.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "runtime/logging/log_sinks.h"
#include "tests/support/e2e.h"
#include "tests/support/log_capture.h"

namespace {

using prismora::test::ReadFile;
using prismora::test::ScopedLogCapture;
using prismora::test::TempDir;
using prismora::test::WriteFile;

// Pins the verbose rule as an exact text match. "INFO" and the empty string come back unchanged,
// so the function neither folds case nor fills in a default; text that is no known level is left
// for the logging setup to deal with.
TEST(EffectiveLogLevel, VerboseTurnsOnlyExactInfoIntoTrace) {
  struct Case {
    const char* level;
    bool verbose;
    const char* expected;
  };
  const Case cases[] = {
      {"info", true, "trace"},   {"info", false, "info"},   {"debug", true, "debug"},
      {"INFO", true, "INFO"},    {"warn", true, "warn"},    {"trace", true, "trace"},
      {"", true, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(zev::EffectiveLogLevel(c.level, c.verbose), c.expected)
        << c.level << (c.verbose ? " verbose" : "");
  }
}

// Two categories are registered before InitLogging and one after it, because a level from the
// config has to reach both kinds. The category without an entry of its own shows that the default
// "warn" still holds beside them.
TEST(InitLogging, CategoryLevelAppliesToThatCategoryOnly) {
  TempDir dir;
  const uint16_t before = zev::RegisterLogCategory("test_level_before");
  const uint16_t plain = zev::RegisterLogCategory("test_level_plain");
  zev::InitLogging(zev::BuildLogConfig((dir / "run.log").string(), "warn",
                                       {{"test_level_before", "debug"},
                                        {"test_level_after", "error"}}));
  const uint16_t after = zev::RegisterLogCategory("test_level_after");

  // Each threshold is checked from both sides, with the set level passing and the next lower one
  // refused: debug and trace for the raised category, warn and info for the plain one, err and
  // warn for the one registered late.
  EXPECT_TRUE(zev::GetLoggerRaw(before)->should_log(spdlog::level::debug));
  EXPECT_FALSE(zev::GetLoggerRaw(before)->should_log(spdlog::level::trace));
  EXPECT_FALSE(zev::GetLoggerRaw(plain)->should_log(spdlog::level::info));
  EXPECT_TRUE(zev::GetLoggerRaw(plain)->should_log(spdlog::level::warn));
  EXPECT_FALSE(zev::GetLoggerRaw(after)->should_log(spdlog::level::warn));
  EXPECT_TRUE(zev::GetLoggerRaw(after)->should_log(spdlog::level::err));

  ZEV_LOG_DEBUG(before, "debug line of the raised category");
  ZEV_LOG_DEBUG(plain, "debug line of a plain category");
  // Flushed first, so that the check does not depend on when a debug line reaches the disk by
  // itself.
  zev::FlushLogging();
  const std::string text = ReadFile(dir / "run.log");
  EXPECT_NE(text.find("debug line of the raised category"), std::string::npos);
  // Means something only after the check above: a missing or empty file would pass this one alone.
  EXPECT_EQ(text.find("debug line of a plain category"), std::string::npos);
}

// A process killed with no chance to flush keeps in its log every line it logged: a child logs
// at info (no flush asked for) and tells the parent, which kills it at once.
TEST(InitLogging, EveryLineIsInTheFileWhenTheProcessIsKilled) {
  TempDir dir;
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(fds[0]);
    // Logging starts after the fork, so the open file and whatever the logger holds in memory
    // belong to the process that gets killed.
    zev::InitLogging(zev::BuildLogConfig((dir / "killed.log").string(), "info", {}));
    const uint16_t category = zev::RegisterLogCategory("test_killed");
    for (int i = 0; i < 3; ++i) ZEV_LOG_INFO(category, "line {} before the kill", i);
    // Sent only after the third log call has returned, so the parent cannot kill the child with a
    // line still to be logged.
    const char logged = 'l';
    (void)!::write(fds[1], &logged, 1);
    // The child must neither return into the test runner nor exit normally, as an orderly exit
    // could flush the log and hide a loss. The loop is there because pause returns after a handled
    // signal.
    for (;;) ::pause();
  }
  ::close(fds[1]);
  char got = 0;
  // Blocks until the child has logged. With the parent's own write end closed, a child that dies
  // early gives end of file here and a failed check, not a hang.
  ASSERT_EQ(::read(fds[0], &got, 1), 1);
  ::close(fds[0]);
  ::kill(child, SIGKILL);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // Proves that the signal ended the child; after a normal exit the lines in the file would say
  // nothing about a kill.
  ASSERT_TRUE(WIFSIGNALED(status));
  const std::string text = ReadFile(dir / "killed.log");
  for (int i = 0; i < 3; ++i) {
    EXPECT_NE(text.find("line " + std::to_string(i) + " before the kill"), std::string::npos)
        << text;
  }
}

TEST(SetDefaultLogLevel, MovesEveryCategoryButThoseGivenTheirOwnLevel) {
  TempDir dir;
  zev::InitLogging(
      zev::BuildLogConfig((dir / "run.log").string(), "info", {{"test_default_own", "error"}}));
  const uint16_t plain = zev::RegisterLogCategory("test_default_plain");
  const uint16_t own = zev::RegisterLogCategory("test_default_own");
  zev::SetDefaultLogLevel(zev::Severity::kTrace);
  // Registered after the change, so it must take the current default and not the "info" that
  // InitLogging was given.
  const uint16_t later = zev::RegisterLogCategory("test_default_later");
  EXPECT_TRUE(zev::GetLoggerRaw(plain)->should_log(spdlog::level::trace));
  EXPECT_TRUE(zev::GetLoggerRaw(later)->should_log(spdlog::level::trace));
  // The default is at trace by now, yet the category's own "error" still refuses a warning.
  EXPECT_FALSE(zev::GetLoggerRaw(own)->should_log(spdlog::level::warn));
  zev::SetDefaultLogLevel(zev::Severity::kError);
  EXPECT_FALSE(zev::GetLoggerRaw(plain)->should_log(spdlog::level::warn));
  EXPECT_TRUE(zev::GetLoggerRaw(own)->should_log(spdlog::level::err));
  // The default level outlasts this test, so it is put back for tests that run later in the same
  // process.
  zev::SetDefaultLogLevel(zev::Severity::kInfo);
}

TEST(InitLogging, UnknownLevelTextWarnsAndUsesInfo) {
  TempDir dir;
  // The capture has to exist before logging is set up, since the warning is written during the
  // setup.
  ScopedLogCapture log;
  zev::InitLogging(zev::BuildLogConfig((dir / "run.log").string(), "INFO", {}));
  const uint16_t id = zev::RegisterLogCategory("test_level_unknown");
  EXPECT_TRUE(zev::GetLoggerRaw(id)->should_log(spdlog::level::info));
  EXPECT_FALSE(zev::GetLoggerRaw(id)->should_log(spdlog::level::debug));
  EXPECT_EQ(log.Matching({"[warning]", "'INFO'"}).size(), 1u) << log.All();
}

TEST(InitLogging, PerRunFileInTheLogFolderUnderTheAppName) {
  TempDir dir;
  // With no file path given, the name is built from app_name and the file is placed in log_folder.
  auto config = zev::BuildLogConfig(std::nullopt, "info", {});
  config.app_name = "prismora";
  config.log_folder = (dir / "logs").string();
  const auto path = zev::InitLogging(config);
  EXPECT_EQ(path.parent_path(), dir / "logs");
  // Finding the text at position 0 makes this a prefix test; the rest of the name is left open.
  EXPECT_EQ(path.filename().string().rfind("prismora-", 0), 0u) << path;
  EXPECT_EQ(path.extension(), ".log");
  EXPECT_TRUE(std::filesystem::exists(path));
  EXPECT_EQ(zev::CurrentLogFile(), path);
}

TEST(InitLogging, FolderThatCannotBeCreatedFallsBackToStandardErrorWithAWarning) {
  TempDir dir;
  // A regular file in the middle of the path makes creating the folder fail for every user, root
  // included, which taking away permissions would not.
  WriteFile(dir / "blocker", "a file where the folder would go");
  auto config = zev::BuildLogConfig(std::nullopt, "info", {});
  config.log_folder = (dir / "blocker" / "logs").string();
  ScopedLogCapture log;
  // An empty path is how both calls report that no log file is in use.
  EXPECT_TRUE(zev::InitLogging(config).empty());
  EXPECT_TRUE(zev::CurrentLogFile().empty());
  EXPECT_EQ(log.Matching({"[warning]", "standard error"}).size(), 1u) << log.All();
}

}  // namespace

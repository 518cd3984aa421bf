// What the flags and the configuration file say about logging: the [log_levels] table and the
// log_level / log_verbose flags changed while running.
#include "runtime/cvar/log_flags.h"

#include <map>
#include <string>

#include <gtest/gtest.h>

#include "runtime/cvar/config_file.h"
#include "runtime/cvar/cvar.h"
#include "runtime/logging/log_sinks.h"
#include "tests/support/e2e.h"
#include "tests/support/log_capture.h"

namespace {

using prismora::test::ScopedLogCapture;
using prismora::test::TempDir;
using prismora::test::WriteFile;

TEST(CategoryLevels, ReadFromTheFileAndBadEntriesReported) {
  TempDir dir;
  const auto file = dir / "prismora.toml";
  WriteFile(file,
            "log_level = \"warn\"\n"
            "[log_levels]\n"
            "gpu = \"debug\"\n"
            "audio = \"loud\"\n"
            "input = 3\n"
            "core = \"error\"\n");
  ScopedLogCapture log;
  const auto levels = zev::cvar::CategoryLevelsFromConfig(zev::cvar::ReadConfigFile(file));
  EXPECT_EQ(levels, (std::map<std::string, std::string>{{"gpu", "debug"}, {"core", "error"}}));
  EXPECT_EQ(log.Matching({"[error]", "prismora.toml:4:", "'audio'"}).size(), 1u) << log.All();
  EXPECT_EQ(log.Matching({"[error]", "prismora.toml:5:", "'input'"}).size(), 1u) << log.All();
}

TEST(CategoryLevels, MissingOrBrokenFileGivesNoLevels) {
  TempDir dir;
  ScopedLogCapture log;
  EXPECT_TRUE(zev::cvar::CategoryLevelsFromConfig(zev::cvar::ConfigFile{}).empty());
  EXPECT_TRUE(
      zev::cvar::CategoryLevelsFromConfig(zev::cvar::ReadConfigFile(dir / "absent.toml")).empty());
  WriteFile(dir / "broken.toml", "[log_levels\ngpu = \"debug\"\n");
  // The broken header is refused with the settings under it: gpu is no category level.
  EXPECT_TRUE(
      zev::cvar::CategoryLevelsFromConfig(zev::cvar::ReadConfigFile(dir / "broken.toml")).empty());
  // The file's own faults are the flag reader's to report, not this reader's.
  EXPECT_TRUE(log.Matching({"[error]"}).empty()) << log.All();
}

TEST(LogLevelFlags, ChangesWhileRunningMoveTheDefaultLevel) {
  TempDir dir;
  zev::InitLogging(zev::BuildLogConfig((dir / "run.log").string(), "info", {}));
  zev::cvar::RegisterLogLevelCallback();
  zev::cvar::RegisterLogLevelCallback();  // a second call adds nothing
  const uint16_t id = zev::RegisterLogCategory("test_log_flags");
  auto* logger = zev::GetLoggerRaw(id);
  struct Step {
    const char* flag;
    const char* value;
    spdlog::level::level_enum lowest;  // the lowest level logged afterwards
  };
  const Step steps[] = {
      {"log_level", "warn", spdlog::level::warn},
      {"log_level", "info", spdlog::level::info},
      {"log_verbose", "true", spdlog::level::trace},  // verbose turns info into trace
      {"log_level", "debug", spdlog::level::debug},   // ... and nothing else
      {"log_level", "loud", spdlog::level::info},     // an unknown text runs at info
      {"log_verbose", "false", spdlog::level::info},
      {"log_level", "info", spdlog::level::info},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(std::string(step.flag) + " = " + step.value);
    ASSERT_TRUE(zev::cvar::SetFlag(step.flag, step.value));
    EXPECT_EQ(logger->level(), step.lowest);
  }
}

}  // namespace

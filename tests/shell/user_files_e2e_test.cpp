// The real program, headless, started on a user folder where one of the files it keeps (the
// profile, a settings record, the boards, the awards) has gone bad in the ways a broken disk, a
// hand edit or a hostile user leave it: tens of megabytes of junk, a FIFO, a folder, a link to
// nothing, good rows among thousands of bad ones. Each start reaches its frames, says what it
// found in a bounded log, keeps every good record and the player's ID, and the next start is
// quiet.
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/base/filesystem.h"
#include "runtime/online/settings_file.h"
#include "tests/support/e2e.h"

namespace user_files_test {
namespace {

namespace fs = std::filesystem;
using prismora::test::BinFolder;
using prismora::test::ReadFile;
using prismora::test::RunOptions;
using prismora::test::RunProgram;
using prismora::test::RunResult;
using prismora::test::TempDir;
using prismora::test::WriteFile;

// A start that reads a bad file costs little beyond the start itself: kWorkLimit of processor
// time more at most, scaled for slower builds. No start waits for ever (a FIFO opened for
// reading would), which kHangLimit of wall time catches far above a loaded machine's start.
constexpr auto kWorkLimit = std::chrono::seconds(5) * prismora::test::kBuildWorkFactor;
constexpr auto kHangLimit = std::chrono::seconds(90);
constexpr size_t kLogLimitBytes = 1 << 20;

constexpr const char* kXuid = "E00012345678ABCD";
constexpr uint32_t kSettingId = 0x63E83FFF;

std::string BadRows(size_t bytes) {
  std::string text;
  text.reserve(bytes + 64);
  for (size_t i = 0; text.size() < bytes; ++i) text += "junk row " + std::to_string(i) + " = ==\n";
  return text;
}

struct UserFolder {
  fs::path root;
  fs::path Profile() const { return root / "profiles" / kXuid / "profile.toml"; }
  fs::path Setting() const {
    return root / "profiles" / kXuid / "settings" / "63E83FFF.bin";
  }
  fs::path Awards() const { return root / "profiles" / kXuid / "achievements.txt"; }
  fs::path Boards() const { return root / "online" / "leaderboards.txt"; }
};

const std::string kProfileText = std::string("name = 'Ada'\nonline = true\npad = 0\n") +
                                 "setting_10040024 = 0\nxuid = '" + kXuid + "'\n";
const std::string kAwardsText = "# id seconds-since-1970\n3 1700000000\n7 1700000100\n";
const std::string kBoardsText = std::string("# board xuid rating order name\n") + "0 " + kXuid +
                                " 41200 1 Ada\n2 " + kXuid + " 9900 2 Ada\n";

std::string SettingBytes() {
  const std::vector<uint8_t> bytes =
      zev::online::EncodeSettingsFile({kSettingId, 6, std::vector<uint8_t>(48, 0)});
  return std::string(bytes.begin(), bytes.end());
}

void WriteGoodFiles(const UserFolder& user) {
  WriteFile(user.Profile(), kProfileText);
  WriteFile(user.Setting(), SettingBytes());
  WriteFile(user.Awards(), kAwardsText);
  WriteFile(user.Boards(), kBoardsText);
}

// The log's lines at warning level or above from the stores.
std::vector<std::string> StoreWarnings(const std::string& log) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < log.size()) {
    const size_t end = std::min(log.find('\n', start), log.size());
    const std::string line = log.substr(start, end - start);
    if ((line.find("[warning]") != std::string::npos || line.find("[error]") != std::string::npos) &&
        (line.find("profiles") != std::string::npos || line.find("online") != std::string::npos)) {
      lines.push_back(line);
    }
    start = end + 1;
  }
  return lines;
}

TEST(UserFiles, EachBadFileIsSetAsideAndTheStartGoesOn) {
  enum class Which { kProfile, kSetting, kAwards, kBoards };
  struct Case {
    const char* what;
    Which which;
    // Makes the bad file in place of the good one.
    std::function<void(const fs::path&)> spoil;
    // Whether the good rows the case leaves in the file are read back from its rewrite.
    bool good_rows_kept;
    // A file that may hold a player's bytes but is over its limit: refused with one line at
    // every start and left as it is, never set aside or written over.
    bool refused = false;
  };
  const std::string fifty_mb = BadRows(50u << 20);
  const auto junk = [&](const fs::path& file) { WriteFile(file, fifty_mb); };
  const auto fifo = [](const fs::path& file) {
    fs::remove(file);
    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
  };
  const auto folder = [](const fs::path& file) {
    fs::remove(file);
    fs::create_directories(file / "inner");
  };
  const auto dangling = [](const fs::path& file) {
    fs::remove(file);
    fs::create_symlink(file.parent_path() / "gone-long-ago", file);
  };
  // The good rows with three megabytes of bad ones after them (under every file's cap).
  const auto good_among_bad = [](const std::string& good) {
    return [good](const fs::path& file) { WriteFile(file, good + BadRows(3u << 20)); };
  };
  // A key of tens of thousands of dotted parts, which the parser would recurse into once each.
  const auto deep_key = [](const char* open, size_t parts, const char* close) {
    std::string line = open;
    line += "a";
    for (size_t i = 1; i < parts; ++i) line += ".a";
    return line + close + "\n";
  };
  const auto good_then = [](const std::string& good, const std::string& more) {
    return [good, more](const fs::path& file) { WriteFile(file, good + more); };
  };
  const Case cases[] = {
      {"profile with a 50,000-part key", Which::kProfile,
       good_then(kProfileText, deep_key("", 50000, " = 1")), true},
      {"profile with a 120,000-part table header", Which::kProfile,
       good_then(kProfileText, deep_key("[", 120000, "]")), true},
      {"profile of 50 MB", Which::kProfile, junk, false, true},
      {"profile a FIFO", Which::kProfile, fifo, false},
      {"profile a folder", Which::kProfile, folder, false},
      {"profile a link to nothing", Which::kProfile, dangling, false},
      {"profile among bad lines", Which::kProfile, good_among_bad(kProfileText), true},
      {"setting of 50 MB", Which::kSetting, junk, false},
      {"setting a FIFO", Which::kSetting, fifo, false},
      {"setting a folder", Which::kSetting, folder, false},
      {"setting a link to nothing", Which::kSetting, dangling, false},
      {"awards of 50 MB", Which::kAwards, junk, false, true},
      {"awards a FIFO", Which::kAwards, fifo, false},
      {"awards a folder", Which::kAwards, folder, false},
      {"awards a link to nothing", Which::kAwards, dangling, false},
      {"awards among bad rows", Which::kAwards, good_among_bad(kAwardsText), true},
      {"boards of 50 MB", Which::kBoards, junk, false, true},
      {"boards a FIFO", Which::kBoards, fifo, false},
      {"boards a folder", Which::kBoards, folder, false},
      {"boards a link to nothing", Which::kBoards, dangling, false},
      {"boards among bad rows", Which::kBoards, good_among_bad(kBoardsText), true},
  };

  TempDir dir;
  const UserFolder user{dir.path() / "user"};
  const std::string game = zev::path_to_utf8(BinFolder() / "game");
  RunOptions options;
  options.args = {"--frame_pacing=false", "--virtual_clock", "--exit_after_frames=30",
                  "--gpu_plugin=", "--audio_output=null", "--game_data_root=" + game,
                  "--user_data_root=" + zev::path_to_utf8(user.root)};
  options.timeout = kHangLimit;

  // The same start on the good files: what a bad file may add to its work.
  WriteGoodFiles(user);
  const RunResult good = RunProgram(options);
  ASSERT_EQ(good.exit_status, 0) << good.Describe();
  ASSERT_TRUE(StoreWarnings(good.log).empty()) << good.log;
  options.cpu_limit = good.cpu_time + kWorkLimit;

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(user.root);
    WriteGoodFiles(user);
    const fs::path files[] = {user.Profile(), user.Setting(), user.Awards(), user.Boards()};
    const std::string texts[] = {kProfileText, SettingBytes(), kAwardsText, kBoardsText};
    const size_t spoilt = static_cast<size_t>(c.which);
    c.spoil(files[spoilt]);

    const RunResult run = RunProgram(options);
    const std::string describe = run.Describe().substr(0, 20'000);
    EXPECT_FALSE(run.timed_out) << describe;
    EXPECT_FALSE(run.over_cpu_limit) << describe;
    EXPECT_EQ(run.exit_status, 0) << describe;
    EXPECT_LT(run.log.size(), kLogLimitBytes) << describe;
    EXPECT_FALSE(StoreWarnings(run.log).empty()) << "the bad file is said\n" << describe;

    // The bad file is kept aside as it was, whatever it is, or a refused one stays in place.
    fs::path aside = files[spoilt];
    aside += ".bad";
    std::error_code ec;
    EXPECT_EQ(fs::exists(fs::symlink_status(aside, ec)), !c.refused) << describe;
    if (c.refused) {
      EXPECT_TRUE(ReadFile(files[spoilt]) == fifty_mb) << "nothing written over it";
    }
    // The player keeps the ID: no second profile, and the profile names the folder's XUID.
    std::vector<fs::path> profiles;
    for (const auto& entry : fs::directory_iterator(user.root / "profiles")) {
      profiles.push_back(entry.path().filename());
    }
    EXPECT_EQ(profiles, std::vector<fs::path>{kXuid});
    if (!(c.refused && c.which == Which::kProfile)) {
      const std::string profile = ReadFile(user.Profile());
      EXPECT_NE(profile.find(std::string("xuid = '") + kXuid + "'"), std::string::npos) << profile;
    }
    // Every other file is untouched, and the spoilt one's good rows are back.
    for (size_t i = 0; i < std::size(files); ++i) {
      if (i != spoilt) {
        EXPECT_EQ(ReadFile(files[i]), texts[i]) << files[i];
      }
    }
    if (c.good_rows_kept) {
      EXPECT_EQ(ReadFile(files[spoilt]), texts[spoilt]);
    }

    // The next start finds nothing to say, or says the refusal once again.
    const RunResult again = RunProgram(options);
    EXPECT_EQ(again.exit_status, 0) << again.Describe();
    const std::vector<std::string> said = StoreWarnings(again.log);
    if (c.refused) {
      ASSERT_EQ(said.size(), 1u) << again.Describe().substr(0, 20'000);
      EXPECT_NE(said[0].find("left as it is"), std::string::npos) << said[0];
    } else {
      EXPECT_EQ(said, std::vector<std::string>{}) << again.Describe();
    }
  }
}

// The configuration file beside the program with such keys: the start reaches its frames, each
// bad line is named once, and the settings around them still apply.
TEST(UserFiles, AConfigKeyOfThousandsOfPartsCostsOnlyItsLine) {
  TempDir dir;
  const fs::path bin = dir.path() / "bin";
  std::string key = "a";
  for (int i = 1; i < 50000; ++i) key += ".a";
  std::string header = "[a";
  for (int i = 1; i < 120000; ++i) header += ".a";
  const fs::path user = dir.path() / "user";
  WriteFile(bin / "prismora.toml", "log_level = \"debug\"\n" + key + " = 1\nuser_data_root = \"" +
                                       zev::path_to_utf8(user) + "\"\n" + header + "]\n");
  RunOptions options;
  options.exe_folder = bin;
  options.args = {"--frame_pacing=false", "--virtual_clock", "--exit_after_frames=30",
                  "--gpu_plugin=", "--audio_output=null",
                  "--game_data_root=" + zev::path_to_utf8(BinFolder() / "game")};
  options.timeout = kHangLimit;
  const RunResult run = RunProgram(options);
  ASSERT_EQ(run.exit_status, 0) << run.Describe().substr(0, 20'000);
  EXPECT_TRUE(run.LogHas("prismora.toml:2: syntax error at 'a.a.a.a")) << run.log.substr(0, 20'000);
  EXPECT_TRUE(run.LogHas("a key of more than 64 dotted parts")) << run.log.substr(0, 20'000);
  EXPECT_TRUE(run.LogHas("prismora.toml:4: syntax error at '[a.a.a")) << run.log.substr(0, 20'000);
  EXPECT_TRUE(run.LogHas("[debug]")) << "the line before applied";
  EXPECT_TRUE(fs::is_directory(user / "profiles")) << "the line between applied";
}

}  // namespace
}  // namespace user_files_test

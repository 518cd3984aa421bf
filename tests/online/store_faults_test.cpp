// Bad files in the profile store: each is logged with its file and fault, costs only what is bad
// in it, and nothing is deleted.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>

#include <filesystem>
#include <fstream>
#include <optional>

#include "runtime/online/profile_store.h"
#include "runtime/online/score_store.h"
#include "runtime/online/settings_file.h"
#include "online/profile_tasks.h"
#include "runtime/online/user_folder_lock.h"
#include "tests/online/title_fixture.h"
#include "tests/support/e2e.h"
#include "tests/support/log_capture.h"

namespace store_faults_test {

namespace fs = std::filesystem;
namespace online = zev::online;
using prismora::test::ScopedLogCapture;
using prismora::test::TempDir;

constexpr uint32_t kRecordId = 0x63E83FFF;
constexpr uint64_t kXuid = 0xE000F00D12345678;

void WriteBytes(const fs::path& file, const std::vector<uint8_t>& bytes) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> GoodRecord() {
  return online::EncodeSettingsFile({kRecordId, 6, std::vector<uint8_t>(48, 0x5A)});
}

// A file mode is no bar to root: while this lives, a test run as root acts as nobody.
class RunAsNobody {
 public:
  explicit RunAsNobody(bool wanted) : active_(wanted && ::geteuid() == 0) {
    if (active_) active_ = ::setegid(65534) == 0 && ::seteuid(65534) == 0;
  }
  ~RunAsNobody() {
    if (active_) {
      EXPECT_EQ(::seteuid(0), 0);
      EXPECT_EQ(::setegid(0), 0);
    }
  }

 private:
  bool active_;
};

TEST(StoreFaults, BadRecordsAreSetAsideAndReadAsAbsent) {
  struct Case {
    const char* what;
    std::function<std::vector<uint8_t>()> bytes;
    const char* fault;
  };
  auto patched = [](size_t at, uint8_t value) {
    return [=] {
      auto b = GoodRecord();
      b[at] = value;
      return b;
    };
  };
  const Case cases[] = {
      {"truncated header", [] { return std::vector<uint8_t>(10, 1); }, "truncated header"},
      {"truncated data", [] { auto b = GoodRecord(); b.resize(b.size() - 1); return b; },
       "header says"},
      {"oversized", [] { return std::vector<uint8_t>(5000, 0); }, "more than"},
      {"garbage", [] { return std::vector<uint8_t>(72, 0xEE); }, "wrong magic"},
      {"CRC failing", patched(30, 0x00), "CRC-32"},
      {"wrong id", patched(8, 0x00), "holds setting"},
      {"wrong type", patched(12, 0x01), "type 1"},
      {"wrong size", patched(16, 0x30 + 1), "header says"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    online::ProfileStore store(dir.path());
    const fs::path file = store.SettingPath(kXuid, kRecordId);
    WriteBytes(file, c.bytes());
    std::string fault;
    auto bytes = c.bytes();
    EXPECT_FALSE(online::DecodeSettingsFile(bytes, kRecordId, &fault).has_value());
    EXPECT_NE(fault.find(c.fault), std::string::npos) << fault;
    EXPECT_FALSE(store.ReadSetting(kXuid, kRecordId).has_value());
    EXPECT_FALSE(fs::exists(file));
    EXPECT_TRUE(fs::exists(file.string() + ".bad")) << "the bad record is kept aside";
  }
}

// One corrupted user file at a time, in the ways a crash, a bad disk or a hand edit leave them:
// the profile keeps its folder's XUID (so its settings and awards stay its own), every field and
// row that checks survives, and each fault is logged once, bounded and with no control byte.
class UserData {
 public:
  static constexpr uint32_t kOtherRecordId = 0x63E84000;
  static constexpr const char* kProfileText =
      "name = \"Ada\"\nxuid = \"E000F00D12345678\"\nonline = false\npad = 2\n";
  static constexpr const char* kBoardsText =
      "# board xuid rating order name\n0 E000F00D12345678 500 1 Ada\n0 B000000000000002 "
      "400 2 Bob\n1 B000000000000002 1234 3 Bob\n";
  static constexpr const char* kAwardsText = "# id seconds-since-1970\n5 12345\n1 111\n";

  // A healthy profile with two settings records, its awards and two boards.
  UserData() {
    online::ProfileStore store(dir_.path());
    prismora::test::WriteFile(ProfileToml(), kProfileText);
    EXPECT_TRUE(store.WriteSetting(kXuid, {kRecordId, 6, std::vector<uint8_t>(48, 1)}));
    EXPECT_TRUE(store.WriteSetting(kXuid, {kOtherRecordId, 6, std::vector<uint8_t>(48, 2)}));
    prismora::test::WriteFile(BoardsPath(), kBoardsText);
    prismora::test::WriteFile(AwardsPath(), kAwardsText);
  }
  const fs::path& path() const { return dir_.path(); }

  fs::path ProfileToml() const {
    return dir_.path() / "profiles" / "E000F00D12345678" / "profile.toml";
  }
  fs::path BoardsPath() const { return dir_.path() / "online" / "leaderboards.txt"; }
  fs::path AwardsPath() const {
    return dir_.path() / "profiles" / "E000F00D12345678" / "achievements.txt";
  }
  fs::path RecordPath() const {
    return online::ProfileStore(dir_.path()).SettingPath(kXuid, kRecordId);
  }


 private:
  TempDir dir_;
};

// Replaces the first `from` in text by `to`.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

TEST(StoreFaults, ACorruptUserFileKeepsTheProfileItsSettingsAndEveryGoodRow) {
  enum class File { kProfile, kBoards, kAwards, kRecord };
  // A megabyte of junk laced with terminal escapes, as a line of its own or as a field.
  const std::string junk = "\x1b[2J" + std::string(1 << 20, 'x') + "\x1b]0;owned\x07";
  std::string garbage;
  for (int i = 0; i < 300; ++i) garbage.push_back(static_cast<char>((i * 97 + 13) % 256));
  struct Case {
    const char* what;
    File file;
    std::string text;
    const char* fault;  // in the one log line that names the fault
    // What must come back; the rest of the fixture always comes back whole.
    std::string name = "Ada";
    int32_t pad = 2;
    bool online = false;
    size_t board_rows = 3;  // good rows left on boards 0 and 1 together
    size_t awards = 2;
    bool record = true;  // the corrupted record reads back (only a bad record does not)
  };
  const std::string profile = UserData::kProfileText;
  const std::string boards = UserData::kBoardsText;
  const std::string awards = UserData::kAwardsText;
  const Case cases[] = {
      {"a pad of 7", File::kProfile, Replaced(profile, "pad = 2", "pad = 7"),
       ":4: 'pad' is not -1, 0, 1, 2 or 3", "Ada", -1},
      {"an XUID of 0", File::kProfile,
       Replaced(profile, "E000F00D12345678", "0000000000000000"), ":2: 'xuid' is 0"},
      {"a name of 26 characters", File::kProfile,
       Replaced(profile, "Ada", "ABCDEFGHIJKLMNOPQRSTUVWXYZ"), ":1: 'name' must have 1 to 15",
       "Sys"},
      {"a file cut short", File::kProfile, profile.substr(0, profile.find("D1234")),
       ":2: 'xuid'", "Ada", -1, true},
      {"a line of a megabyte", File::kProfile, "junk = \"" + junk + "\n" + profile,
       ":1: 'junk'"},
      {"random bytes", File::kProfile, garbage, "'name' is missing", "Sys", -1, true},
      {"a rating of 1O", File::kBoards, Replaced(boards, " 400 ", " 4O0 "),
       ":3: the rating is not a whole number", "Ada", 2, false, 2},
      {"a rating of 20 digits", File::kBoards,
       Replaced(boards, " 400 ", " 40000000000000000000 "), ":3: the rating", "Ada", 2, false, 2},
      {"board 9", File::kBoards, Replaced(boards, "0 B0", "9 B0"), ":3: the board is not 0 to 5",
       "Ada", 2, false, 2},
      {"a name of a megabyte", File::kBoards, Replaced(boards, "400 2 Bob", "400 2 " + junk),
       ":3: the name is missing", "Ada", 2, false, 2},
      {"a last row cut short", File::kBoards, boards.substr(0, boards.size() - 10),
       ":4: the last row has no line end", "Ada", 2, false, 2},
      {"an award time of 1O", File::kAwards, Replaced(awards, "111", "1O1"),
       ":3: expected an id and a time", "Ada", 2, false, 3, 1},
      {"an award time of 20 digits", File::kAwards,
       Replaced(awards, "111", "11111111111111111111"), ":3: expected an id and a time", "Ada", 2,
       false, 3, 1},
      {"award 99", File::kAwards, Replaced(awards, "1 111", "99 111"),
       ":3: the achievement is not 1 to 12", "Ada", 2, false, 3, 1},
      {"a line of a megabyte", File::kAwards, awards + junk + "\n", ":4: the achievement",
       "Ada", 2, false, 3, 2},
      {"a time cut short", File::kAwards, awards.substr(0, awards.size() - 3),
       ":3: the last row has no line end", "Ada", 2, false, 3, 1},
      {"a record of random bytes", File::kRecord, garbage, "set aside as 63E83FFF.bin.bad", "Ada",
       2, false, 3, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const UserData data;
    const fs::path file = c.file == File::kProfile  ? data.ProfileToml()
                          : c.file == File::kBoards ? data.BoardsPath()
                          : c.file == File::kAwards ? data.AwardsPath()
                                                    : data.RecordPath();
    prismora::test::WriteFile(file, c.text);

    ScopedLogCapture log;
    online::ProfileStore store(data.path());
    online::ScoreStore scores(data.path());
    scores.LoadBoards();
    const std::vector<online::ProfileFile> profiles = store.LoadProfiles("Sys");
    ASSERT_EQ(profiles.size(), 1u) << log.All();
    EXPECT_EQ(profiles[0].xuid, kXuid) << "the folder's XUID is kept";
    EXPECT_EQ(profiles[0].name, c.name);
    EXPECT_EQ(profiles[0].pad, c.pad);
    EXPECT_EQ(profiles[0].online, c.online);
    EXPECT_EQ(store.ReadSetting(kXuid, kRecordId).has_value(), c.record);
    ASSERT_TRUE(store.ReadSetting(kXuid, UserData::kOtherRecordId).has_value());
    EXPECT_EQ(scores.Total(0) + scores.Total(1), c.board_rows) << log.All();
    EXPECT_EQ(scores.RowOf(0, kXuid).rating, 500);
    EXPECT_EQ(scores.Achievements(kXuid).size(), c.awards) << log.All();
    EXPECT_EQ(scores.Achievements(kXuid).count(5), 1u) << "the award a bad row did not touch";

    EXPECT_EQ(log.Matching({c.fault}).size(), 1u) << log.All();
    for (const std::string& line : log.Lines()) {
      EXPECT_LT(line.size(), 1000u) << line.substr(0, 300);
      EXPECT_EQ(line.find('\x1b'), std::string::npos) << line.substr(0, 300);
      EXPECT_EQ(line.find('\x07'), std::string::npos) << line.substr(0, 300);
    }
    // The mended files read clean at the next start, and the original is kept aside once.
    ScopedLogCapture again;
    online::ProfileStore restarted(data.path());
    online::ScoreStore rescored(data.path());
    EXPECT_TRUE(rescored.LoadBoards());
    ASSERT_EQ(restarted.LoadProfiles("Sys").size(), 1u);
    rescored.Achievements(kXuid);
    EXPECT_TRUE(again.Matching({"[warn"}).empty()) << again.All();
    fs::path aside = file;
    aside += ".bad";
    EXPECT_TRUE(fs::exists(aside));
    EXPECT_FALSE(fs::exists(aside.string() + "1"));
  }
}

// A user file we may not read (its mode, another owner) or over 4 MB may still hold a player's
// name, rows or awards: it is refused with one line, reads as empty (a profile by a first start's
// name, its XUID kept), and is left byte for byte with no write over it, so the player's data come
// back at the first start that can read it.
TEST(StoreFaults, AFileWeMayNotReadIsRefusedAndLeftAsItIs) {
  enum class File { kProfile, kBoards, kAwards, kRecord };
  struct Case {
    const char* what;
    File file;
    bool oversized;  // else its mode lets no one read it
    const char* why;
  };
  const Case cases[] = {
      {"a profile no one may read", File::kProfile, false, "Permission denied"},
      {"boards no one may read", File::kBoards, false, "Permission denied"},
      {"awards no one may read", File::kAwards, false, "Permission denied"},
      {"a settings record no one may read", File::kRecord, false, "Permission denied"},
      {"a profile of 5 MB", File::kProfile, true, "over the cap of 4194304"},
      {"boards of 5 MB", File::kBoards, true, "over the cap of 4194304"},
      {"awards of 5 MB", File::kAwards, true, "over the cap of 4194304"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const UserData data;
    const fs::path file = c.file == File::kProfile  ? data.ProfileToml()
                          : c.file == File::kBoards ? data.BoardsPath()
                          : c.file == File::kAwards ? data.AwardsPath()
                                                    : data.RecordPath();
    if (c.oversized) {
      std::string text = prismora::test::ReadFile(file);
      while (text.size() <= (5u << 20)) text += "# a comment line to make the file large\n";
      prismora::test::WriteFile(file, text);
    } else {
      fs::permissions(file, fs::perms::none);
    }
    const std::vector<fs::path> before = prismora::test::FilesUnder(data.path());
    const std::string bytes = prismora::test::ReadFile(file);
    for (int start = 0; start < 2; ++start) {
      ScopedLogCapture log;
      {
        const RunAsNobody nobody(!c.oversized);
        online::ProfileStore store(data.path());
        online::ScoreStore scores(data.path());
        scores.LoadBoards();
        const std::vector<online::ProfileFile> profiles = store.LoadProfiles("Sys");
        ASSERT_EQ(profiles.size(), 1u) << log.All();
        EXPECT_EQ(profiles[0].xuid, kXuid) << "its settings and awards stay its own";
        EXPECT_EQ(profiles[0].name, c.file == File::kProfile ? "Sys" : "Ada");
        if (c.file == File::kProfile) {
          EXPECT_FALSE(store.SaveProfile({"Bob", kXuid, true, 0, 0}));
          EXPECT_TRUE(store.Refuses(file));
        }
        EXPECT_EQ(scores.Total(0) + scores.Total(1), c.file == File::kBoards ? 0u : 3u);
        EXPECT_EQ(scores.Achievements(kXuid).size(), c.file == File::kAwards ? 0u : 2u);
        EXPECT_EQ(scores.Achievements(kXuid).size(), c.file == File::kAwards ? 0u : 2u);
        if (c.file == File::kBoards) {
          EXPECT_EQ(scores.WriteRating(0, kXuid, "Ada", 900), online::RatingWrite::kFailed);
          EXPECT_TRUE(scores.Refuses(file));
        }
        if (c.file == File::kAwards) {
          EXPECT_FALSE(scores.AddAchievements(kXuid, {3}, 1, nullptr));
          EXPECT_TRUE(scores.Refuses(file));
        }
        EXPECT_EQ(store.ReadSetting(kXuid, kRecordId).has_value(), c.file != File::kRecord);
        if (c.file == File::kRecord) {
          EXPECT_FALSE(store.WriteSetting(kXuid, {kRecordId, 6, std::vector<uint8_t>(48, 3)}));
          EXPECT_TRUE(store.Refuses(file));
        }
      }
      std::vector<std::string> said = log.Matching({"] [warning] "});
      for (std::string& line : log.Matching({"] [error] "})) said.push_back(std::move(line));
      ASSERT_EQ(said.size(), 1u) << "one line each start\n" << log.All();
      EXPECT_NE(said[0].find(file.filename().string()), std::string::npos) << said[0];
      EXPECT_NE(said[0].find(c.why), std::string::npos) << said[0];
      EXPECT_NE(said[0].find("left as it is"), std::string::npos) << said[0];
      EXPECT_EQ(prismora::test::FilesUnder(data.path()), before) << "nothing set aside or added";
      EXPECT_EQ(prismora::test::ReadFile(file), bytes) << "nothing written over it";
    }
    if (c.oversized) continue;
    // Once it may be read again, the player's name, rows and awards are all there.
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    online::ProfileStore store(data.path());
    online::ScoreStore scores(data.path());
    EXPECT_TRUE(scores.LoadBoards());
    const std::vector<online::ProfileFile> profiles = store.LoadProfiles("Sys");
    ASSERT_EQ(profiles.size(), 1u);
    EXPECT_EQ(profiles[0].name, "Ada");
    EXPECT_EQ(scores.Total(0) + scores.Total(1), 3u);
    EXPECT_EQ(scores.Achievements(kXuid).size(), 2u);
    EXPECT_TRUE(store.ReadSetting(kXuid, kRecordId).has_value());
  }
}

TEST(StoreFaults, FoldersNotNamedAfterAnXuidAreSkipped) {
  for (const char* folder : {"0000000000000000", "e000f00d12345678", "E000F00D1234567", "Ada"}) {
    SCOPED_TRACE(folder);
    TempDir dir;
    prismora::test::WriteFile(dir.path() / "profiles" / folder / "profile.toml",
                              "name = \"Ada\"\nxuid = \"E000F00D12345678\"\n");
    online::ProfileStore store(dir.path());
    EXPECT_TRUE(store.LoadProfiles().empty());
    EXPECT_TRUE(fs::exists(dir.path() / "profiles" / folder / "profile.toml"));
  }
}

TEST(StoreFaults, AnXuidOtherThanItsFoldersGivesWayToTheFolders) {
  TempDir dir;
  prismora::test::WriteFile(dir.path() / "profiles" / "E000F00D00000000" / "profile.toml",
                            "name = \"Ada\"\nxuid = \"E000F00D12345678\"\n");
  online::ProfileStore store(dir.path());
  const std::vector<online::ProfileFile> profiles = store.LoadProfiles();
  ASSERT_EQ(profiles.size(), 1u);
  EXPECT_EQ(profiles[0].xuid, 0xE000F00D00000000u);
  EXPECT_EQ(profiles[0].name, "Ada");
}

// A plain file where the store keeps a folder is set aside once with one line, and the store
// starts clean: the next write has its folder, and the next start says nothing.
TEST(StoreFaults, AFileWhereAFolderBelongsIsSetAsideOnce) {
  const fs::path profile = fs::path("profiles") / "E000F00D12345678";
  const std::pair<fs::path, const char*> cases[] = {
      {"profiles", "no profiles are loaded"},
      {"online", "the boards start empty"},
      {profile / "settings", "settings start from their defaults"},
  };
  for (const auto& [folder, words] : cases) {
    SCOPED_TRACE(folder.string());
    TempDir dir;
    if (folder.parent_path() == profile) {
      prismora::test::WriteFile(dir.path() / profile / "profile.toml",
                                "name = \"Ada\"\nxuid = \"E000F00D12345678\"\n");
    }
    prismora::test::WriteFile(dir.path() / folder, "not a folder");
    for (int start = 0; start < 2; ++start) {
      ScopedLogCapture log;
      online::ProfileStore store(dir.path());
      store.LoadProfiles();
      online::ScoreStore scores(dir.path());
      scores.LoadBoards();
      if (start == 0) {
        EXPECT_EQ(log.Matching({"not a folder", words}).size(), 1u) << log.All();
        EXPECT_TRUE(fs::is_regular_file(dir.path() / (folder.string() + ".bad")));
      } else {
        EXPECT_TRUE(log.Matching({"[warning]"}).empty()) << log.All();
        EXPECT_TRUE(log.Matching({"[error]"}).empty()) << log.All();
      }
      EXPECT_TRUE(store.WriteSetting(kXuid, {kRecordId, 6, std::vector<uint8_t>(48, 1)}));
      EXPECT_EQ(scores.WriteRating(0, kXuid, "Ada", 10), start == 0
                                                             ? online::RatingWrite::kStored
                                                             : online::RatingWrite::kKept);
    }
  }
}

TEST(StoreFaults, ReadOnlyFolderFailsTheWriteAndKeepsTheOldRecord) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
  TempDir dir;
  online::ProfileStore store(dir.path());
  ASSERT_TRUE(store.WriteSetting(kXuid, {kRecordId, 6, std::vector<uint8_t>(48, 1)}));
  const fs::path settings = store.SettingPath(kXuid, kRecordId).parent_path();
  fs::permissions(settings, fs::perms::owner_read | fs::perms::owner_exec);
  EXPECT_FALSE(store.WriteSetting(kXuid, {kRecordId, 6, std::vector<uint8_t>(48, 2)}));
  fs::permissions(settings, fs::perms::owner_all);
  ASSERT_TRUE(store.ReadSetting(kXuid, kRecordId).has_value());
  EXPECT_EQ(store.ReadSetting(kXuid, kRecordId)->bytes[0], 1);
}

TEST(StoreFaults, LeftoverTemporaryFilesGoAtStart) {
  TempDir dir;
  online::ProfileStore store(dir.path());
  online::ProfileFile profile{"Ada", kXuid, true, 0, 0};
  ASSERT_TRUE(store.SaveProfile(profile));
  const fs::path settings = store.SettingPath(kXuid, kRecordId).parent_path();
  prismora::test::WriteFile(settings / ".63E83FFF.bin.123.0.tmp", "half");
  prismora::test::WriteFile(store.ProfileFolder(kXuid) / ".profile.toml.9.9.tmp", "half");
  // A boards save killed at its flush or rename leaves its temporary file in online/.
  const fs::path boards_temp = dir.path() / "online" / ".leaderboards.txt.77.3.tmp";
  prismora::test::WriteFile(boards_temp, "0 E000F00D12345678 5");
  ASSERT_EQ(store.LoadProfiles().size(), 1u);
  EXPECT_TRUE(online::ScoreStore(dir.path()).LoadBoards());
  EXPECT_FALSE(fs::exists(settings / ".63E83FFF.bin.123.0.tmp"));
  EXPECT_FALSE(fs::exists(store.ProfileFolder(kXuid) / ".profile.toml.9.9.tmp"));
  EXPECT_FALSE(fs::exists(boards_temp));
}

// Only the names the store's own writes give are its temporary files; a user's are kept.
TEST(StoreFaults, TheSweepTakesOnlyTheStoresTemporaryNames) {
  const std::pair<const char*, bool> cases[] = {
      {".profile.toml.123.0.tmp", true},
      {".leaderboards.txt.9.12.tmp", true},
      {".achievements.txt.9.12.tmp", true},
      {".63E83FFF.bin.77.3.tmp", true},
      {".mynotes.tmp", false},
      {".profile.toml.tmp", false},
      {".profile.toml.x.0.tmp", false},
      {".profile.toml.1.0", false},
      {".notes.txt.1.0.tmp", false},
      {".63e83fff.bin.1.0.tmp", false},
      {"profile.toml.1.0.tmp", false},
  };
  TempDir dir;
  for (const auto& [name, ours] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(online::IsStoreTemporaryName(name), ours);
    prismora::test::WriteFile(dir.path() / name, "x");
  }
  online::RemoveStoreLeftovers(dir.path());
  for (const auto& [name, ours] : cases) {
    EXPECT_NE(fs::exists(dir.path() / name), ours) << name;
  }
}

TEST(StoreFaults, TheSweepOfAThousandFilesLogsABoundedCount) {
  TempDir dir;
  for (int i = 0; i < 1000; ++i) {
    prismora::test::WriteFile(dir.path() / (".profile.toml.1." + std::to_string(i) + ".tmp"), "");
  }
  ScopedLogCapture log;
  online::RemoveStoreLeftovers(dir.path());
  EXPECT_TRUE(fs::is_empty(dir.path()));
  EXPECT_EQ(log.Matching({"removed a temporary file"}).size(), 100u);
  EXPECT_EQ(log.Matching({"900 more temporary files removed"}).size(), 1u) << log.All();
}

// A mend a kill cut after its copy finds the same bytes at the next start: they stay aside once.
TEST(StoreFaults, BytesAlreadyAsideAreNotCopiedAgain) {
  TempDir dir;
  online::ProfileStore store(dir.path());
  const fs::path toml = dir.path() / "profiles" / "E000F00D12345678" / "profile.toml";
  const std::string bad = "name = \"Ada\"\nxuid = \"E000F00D12345678\"\npad = 9\n";
  const fs::path record = store.SettingPath(kXuid, kRecordId);
  for (int cut = 0; cut < 3; ++cut) {
    prismora::test::WriteFile(toml, bad);
    WriteBytes(record, std::vector<uint8_t>(72, 0xEE));
    ASSERT_EQ(store.LoadProfiles().size(), 1u);
    EXPECT_FALSE(store.ReadSetting(kXuid, kRecordId).has_value());
  }
  EXPECT_EQ(prismora::test::ReadFile(toml.string() + ".bad"), bad);
  EXPECT_FALSE(fs::exists(toml.string() + ".bad1"));
  EXPECT_TRUE(fs::exists(record.string() + ".bad"));
  EXPECT_FALSE(fs::exists(record.string() + ".bad1"));
  EXPECT_FALSE(fs::exists(record));
  // Other bytes are still kept beside the first.
  prismora::test::WriteFile(toml, bad + "online = 3\n");
  store.LoadProfiles();
  EXPECT_TRUE(fs::exists(toml.string() + ".bad1"));
}

// The folder's lock is one process's: another process is refused and told which holds it, and
// takes it once the holder has gone.
TEST(UserFolderLock, HeldByOneProcessAtATime) {
  TempDir dir;
  auto other_process_holds = [&] {
    const pid_t child = ::fork();
    if (child == 0) {
      const online::UserFolderLock lock(dir.path());
      ::_exit(lock.held() ? 1 : lock.holder() == ::getppid() ? 0 : 2);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  {
    const online::UserFolderLock lock(dir.path());
    ASSERT_TRUE(lock.held());
    EXPECT_EQ(other_process_holds(), 0) << "refused, naming this process";
  }
  EXPECT_EQ(other_process_holds(), 1) << "free once the holder let go";
}

// Whatever keeps this copy from the folder's lock (a folder where the lock file belongs, a lock
// file it may not open, the lock held by another open in this process or by another process),
// the copy says so in exactly one line, naming what, and writes nothing: not the profile a first
// start makes, not the settings the title saves later (whose refusal adds no line of its own).
TEST(UserFolderLock, EveryWayOfNotHoldingItIsOneLineAndNoWrites) {
  // Another process holding the folder until told to go: waits on pipes, not on the clock.
  class OtherProcess {
   public:
    explicit OtherProcess(const fs::path& root) {
      int ready[2], go[2];
      if (::pipe(ready) != 0 || ::pipe(go) != 0) return;
      pid_ = ::fork();
      if (pid_ == 0) {
        ::close(ready[0]);
        ::close(go[1]);  // the parent's close of its end is then the end of the pipe
        const online::UserFolderLock lock(root);
        char byte = lock.held() ? 'y' : 'n';
        [[maybe_unused]] ssize_t n = ::write(ready[1], &byte, 1);
        n = ::read(go[0], &byte, 1);
        ::_exit(0);
      }
      ::close(ready[1]);
      ::close(go[0]);
      go_ = go[1];
      char byte = 0;
      held_ = ::read(ready[0], &byte, 1) == 1 && byte == 'y';
      ::close(ready[0]);
    }
    ~OtherProcess() {
      if (go_ >= 0) ::close(go_);  // the child's read returns, and it ends
      if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
    }
    bool held() const { return held_; }
    pid_t pid() const { return pid_; }

   private:
    pid_t pid_ = -1;
    int go_ = -1;
    bool held_ = false;
  };

  struct Case {
    const char* what;
    std::function<void(const fs::path& lock)> setup;
    bool as_nobody;
    bool locked_here;     // another open in this process holds the lock
    bool locked_outside;  // another process holds it
    std::vector<std::string> named;  // texts of the one line
  };
  const Case cases[] = {
      {"a folder in the way", [](const fs::path& lock) { fs::create_directories(lock / "x"); },
       false, false, false, {".lock'", "lock cannot be taken", "Is a directory", "saves nothing"}},
      {"a file this user may not open",
       [](const fs::path& lock) {
         prismora::test::WriteFile(lock, "");
         fs::permissions(lock, fs::perms::none);
         fs::permissions(lock.parent_path(), fs::perms::all);
       },
       true, false, false, {".lock'", "lock cannot be taken", "Permission denied", "saves nothing"}},
      {"another open in this process", nullptr, false, true, false,
       {"in use by another copy", "in this process", "saves nothing"}},
      {"another process", nullptr, false, false, true,
       {"in use by another copy", "(process ", "saves nothing"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir root;
    if (c.setup) c.setup(root.path() / ".lock");
    std::optional<online::UserFolderLock> here;
    if (c.locked_here) here.emplace(root.path());
    std::optional<OtherProcess> outside;
    if (c.locked_outside) {
      outside.emplace(root.path());
      ASSERT_TRUE(outside->held());
    }
    const std::vector<fs::path> before = prismora::test::FilesUnder(root.path());
    ScopedLogCapture log;
    {
      online::OnlineServiceOptions options;
      options.user_data_root = root.path();
      std::optional<prismora::test::TitleOnlineFixture> game;
      {
        const RunAsNobody nobody(c.as_nobody);
        game.emplace(options);
      }
      game->SettleQueueB();
      title::settings_save_for_user(0);
      game->SettleQueueB();
      EXPECT_EQ(title::profile_write_failed, 1) << "the save is not made";
    }
    std::vector<std::string> said = log.Matching({"] [warning] "});
    for (std::string& line : log.Matching({"] [error] "})) said.push_back(std::move(line));
    ASSERT_EQ(said.size(), 1u) << log.All();
    for (const std::string& text : c.named) EXPECT_NE(said[0].find(text), std::string::npos) << said[0];
    if (c.locked_outside) {
      EXPECT_NE(said[0].find("(process " + std::to_string(outside->pid()) + ")"),
                std::string::npos) << said[0];
    }
    EXPECT_EQ(prismora::test::FilesUnder(root.path()), before) << "nothing written";
  }
}

// A store told to stop writing leaves the folder exactly as it found it, bad files included.
TEST(StoreFaults, AStoreThatStoppedWritingChangesNothing) {
  UserData data;
  prismora::test::WriteFile(data.BoardsPath(), "0 E000F00D12345678 500 1 Ada\n7 bad\n");
  prismora::test::WriteFile(data.ProfileToml(),
                            "name = \"Ada\"\nxuid = \"E000F00D12345678\"\npad = 9\n");
  WriteBytes(data.RecordPath(), std::vector<uint8_t>(72, 0xEE));
  prismora::test::WriteFile(data.BoardsPath().parent_path() / ".leaderboards.txt.1.1.tmp", "x");
  const std::vector<fs::path> before = prismora::test::FilesUnder(data.path());
  online::ProfileStore store(data.path());
  store.StopWriting();
  online::ScoreStore scores(data.path());
  scores.StopWriting();
  EXPECT_EQ(store.LoadProfiles().size(), 1u);
  scores.LoadBoards();
  EXPECT_EQ(scores.Total(0), 1u) << "what checks is read all the same";
  EXPECT_FALSE(store.ReadSetting(kXuid, kRecordId).has_value());
  EXPECT_FALSE(store.WriteSetting(kXuid, {kRecordId, 6, std::vector<uint8_t>(48, 1)}));
  EXPECT_FALSE(store.SaveProfile({"Bob", 0xB000000000000002, true, 0, 0}));
  EXPECT_EQ(scores.WriteRating(0, kXuid, "Ada", 900), online::RatingWrite::kFailed);
  EXPECT_FALSE(scores.AddAchievements(kXuid, {3}, 1, nullptr));
  EXPECT_EQ(prismora::test::FilesUnder(data.path()), before);
}

TEST(StoreFaults, FullDiskFailsTheWriteAndKeepsTheOldRecord) {
  TempDir dir;
  online::ProfileStore store(dir.path());
  ASSERT_TRUE(store.WriteSetting(kXuid, {kRecordId, 6, std::vector<uint8_t>(48, 1)}));
  // A file size limit below the record's size fails the write as a full disk does.
  struct rlimit old {};
  ::getrlimit(RLIMIT_FSIZE, &old);
  auto* old_handler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit tiny = old;
  tiny.rlim_cur = 16;
  ::setrlimit(RLIMIT_FSIZE, &tiny);
  const bool written = store.WriteSetting(kXuid, {kRecordId, 6, std::vector<uint8_t>(48, 2)});
  ::setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, old_handler);
  EXPECT_FALSE(written);
  ASSERT_TRUE(store.ReadSetting(kXuid, kRecordId).has_value());
  EXPECT_EQ(store.ReadSetting(kXuid, kRecordId)->bytes[0], 1);
  for (const auto& entry : fs::directory_iterator(store.SettingPath(kXuid, kRecordId).parent_path())) {
    EXPECT_FALSE(online::IsStoreTemporaryName(entry.path().filename().string()));
  }
}

}  // namespace store_faults_test

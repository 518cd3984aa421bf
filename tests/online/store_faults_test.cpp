// Bad files in the profile store: each is logged with its file and fault, read as absent or
// skipped, and nothing is deleted.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <functional>

#include <filesystem>
#include <fstream>

#include "runtime/online/profile_store.h"
#include "runtime/online/settings_file.h"
#include "tests/support/e2e.h"

namespace store_faults_test {

namespace fs = std::filesystem;
namespace online = zev::online;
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

TEST(StoreFaults, BadProfileFilesAreSkipped) {
  struct Case {
    const char* what;
    std::string folder;
    std::string text;
  };
  const Case cases[] = {
      {"syntax error", "E000F00D12345678", "name = \"Ada\nxuid = 1"},
      {"XUID of 0", "0000000000000000", "name = \"Ada\"\nxuid = \"0000000000000000\""},
      {"XUID not hex", "E000F00D12345678", "name = \"Ada\"\nxuid = \"nothex\""},
      {"empty name", "E000F00D12345678", "name = \"\"\nxuid = \"E000F00D12345678\""},
      {"name too long", "E000F00D12345678",
       "name = \"ABCDEFGHIJKLMNOP\"\nxuid = \"E000F00D12345678\""},
      {"control character in name", "E000F00D12345678",
       "name = \"A\\u0007\"\nxuid = \"E000F00D12345678\""},
      {"pad out of range", "E000F00D12345678",
       "name = \"Ada\"\nxuid = \"E000F00D12345678\"\npad = 4"},
      {"folder not its XUID", "E000F00D00000000", "name = \"Ada\"\nxuid = \"E000F00D12345678\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    prismora::test::WriteFile(dir.path() / "profiles" / c.folder / "profile.toml", c.text);
    online::ProfileStore store(dir.path());
    EXPECT_TRUE(store.LoadProfiles().empty());
    EXPECT_TRUE(fs::exists(dir.path() / "profiles" / c.folder / "profile.toml"));
  }
}

TEST(StoreFaults, DuplicateXuidKeepsTheFirstProfile) {
  TempDir dir;
  const std::string text = "name = \"Ada\"\nxuid = \"E000F00D12345678\"\n";
  prismora::test::WriteFile(dir.path() / "profiles" / "E000F00D12345678" / "profile.toml", text);
  prismora::test::WriteFile(dir.path() / "profiles" / "e000f00d12345678" / "profile.toml", text);
  online::ProfileStore store(dir.path());
  EXPECT_EQ(store.LoadProfiles().size(), 1u);
}

TEST(StoreFaults, ProfilesPathThatIsAFileGivesNoProfiles) {
  TempDir dir;
  prismora::test::WriteFile(dir.path() / "profiles", "not a folder");
  online::ProfileStore store(dir.path());
  EXPECT_TRUE(store.LoadProfiles().empty());
  EXPECT_FALSE(store.WriteSetting(kXuid, {kRecordId, 6, std::vector<uint8_t>(48, 1)}));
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
  ASSERT_EQ(store.LoadProfiles().size(), 1u);
  EXPECT_FALSE(fs::exists(settings / ".63E83FFF.bin.123.0.tmp"));
  EXPECT_FALSE(fs::exists(store.ProfileFolder(kXuid) / ".profile.toml.9.9.tmp"));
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

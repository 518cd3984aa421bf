#include "runtime/kernel/files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "runtime/kernel/threads.h"
#include "tests/kernel/log_lines.h"
#include "tests/support/e2e.h"

namespace zev::kernel {
namespace {

namespace fs = std::filesystem;

// <tmp>/secret.txt lies outside the game data folder <tmp>/game:
//   game/data/x.bin ("0123456789"), game/Data2/Mixed.Bin, game/data/escape.bin -> ../../secret.txt,
//   game/outside -> <tmp> (a linked folder), game/folder/
class GuestFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = tmp_ / "game";
    fs::create_directories(root_ / "data");
    fs::create_directories(root_ / "Data2");
    fs::create_directories(root_ / "folder");
    prismora::test::WriteFile(root_ / "data" / "x.bin", "0123456789");
    prismora::test::WriteFile(root_ / "Data2" / "Mixed.Bin", "mixed");
    prismora::test::WriteFile(tmp_ / "secret.txt", "secret");
    fs::create_symlink("../../secret.txt", root_ / "data" / "escape.bin");
    fs::create_directory_symlink(tmp_.path(), root_ / "outside");
    SetGameDataRoot(root_);
  }
  void TearDown() override { SetGameDataRoot({}); }

  static Handle Open(const std::string& path) {
    return CreateFile(path.c_str(), kGenericRead, kFileShareRead, nullptr, kOpenExisting, 0, 0);
  }
  static std::string ReadAll(Handle file) {
    std::string text(64, '\0');
    uint32_t read = 0;
    EXPECT_NE(ReadFile(file, text.data(), static_cast<uint32_t>(text.size()), &read, nullptr), 0);
    text.resize(read);
    return text;
  }

  prismora::test::TempDir tmp_;
  fs::path root_;
};

TEST_F(GuestFiles, GuestPathsOpenCaseInsensitively) {
  struct Case {
    const char* what;
    const char* path;
    const char* contents;
  } cases[] = {
      {"exact case", "game:\\data\\x.bin", "0123456789"},
      {"every component in other case", "game:\\Data\\X.BIN", "0123456789"},
      {"device in capitals, forward slashes", "GAME:/DATA/X.bin", "0123456789"},
      {"older device name", "d:\\data\\x.bin", "0123456789"},
      {"doubled and '.' separators", "game:\\\\data\\.\\x.bin", "0123456789"},
      {"mixed case on disk", "game:\\data2\\mixed.bin", "mixed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Handle file = Open(c.path);
    ASSERT_NE(file, kInvalidHandleValue);
    EXPECT_EQ(ReadAll(file), c.contents);
    EXPECT_NE(CloseHandle(file), 0);
  }
}

TEST_F(GuestFiles, PathsThatLeaveTheRootOrNameNothingAreRefusedWithTheirPathLogged) {
  struct Case {
    const char* what;
    std::string path;
    const char* reason;
  } cases[] = {
      {"parent of the root", "game:\\..\\secret.txt", "'..'"},
      {"parent from below", "game:\\data\\..\\..\\secret.txt", "'..'"},
      {"absolute host path", (tmp_ / "secret.txt").string(), "no device"},
      {"relative path without device", "data\\x.bin", "no device"},
      {"other device", "cache:\\x.bin", "unknown device"},
      {"link to a file outside", "game:\\data\\escape.bin", "symbolic link"},
      {"link to a folder outside", "game:\\outside\\secret.txt", "symbolic link"},
      {"missing file", "game:\\data\\missing.bin", "missing"},
      {"missing folder", "game:\\nothing\\x.bin", "missing"},
      {"a folder", "game:\\folder", "not a regular file"},
      {"a file used as folder", "game:\\data\\x.bin\\y", "not a folder"},
      {"device only", "game:\\", "no file name"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test_support::LogLines log("kernel");
    EXPECT_EQ(Open(c.path), kInvalidHandleValue);
    EXPECT_TRUE(log.Contains({c.path, c.reason})) << "no log line naming " << c.path;
  }
}

TEST_F(GuestFiles, WritingOrCreatingIsRefused) {
  test_support::LogLines log("kernel");
  EXPECT_EQ(CreateFile("game:\\data\\x.bin", kGenericRead | kGenericWrite, 0, nullptr,
                       kOpenExisting, 0, 0),
            kInvalidHandleValue);
  EXPECT_EQ(CreateFile("game:\\data\\new.bin", kGenericRead, 0, nullptr, /*CREATE_ALWAYS*/ 2, 0, 0),
            kInvalidHandleValue);
  EXPECT_TRUE(log.Contains({"game:\\data\\new.bin", "only reading"}));
  EXPECT_FALSE(fs::exists(root_ / "data" / "new.bin"));
}

TEST_F(GuestFiles, ReadsAdvanceToTheEndAndSizeIsTheFileSize) {
  const Handle file = Open("game:\\data\\x.bin");
  ASSERT_NE(file, kInvalidHandleValue);
  uint32_t high = 99;
  EXPECT_EQ(GetFileSize(file, &high), 10u);
  EXPECT_EQ(high, 0u);

  char buffer[8] = {};
  uint32_t read = 0;
  ASSERT_NE(ReadFile(file, buffer, 4, &read, nullptr), 0);
  EXPECT_EQ(std::string(buffer, read), "0123");
  ASSERT_NE(ReadFile(file, buffer, 8, &read, nullptr), 0);
  EXPECT_EQ(std::string(buffer, read), "456789");
  ASSERT_NE(ReadFile(file, buffer, 8, &read, nullptr), 0);
  EXPECT_EQ(read, 0u) << "a read at the end succeeds with nothing";

  ASSERT_NE(CloseHandle(file), 0);
  read = 77;
  EXPECT_EQ(ReadFile(file, buffer, 4, &read, nullptr), 0) << "read through a closed handle";
  EXPECT_EQ(read, 0u);
  EXPECT_EQ(GetFileSize(file, nullptr), kInvalidFileSize);
  EXPECT_EQ(CloseHandle(file), 0) << "second close";
}

TEST_F(GuestFiles, ResolveGivesTheHostPathOnDisk) {
  auto host = ResolveGuestPath("game:\\DATA2\\MIXED.BIN");
  ASSERT_TRUE(host);
  EXPECT_EQ(*host, root_ / "Data2" / "Mixed.Bin");
  EXPECT_FALSE(ResolveGuestPath("game:\\..\\secret.txt"));
}

TEST_F(GuestFiles, FilesAreNotWaitable) {
  const Handle file = Open("game:\\data\\x.bin");
  ASSERT_NE(file, kInvalidHandleValue);
  EXPECT_EQ(WaitForSingleObject(file, 0), kWaitFailed);
  CloseHandle(file);
}

}  // namespace
}  // namespace zev::kernel

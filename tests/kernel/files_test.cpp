/*
 * Drives the guest file calls against real files in a temporary folder and checks each outcome
 * from both sides: through guest handles and by looking at the host's disk. GuestFiles builds a
 * read-only game tree with links leading out of it, and GuestWrites adds a user folder for writes.
 * The folders are handed over through process-wide setters, so each fixture sets them once its
 * tree stands and clears them in TearDown. Refusals are judged by the invalid handle or zero
 * result, the last error and, in the tables, a log line naming the path.
 */
#include "runtime/kernel/files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "runtime/base/quoted_text.h"
#include "runtime/kernel/threads.h"
#include "tests/kernel/log_lines.h"
#include "tests/support/e2e.h"
#include "tests/support/file_size_limit.h"

namespace zev::kernel {
namespace {

namespace fs = std::filesystem;

// <tmp>/secret.txt lies outside the game data folder <tmp>/game:
//   game/data/x.bin ("0123456789"), game/Data2/Mixed.Bin, game/data/escape.bin -> ../../secret.txt,
//   game/outside -> <tmp> (a linked folder), game/folder/
class GuestFiles : public ::testing::Test {
 protected:
  // The root is set last, after the files and links exist. Both links resolve to something real,
  // so a refusal in the tests comes from the link check and not from a missing target.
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
  // The root is global to the process and would otherwise still name this fixture's folder when
  // the next test begins.
  void TearDown() override { SetGameDataRoot({}); }

  // Opens for reading and only what exists. A failure comes back as kInvalidHandleValue with the
  // reason left in GetLastError, so callers must look at it before making another file call.
  static Handle Open(const std::string& path) {
    return CreateFile(path.c_str(), kGenericRead, kFileShareRead, nullptr, kOpenExisting, 0, 0);
  }
  // Makes a single read of at most 64 bytes from the current position, so longer contents would
  // come back cut. The longest text the tests pass through here is about 50 bytes; a longer one
  // needs a bigger buffer or a loop.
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
    // The host file system may tell upper from lower case, so the other-case rows open only if
    // each path component is matched against the names on disk.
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
    uint32_t status;
  } cases[] = {
      {"parent of the root", "game:\\..\\secret.txt", "'..'", kErrorAccessDenied},
      {"parent from below", "game:\\data\\..\\..\\secret.txt", "'..'", kErrorAccessDenied},
      {"absolute host path", (tmp_ / "secret.txt").string(), "no device", kErrorAccessDenied},
      {"relative path without device", "data\\x.bin", "no device", kErrorAccessDenied},
      {"other device", "cache:\\x.bin", "unknown device", kErrorPathNotFound},
      {"link to a file outside", "game:\\data\\escape.bin", "symbolic link", kErrorAccessDenied},
      {"link to a folder outside", "game:\\outside\\secret.txt", "symbolic link",
       kErrorAccessDenied},
      {"missing file", "game:\\data\\missing.bin", "missing", kErrorFileNotFound},
      {"missing folder", "game:\\nothing\\x.bin", "missing", kErrorPathNotFound},
      {"a folder", "game:\\folder", "not a regular file", kErrorAccessDenied},
      {"a file used as folder", "game:\\data\\x.bin\\y", "not a folder", kErrorPathNotFound},
      {"device only", "game:\\", "no file name", kErrorAccessDenied},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new collector for each row, made before the open, so a line logged for an earlier row
    // cannot satisfy this one.
    test_support::LogLines log("kernel");
    EXPECT_EQ(Open(c.path), kInvalidHandleValue);
    EXPECT_EQ(GetLastError(), c.status);
    // Both texts must be in the same line. The path is compared in its quoted form, as the log
    // writes it, because the raw path with its backslashes might not match.
    EXPECT_TRUE(log.Contains({zev::text::Quote(c.path), c.reason}))
        << "no log line naming " << c.path;
  }
}

TEST_F(GuestFiles, ReadsAdvanceToTheEndAndSizeIsTheFileSize) {
  const Handle file = Open("game:\\data\\x.bin");
  ASSERT_NE(file, kInvalidHandleValue);
  // Starts at a value the call would not give, so the zero checked below proves that the high half
  // was written.
  uint32_t high = 99;
  EXPECT_EQ(GetFileSize(file, &high), 10u);
  EXPECT_EQ(high, 0u);

  char buffer[8] = {};
  uint32_t read = 0;
  ASSERT_NE(ReadFile(file, buffer, 4, &read, nullptr), 0);
  EXPECT_EQ(std::string(buffer, read), "0123");
  // Asks for 8 bytes with 6 left after the first read: the call succeeds and read tells how many
  // arrived.
  ASSERT_NE(ReadFile(file, buffer, 8, &read, nullptr), 0);
  EXPECT_EQ(std::string(buffer, read), "456789");
  ASSERT_NE(ReadFile(file, buffer, 8, &read, nullptr), 0);
  EXPECT_EQ(read, 0u) << "a read at the end succeeds with nothing";

  ASSERT_NE(CloseHandle(file), 0);
  // Reset to a nonzero value to show that a failed read also sets the count to 0, which keeps a
  // caller that ignores the result from using stale bytes.
  read = 77;
  EXPECT_EQ(ReadFile(file, buffer, 4, &read, nullptr), 0) << "read through a closed handle";
  EXPECT_EQ(read, 0u);
  EXPECT_EQ(GetFileSize(file, nullptr), kInvalidFileSize);
  EXPECT_EQ(CloseHandle(file), 0) << "second close";
}

TEST_F(GuestFiles, AViewHoldsTheWholeFileAndOutlivesItsHandleAndName) {
  prismora::test::WriteFile(root_ / "data" / "empty.bin", "");
  FileView view;
  const Handle file = Open("game:\\data\\x.bin");
  ASSERT_NE(file, kInvalidHandleValue);
  char first[4] = {};
  // Moves the handle's position to 4 before the mapping. A view that began at the position would
  // hold 6 bytes, \"456789\", instead of all 10.
  ASSERT_NE(ReadFile(file, first, 4, nullptr, nullptr), 0);
  ASSERT_NE(MapFileView(file, &view), 0);
  ASSERT_NE(CloseHandle(file), 0);
  // Game data are replaced whole: the old bytes stay readable through a view made before.
  fs::remove(root_ / "data" / "x.bin");
  ASSERT_EQ(view.size, 10u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(view.data), view.size), "0123456789")
      << "from the file's start, whatever the handle's position";

  const Handle empty = Open("game:\\data\\empty.bin");
  ASSERT_NE(empty, kInvalidHandleValue);
  FileView none;
  // An empty file maps successfully but yields no memory, so callers have to go by the result and
  // the size, not by a null data pointer, to tell it from a failure.
  EXPECT_NE(MapFileView(empty, &none), 0);
  EXPECT_EQ(none.size, 0u);
  EXPECT_EQ(none.data, nullptr);
  CloseHandle(empty);
}

TEST_F(GuestFiles, AViewOfAFileCutShortOnDiskReadsZerosPastItsNewEndAndNamesIt) {
  // A copy over the data folder or a truncation by hand cuts a file short under a running game:
  // the pages past its new end leave the mapping, and reading them raised a bus error.
  struct Case {
    const char* what;
    size_t size;
    size_t cut_to;
  };
  const Case cases[] = {
      {"cut to nothing", 10, 0},
      {"cut inside its first pages", 3 * 4096 + 100, 4096 + 10},
      {"cut to half of megabytes", 3u << 20, 3u << 19},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string bytes(c.size, '\0');
    // The pattern runs from 1 to 251 and never holds a zero, so each zero read later stands for a
    // lost byte. As 251 does not divide 4096, neighbouring pages differ and a page in the wrong
    // place would show.
    for (size_t i = 0; i < c.size; ++i) bytes[i] = static_cast<char>(1 + i % 251);
    const fs::path host = root_ / "data" / "cut.bin";
    prismora::test::WriteFile(host, bytes);
    const Handle file = Open("game:\\data\\cut.bin");
    ASSERT_NE(file, kInvalidHandleValue);
    FileView view;
    ASSERT_NE(MapFileView(file, &view), 0);
    CloseHandle(file);

    // The cut comes after the mapping and after the handle is closed, so only the view still
    // refers to the file when its pages go away.
    fs::resize_file(host, c.cut_to);
    // Capturing starts before the first read of the shortened view, because the message is written
    // to standard error while the lost pages are being read.
    testing::internal::CaptureStderr();
    size_t zeros_from = c.size;
    // Walks back from the old end and stops at the first byte that is not zero, leaving zeros_from
    // at the start of the trailing zeros. Going backwards also makes the first read hit a page
    // beyond the new end.
    for (size_t i = c.size; i-- > 0;) {
      if (view.data[i] != 0) break;
      zeros_from = i;
    }
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_GE(zeros_from, c.cut_to) << "the bytes still in the file read as they were";
    // The page holding the new end may stay in the mapping, so the limit is rounded up to a
    // 4096-byte boundary. For a cut to 4106 bytes the zeros may start anywhere from 4106 to 8192;
    // for a cut to 0 they must start at 0.
    EXPECT_LE(zeros_from, (c.cut_to + 4095) / 4096 * 4096) << "what was lost reads as zeros";
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(view.data), c.cut_to),
              bytes.substr(0, c.cut_to));
    EXPECT_NE(said.find("game:\\data\\cut.bin' was cut short on disk"), std::string::npos)
        << said;
    test_support::LogLines log("kernel");
    // Assigning an empty view releases the old one here, while the collector is listening. Left to
    // the end of the scope, the release would come after the check.
    view = FileView{};
    EXPECT_TRUE(log.Contains({"cut.bin' was cut short on disk while in use"}))
        << "the view's release logs it too";
  }
}

TEST_F(GuestFiles, ResolveGivesTheHostPathOnDisk) {
  // The result carries the spelling found on disk, not the one asked for, and is empty when the
  // path is refused.
  auto host = ResolveGuestPath("game:\\DATA2\\MIXED.BIN");
  ASSERT_TRUE(host);
  EXPECT_EQ(*host, root_ / "Data2" / "Mixed.Bin");
  EXPECT_FALSE(ResolveGuestPath("game:\\..\\secret.txt"));
}

TEST_F(GuestFiles, FilesAreNotWaitable) {
  const Handle file = Open("game:\\data\\x.bin");
  ASSERT_NE(file, kInvalidHandleValue);
  // The timeout is 0, so the test would not hang even if the handle were taken for something to
  // wait on.
  EXPECT_EQ(WaitForSingleObject(file, 0), kWaitFailed);
  CloseHandle(file);
}

// Writes go under the user data root <tmp>/user (and the screenshot folder, while none is set
// <tmp>/user/screenshots):
//   user/Existing.txt ("old"), user/sub/, user/link.bin -> ../secret.txt,
//   user/outside -> <tmp> (a linked folder)
class GuestWrites : public GuestFiles {
 protected:
  // The base runs first because it makes secret.txt, the target of link.bin, and the game tree
  // that the refusal table tries to overwrite.
  void SetUp() override {
    GuestFiles::SetUp();
    user_ = tmp_ / "user";
    fs::create_directories(user_ / "sub");
    prismora::test::WriteFile(user_ / "Existing.txt", "old");
    fs::create_symlink("../secret.txt", user_ / "link.bin");
    fs::create_directory_symlink(tmp_.path(), user_ / "outside");
    SetUserDataRoot(user_);
  }
  // Clears the two roots this fixture or its tests may have set, then lets the base clear its own.
  // A test can therefore change the screenshot folder without restoring it.
  void TearDown() override {
    SetUserDataRoot({});
    SetScreenshotRoot({});
    GuestFiles::TearDown();
  }

  // The defaults are the ordinary way to write a file: replace or create, write access only. The
  // refusal table passes other dispositions and access to reach the unsupported combinations.
  static Handle Create(const std::string& path, uint32_t disposition = kCreateAlways,
                       uint32_t access = kGenericWrite) {
    return CreateFile(path.c_str(), access, 0, nullptr, disposition, 0, 0);
  }
  // Creates, writes and closes; true when every step succeeded.
  static bool WriteWhole(const std::string& path, const std::string& text,
                         uint32_t disposition = kCreateAlways) {
    const Handle file = Create(path, disposition);
    if (file == kInvalidHandleValue) return false;
    uint32_t written = 0;
    const bool wrote = WriteFile(file, text.data(), static_cast<uint32_t>(text.size()), &written,
                                 nullptr) != 0 &&
                       written == text.size();
    // CloseHandle stands on the left so that it runs even after a failed write; the other way
    // round, the short circuit would leak the handle. Its result counts too, since the close is
    // what publishes the file.
    return CloseHandle(file) != 0 && wrote;
  }
  // The temporary files of unfinished writes under the folder.
  static size_t TemporaryFiles(const fs::path& folder) {
    size_t count = 0;
    for (const fs::path& file : prismora::test::FilesUnder(folder)) {
      count += file.extension() == ".tmp" ? 1 : 0;
    }
    return count;
  }

  fs::path user_;
};

TEST_F(GuestWrites, WrittenFilesReadBackUnderTheirRoot) {
  struct Case {
    const char* what;
    const char* path;
    uint32_t disposition;
    fs::path host;  // relative to <tmp>
  } cases[] = {
      {"new file", "user:\\new.bin", kCreateAlways, "user/new.bin"},
      {"new file, only if new", "user:\\fresh.bin", kCreateNew, "user/fresh.bin"},
      {"existing folder in other case", "USER:/SUB/Deep.bin", kCreateAlways, "user/sub/Deep.bin"},
      {"existing file in other case", "user:\\existing.TXT", kCreateAlways, "user/Existing.txt"},
      {"screenshot folder, made on first write", "screenshots:\\shot.tga", kCreateAlways,
       "user/screenshots/shot.tga"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string text = std::string("contents of ") + c.what;
    ASSERT_TRUE(WriteWhole(c.path, text, c.disposition));
    // Read from the host path first, which shows where the bytes landed. Reading back only through
    // the guest path could not tell a wrong folder from the right one.
    EXPECT_EQ(prismora::test::ReadFile(tmp_ / c.host), text);
    const Handle file = Open(c.path);
    ASSERT_NE(file, kInvalidHandleValue);
    EXPECT_EQ(GetFileSize(file, nullptr), text.size());
    EXPECT_EQ(ReadAll(file), text);
    CloseHandle(file);
  }
  EXPECT_FALSE(fs::exists(user_ / "existing.TXT")) << "the file on disk was replaced, not doubled";
  EXPECT_EQ(TemporaryFiles(user_), 0u);
}

TEST_F(GuestWrites, RefusedWritesLeaveEverythingAsItWasAndLogThePath) {
  struct Case {
    const char* what;
    std::string path;
    uint32_t disposition;
    uint32_t access;
    const char* reason;
    uint32_t status;
  } cases[] = {
      {"over a game data file", "game:\\data\\x.bin", kCreateAlways, kGenericWrite, "read-only",
       kErrorAccessDenied},
      {"new file under game data", "game:\\data\\new.bin", kCreateNew, kGenericWrite,
       "read-only", kErrorAccessDenied},
      {"game data, older device name", "d:\\new.bin", kCreateAlways,
       kGenericRead | kGenericWrite, "read-only", kErrorAccessDenied},
      {"parent of the root", "user:\\..\\secret.txt", kCreateAlways, kGenericWrite, "'..'",
       kErrorAccessDenied},
      {"parent from below", "user:\\sub\\..\\..\\secret.txt", kCreateAlways, kGenericWrite,
       "'..'", kErrorAccessDenied},
      {"absolute host path", (tmp_ / "secret.txt").string(), kCreateAlways, kGenericWrite,
       "no device", kErrorAccessDenied},
      {"link to a file outside", "user:\\link.bin", kCreateAlways, kGenericWrite,
       "symbolic link", kErrorAccessDenied},
      {"through a linked folder", "user:\\outside\\secret.txt", kCreateAlways, kGenericWrite,
       "symbolic link", kErrorAccessDenied},
      {"missing folder", "user:\\nothing\\new.bin", kCreateAlways, kGenericWrite, "missing",
       kErrorPathNotFound},
      {"a folder", "user:\\sub", kCreateAlways, kGenericWrite, "not a regular file",
       kErrorAccessDenied},
      {"existing file, only if new", "user:\\Existing.txt", kCreateNew, kGenericWrite,
       "already exists", kErrorFileExists},
      {"write access on an existing file", "user:\\Existing.txt", kOpenExisting, kGenericWrite,
       "unsupported", kErrorInvalidParameter},
      {"create without write access", "user:\\new.bin", kCreateAlways, kGenericRead,
       "unsupported", kErrorInvalidParameter},
      {"another disposition", "user:\\Existing.txt", /*OPEN_ALWAYS*/ 4, kGenericWrite,
       "unsupported", kErrorInvalidParameter},
  };
  // Listed once before the loop and compared after it, so a file left by any refused row, a
  // temporary one included, shows up as a difference.
  const std::vector<fs::path> files_before = prismora::test::FilesUnder(tmp_.path());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test_support::LogLines log("kernel");
    EXPECT_EQ(Create(c.path, c.disposition, c.access), kInvalidHandleValue);
    EXPECT_EQ(GetLastError(), c.status);
    EXPECT_TRUE(log.Contains({zev::text::Quote(c.path), c.reason}))
        << "no log line naming " << c.path;
  }
  EXPECT_EQ(prismora::test::ReadFile(tmp_ / "secret.txt"), "secret");
  EXPECT_EQ(prismora::test::ReadFile(root_ / "data" / "x.bin"), "0123456789");
  EXPECT_EQ(prismora::test::ReadFile(user_ / "Existing.txt"), "old");
  // The three content checks above would miss an added file; this one catches it but not changed
  // bytes, so both kinds are needed.
  EXPECT_EQ(prismora::test::FilesUnder(tmp_.path()), files_before);
  EXPECT_FALSE(fs::exists(user_ / "nothing"));
}

// The target keeps its old contents until the close publishes the new ones whole; a handle whose
// write failed publishes nothing.
TEST_F(GuestWrites, OverwritesReplaceTheFileWholeAtClose) {
  const Handle file = Create("user:\\Existing.txt");
  ASSERT_NE(file, kInvalidHandleValue);
  const std::string text = "new contents";
  // Two writes, 4 and then 8 bytes, show that the position advances between them: together they
  // must give the 12 bytes of \"new contents\". Both also pass null for the count, which the call
  // has to accept.
  ASSERT_NE(WriteFile(file, text.data(), 4, nullptr, nullptr), 0);
  ASSERT_NE(WriteFile(file, text.data() + 4, static_cast<uint32_t>(text.size() - 4), nullptr,
                      nullptr),
            0);
  EXPECT_EQ(prismora::test::ReadFile(user_ / "Existing.txt"), "old") << "before the close";
  ASSERT_NE(CloseHandle(file), 0);
  EXPECT_EQ(prismora::test::ReadFile(user_ / "Existing.txt"), text);

  // A write cut short by the file size limit, as on a full disk.
  const Handle cut = Create("user:\\Existing.txt");
  ASSERT_NE(cut, kInvalidHandleValue);
  test_support::LogLines log("kernel");
  const std::string longer(64, 'x');
  // The starting values 99, 1 and kErrorSuccess all differ from the expected 8, 0 and
  // kErrorDiskFull, so none of the checks can pass on an untouched variable.
  uint32_t written = 99;
  int32_t wrote = 1;
  uint32_t status = kErrorSuccess;
  {
    // The limit covers only the write. The last error is copied inside the scope, before lifting
    // the limit or logging can disturb it, and the expectations run once files can grow again.
    prismora::test::ScopedFileSizeLimit limit(8);
    ASSERT_TRUE(limit.set());
    wrote = WriteFile(cut, longer.data(), 64, &written, nullptr);
    status = GetLastError();
  }
  EXPECT_EQ(wrote, 0);
  EXPECT_EQ(status, kErrorDiskFull);
  // The first 8 of the 64 bytes fit under the limit, so the count reports a partial transfer
  // although the call itself failed.
  EXPECT_EQ(written, 8u);
  EXPECT_TRUE(log.Contains({zev::text::Quote((user_ / "Existing.txt").string()), "discarded"}));
  // The failed write marks the whole handle: its close returns 0 with the same disk-full status,
  // and the contents published earlier stay, rather than 8 bytes of 'x'.
  EXPECT_EQ(CloseHandle(cut), 0) << "nothing published";
  EXPECT_EQ(GetLastError(), kErrorDiskFull);
  EXPECT_EQ(prismora::test::ReadFile(user_ / "Existing.txt"), text);
  EXPECT_EQ(TemporaryFiles(user_), 0u);
}

TEST_F(GuestWrites, AFolderThatCannotBeWrittenGivesItsStatusAndNamesIt) {
  // A regular file where a parent folder is expected makes it impossible to create the user root
  // below it, whoever runs the test.
  prismora::test::WriteFile(tmp_ / "blocker", "a file, not a folder");
  struct Case {
    const char* what;
    fs::path user_root;
    std::string logged;  // the host folder the log line names, or why there is none
    uint32_t status;
    bool needs_permissions;  // a privileged user writes anywhere
  } cases[] = {
      {"user data root under a file", tmp_ / "blocker" / "user",
       (tmp_ / "blocker" / "user").string(), kErrorPathNotFound, false},
      {"no user data root", fs::path(), "no folder is set", kErrorPathNotFound, false},
      {"read-only folder", user_, (user_ / "sub").string(), kErrorAccessDenied, true},
  };
  // Read and execute without write: the folder can still be entered and searched, so the failure
  // comes from creating the file, not from finding its folder.
  fs::permissions(user_ / "sub", fs::perms::owner_read | fs::perms::owner_exec);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Root is not held back by permission bits, so the create would succeed and the row prove
    // nothing.
    if (c.needs_permissions && ::geteuid() == 0) continue;
    SetUserDataRoot(c.user_root);
    test_support::LogLines log("kernel");
    EXPECT_EQ(Create("user:\\sub\\new.bin"), kInvalidHandleValue);
    EXPECT_EQ(GetLastError(), c.status);
    EXPECT_TRUE(log.Contains({zev::text::Quote("user:\\sub\\new.bin"), c.logged}));
  }
  // Gives the write permission back so the folder can be changed again. The loop uses only EXPECT,
  // because an ASSERT would return early and skip this line.
  fs::permissions(user_ / "sub", fs::perms::owner_all);
  EXPECT_FALSE(fs::exists(user_ / "sub" / "new.bin"));
}

TEST_F(GuestWrites, HandlesTransferOnlyTheWayTheyWereOpened) {
  char byte = 'x';
  uint32_t count = 0;
  const Handle reader = Open("game:\\data\\x.bin");
  ASSERT_NE(reader, kInvalidHandleValue);
  // The handle is valid but was opened for reading, hence access denied; after a close the same
  // kind of call gives invalid handle instead, as checked further down.
  EXPECT_EQ(WriteFile(reader, &byte, 1, &count, nullptr), 0);
  EXPECT_EQ(GetLastError(), kErrorAccessDenied);
  CloseHandle(reader);

  const Handle writer = Create("user:\\new.bin");
  ASSERT_NE(writer, kInvalidHandleValue);
  EXPECT_EQ(ReadFile(writer, &byte, 1, &count, nullptr), 0);
  EXPECT_EQ(GetLastError(), kErrorAccessDenied);
  FileView view;
  EXPECT_EQ(MapFileView(writer, &view), 0) << "a file being written has no view";
  EXPECT_EQ(GetLastError(), kErrorAccessDenied);
  ASSERT_NE(CloseHandle(writer), 0);

  EXPECT_EQ(WriteFile(writer, &byte, 1, &count, nullptr), 0) << "through a closed handle";
  EXPECT_EQ(GetLastError(), kErrorInvalidHandle);
  EXPECT_EQ(MapFileView(writer, &view), 0) << "a view through a closed handle";
  EXPECT_EQ(GetLastError(), kErrorInvalidHandle);
  EXPECT_EQ(view.data, nullptr);
  // No byte was ever written, yet closing the handle published an empty file. The refused read and
  // view did not count as failed writes.
  EXPECT_EQ(prismora::test::ReadFile(user_ / "new.bin"), "");
}

TEST_F(GuestWrites, TheScreenshotFolderIsTheNamedOneOrUnderTheUserDataRoot) {
  // No screenshot folder has been named yet, so the answer is derived from the user root.
  EXPECT_EQ(ScreenshotRoot(), user_ / "screenshots");
  SetScreenshotRoot(tmp_ / "shots");
  EXPECT_EQ(ScreenshotRoot(), tmp_ / "shots");
  ASSERT_TRUE(WriteWhole("screenshots:\\a.tga", "picture"));
  EXPECT_EQ(prismora::test::ReadFile(tmp_ / "shots" / "a.tga"), "picture");
  // An empty path removes the named folder and brings back the derived one. With the user root
  // cleared as well nothing is left to derive from, so the result is empty and not a bare relative
  // \"screenshots\".
  SetScreenshotRoot({});
  SetUserDataRoot({});
  EXPECT_EQ(ScreenshotRoot(), fs::path()) << "no folder at all while no root is set";
}

}  // namespace
}  // namespace zev::kernel

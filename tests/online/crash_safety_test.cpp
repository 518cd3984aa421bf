// A kill at any moment of a settings write leaves one whole record: a child writes two records
// in turn without pause while the parent kills it at random moments.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <random>
#include <thread>

#include "runtime/online/online_service.h"
#include "runtime/online/profile_settings.h"
#include "runtime/online/profile_store.h"
#include "tests/support/e2e.h"

namespace crash_safety_test {

namespace fs = std::filesystem;
namespace k = zev::kernel;
namespace online = zev::online;

constexpr uint32_t kRecordId = 0x63E83FFF;
constexpr uint64_t kXuid = 0xC0FFEE0000000001;
constexpr int kKills = 200;

// The child: signs the profile in and writes records of 0xAA and 0xBB bytes in turn, telling the
// parent through the pipe after each completed write. Never returns.
[[noreturn]] void WriteForever(const fs::path& root, int done_pipe) {
  online::OnlineServiceOptions options;
  options.user_data_root = root;
  options.delay_frames = 0;
  online::OnlineService service(options);
  const char ready = 'r';
  (void)!::write(done_pipe, &ready, 1);
  uint8_t bytes[48];
  for (uint8_t fill = 0xAA;; fill = fill == 0xAA ? 0xBB : 0xAA) {
    std::fill(std::begin(bytes), std::end(bytes), fill);
    k::XUSER_PROFILE_SETTING s{};
    s.source = k::kSettingSourceTitle;
    s.setting_id = kRecordId;
    s.data.type = k::kSettingTypeBinary;
    s.data.binary.cbData = sizeof bytes;
    s.data.binary.pbData = bytes;
    if (service.WriteProfileSettings(0, 1, &s, nullptr) == 0) {
      const char written = 'w';
      (void)!::write(done_pipe, &written, 1);
    }
  }
}

TEST(CrashSafety, KilledWritesLeaveOneWholeRecord) {
  prismora::test::TempDir root;
  online::ProfileStore store(root.path());
  ASSERT_TRUE(store.SaveProfile({"Crash", kXuid, true, 0, 0}));
  std::mt19937 rng(2024);
  bool ever_written = false;
  for (int kill = 0; kill < kKills; ++kill) {
    SCOPED_TRACE("kill " + std::to_string(kill));
    int fds[2];
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(fds[0]);
      WriteForever(root.path(), fds[1]);
    }
    ::close(fds[1]);
    // Kill at a random moment after the child is ready: on every other round only once a write
    // completed, so kills land both in the first write and amid a stream of them, however
    // loaded the machine is.
    char got = 0;
    ASSERT_EQ(::read(fds[0], &got, 1), 1);
    ASSERT_EQ(got, 'r');
    if (kill % 2 == 1) {
      ASSERT_EQ(::read(fds[0], &got, 1), 1);
      ever_written = true;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(rng() % 3000));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    char buffer[4096];
    ::fcntl(fds[0], F_SETFL, O_NONBLOCK);
    while (::read(fds[0], buffer, sizeof buffer) > 0) ever_written = true;
    ::close(fds[0]);

    const fs::path file = store.SettingPath(kXuid, kRecordId);
    if (ever_written) {
      ASSERT_TRUE(fs::exists(file)) << "a completed write is on disk";
    }
    if (!fs::exists(file)) continue;
    std::optional<online::SettingValue> value = store.ReadSetting(kXuid, kRecordId);
    ASSERT_TRUE(value.has_value()) << "the record is whole and its CRC holds";
    ASSERT_EQ(value->bytes.size(), 48u);
    const uint8_t first = value->bytes[0];
    EXPECT_TRUE(first == 0xAA || first == 0xBB);
    EXPECT_TRUE(std::all_of(value->bytes.begin(), value->bytes.end(),
                            [&](uint8_t b) { return b == first; }))
        << "never a mix of two records";
  }
  // The next start removes whatever temporary file a kill left.
  ASSERT_EQ(store.LoadProfiles().size(), 1u);
  for (const auto& entry : fs::recursive_directory_iterator(root.path())) {
    EXPECT_FALSE(online::IsStoreTemporaryName(entry.path().filename().string()))
        << entry.path();
  }
}

std::atomic<online::DurableWriteStep> g_kill_step{online::DurableWriteStep::kFlush};

// A first start killed at its first profile write's flush or rename: the next start keeps the
// one profile (its XUID the first start's), and no temporary file is left.
TEST(CrashSafety, AFirstStartKilledInItsFirstWriteKeepsOneProfile) {
  const std::pair<online::DurableWriteStep, const char*> cases[] = {
      {online::DurableWriteStep::kFlush, "at the flush"},
      {online::DurableWriteStep::kRename, "at the rename"},
  };
  for (const auto& [step, what] : cases) {
    SCOPED_TRACE(what);
    prismora::test::TempDir root;
    g_kill_step = step;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      online::SetDurableWriteHook([](online::DurableWriteStep at, const fs::path&) {
        if (at == g_kill_step.load()) ::raise(SIGKILL);
      });
      online::OnlineServiceOptions options;
      options.user_data_root = root.path();
      online::OnlineService service(options);
      ::_exit(0);  // the write was never reached
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    std::vector<fs::path> folders;
    for (const auto& entry : fs::directory_iterator(root.path() / "profiles")) {
      folders.push_back(entry.path());
    }
    ASSERT_EQ(folders.size(), 1u);
    ASSERT_FALSE(fs::exists(folders[0] / "profile.toml")) << "the kill came before the rename";

    {
      online::OnlineServiceOptions options;
      options.user_data_root = root.path();
      online::OnlineService service(options);
    }
    std::vector<fs::path> after;
    for (const auto& entry : fs::directory_iterator(root.path() / "profiles")) {
      after.push_back(entry.path());
    }
    EXPECT_EQ(after, folders) << "the first start's XUID is kept, and no second profile made";
    EXPECT_TRUE(fs::is_regular_file(folders[0] / "profile.toml"));
    for (const auto& entry : fs::recursive_directory_iterator(root.path())) {
      EXPECT_FALSE(online::IsStoreTemporaryName(entry.path().filename().string()))
          << entry.path();
    }
  }
}

}  // namespace crash_safety_test

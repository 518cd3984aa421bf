// The real program with its local profiles: the first start, the sign-ins a flag asks for, and
// the close that waits for a queued settings write.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <regex>
#include <sstream>

#include "tests/support/e2e.h"

namespace profiles_e2e_test {

namespace fs = std::filesystem;
using prismora::test::RunOptions;
using prismora::test::RunProgram;
using prismora::test::RunResult;
using prismora::test::TempDir;

// Starts the real program on a profile folder of the test's own, then judges the run by its exit
// status, its log and the files it left behind. RunWithRoot adds the flags common to all runs, and
// the tests add the frame count, commands and injected faults they need. Passing the same root
// twice makes the second run see the first one's profiles, which is how reuse is checked. Each
// check prints the run's description on failure, since the program's own output is the only
// evidence.
RunResult RunWithRoot(const fs::path& root, std::vector<std::string> args) {
  RunOptions options;
  // Profiles do not need the pictures: the null device, unless a test asks for a graphics system.
  const bool plugin_chosen = std::any_of(args.begin(), args.end(), [](const std::string& a) {
    // Finding the text at position 0 makes this a test for a prefix, so any value given to the
    // flag counts as a choice.
    return a.rfind("--gpu_plugin=", 0) == 0;
  });
  if (!plugin_chosen) args.push_back("--gpu_plugin=");
  args.push_back("--frame_pacing=false");
  args.push_back("--virtual_clock=true");
  args.push_back("--user_data_root=" + root.string());
  options.args = std::move(args);
  return RunProgram(options);
}

std::vector<fs::path> ProfileFolders(const fs::path& root) {
  std::vector<fs::path> out;
  std::error_code ec;
  // With the error code a missing profiles folder gives an empty list instead of an exception, so
  // the caller's size check reports it along with the run.
  for (const auto& e : fs::directory_iterator(root / "profiles", ec)) out.push_back(e.path());
  return out;
}

TEST(Profiles, FirstStartMakesOneProfileOnPadZeroAndTheNextRunReusesIt) {
  TempDir root;
  const RunResult first = RunWithRoot(root.path(), {"--exit_after_frames=3"});
  ASSERT_EQ(first.exit_status, 0) << first.Describe();
  const auto folders = ProfileFolders(root.path());
  ASSERT_EQ(folders.size(), 1u) << first.Describe();
  EXPECT_NE(folders[0].filename().string(), "0000000000000000");
  EXPECT_TRUE(first.LogHas("First start: made profile")) << first.Describe();
  EXPECT_TRUE(first.LogHas("signed in on pad 0 (online)")) << first.Describe();
  EXPECT_TRUE(first.LogHas("User 0 is now")) << first.Describe();

  const RunResult second = RunWithRoot(root.path(), {"--exit_after_frames=3"});
  ASSERT_EQ(second.exit_status, 0) << second.Describe();
  // The same path as before shows both that the profile was reused and that no second one was
  // made.
  EXPECT_EQ(ProfileFolders(root.path()), folders);
  EXPECT_FALSE(second.LogHas("First start")) << second.Describe();
  EXPECT_TRUE(second.LogHas("signed in on pad 0 (online)")) << second.Describe();

  // An empty sign-in list signs in nobody, even though the folder already holds a profile.
  const RunResult nobody = RunWithRoot(root.path(), {"--exit_after_frames=3", "--profile_signin="});
  ASSERT_EQ(nobody.exit_status, 0) << nobody.Describe();
  EXPECT_FALSE(nobody.LogHas("signed in on pad")) << nobody.Describe();
  EXPECT_FALSE(nobody.LogHas("User 0 is now")) << nobody.Describe();
}

// Milliseconds between the first log lines holding each text.
long long MillisBetween(const std::string& log, const std::string& from, const std::string& to) {
  // Groups 1 to 3 are the date; 4 to 7 are the hour, minute, second and milliseconds used below.
  const std::regex stamp(R"(^\[(\d+)-(\d+)-(\d+) (\d+):(\d+):(\d+)\.(\d+)\])");
  auto time_of = [&](const std::string& text) -> long long {
    std::istringstream in(log);
    std::string line;
    while (std::getline(in, line)) {
      std::smatch m;
      if (line.find(text) != std::string::npos && std::regex_search(line, m, stamp)) {
        // For example, 01:02:03.045 gives ((1 * 60 + 2) * 60 + 3) * 1000 + 45 = 3723045.
        return ((std::stoll(m[4]) * 60 + std::stoll(m[5])) * 60 + std::stoll(m[6])) * 1000 +
               std::stoll(m[7]);
      }
    }
    // If only the end text is missing, the difference turns negative, and the caller's lower bound
    // fails instead of passing a false short time.
    return -1;
  };
  return time_of(to) - time_of(from);
}

TEST(Profiles, CloseWaitsForAQueuedWrite) {
  TempDir root;
  // The write stays pending until the window closes: its completion is far off in presents.
  const RunResult run = RunWithRoot(
      root.path(), {"--exit_after_frames=5", "--run_command=settings_cmd_save",
                    "--online_delay_frames=100000"});
  ASSERT_EQ(run.exit_status, 0) << run.Describe();
  const auto folders = ProfileFolders(root.path());
  ASSERT_EQ(folders.size(), 1u);
  // The program runs 5 frames while completion is set 100000 presents away, so the file can exist
  // only if the close itself finished the write.
  EXPECT_TRUE(fs::exists(folders[0] / "settings" / "63E83FFF.bin")) << run.Describe();
  EXPECT_FALSE(run.LogHas("it is lost")) << run.Describe();
}

TEST(Profiles, HungWriteDoesNotHoldTheCloseAndIsReported) {
  TempDir root;
  // The injected status 997 is Win32's ERROR_IO_PENDING, so the write never looks finished and the
  // close has to give up on it.
  const RunResult run = RunWithRoot(
      root.path(), {"--exit_after_frames=5", "--run_command=settings_cmd_save",
                    "--online_fail=XUserWriteProfileSettings=997"});
  ASSERT_EQ(run.exit_status, 0) << run.Describe();
  EXPECT_TRUE(run.LogHas("it is lost")) << run.Describe();
  // The close gives the write 2 s; the run still ends within 2.5 s of it.
  const long long close_ms =
      MillisBetween(run.log, "Window closing", "Title terminated; hard-exiting process.");
  // Checked before the upper limit, because a negative time from a missing log line would
  // otherwise pass it.
  EXPECT_GE(close_ms, 0) << run.Describe();
  EXPECT_LE(close_ms, 2500) << run.Describe();
}

}  // namespace profiles_e2e_test

namespace profiles_e2e_test {

TEST(Profiles, SigninScreenOpensOverTheTitleAndIsCaptured) {
  TempDir root;
  // Ready-made profiles are copied in before the start, so the program does not have to make a
  // first one.
  fs::copy(fs::path(PRISMORA_TEST_DATA_DIR) / "online" / "fixtures" / "three_profiles",
           root.path(), fs::copy_options::recursive);
  TempDir shots;
  // A capture needs a real graphics system, and naming one here keeps RunWithRoot from adding the
  // null device. The run lasts 12 frames so that frame 10 is reached and can be written out.
  const RunResult run = RunWithRoot(
      root.path(), {"--exit_after_frames=12", "--run_command=signin_cmd_show",
                    "--screenshot_frames=10", "--screenshot_dir=" + shots.path().string(),
                    "--gpu_plugin=gl", "--log_level=debug"});
  ASSERT_EQ(run.exit_status, 0) << run.Describe();
  EXPECT_TRUE(run.LogHas("System screen shown")) << run.Describe();
  EXPECT_TRUE(fs::exists(shots.path() / "frame-000010.png")) << run.Describe();
  // For a look by eye: PRISMORA_KEEP_SHOT=<path> keeps a copy of the capture.
  if (const char* keep = std::getenv("PRISMORA_KEEP_SHOT")) {
    fs::copy_file(shots.path() / "frame-000010.png", keep, fs::copy_options::overwrite_existing);
  }
}

}  // namespace profiles_e2e_test

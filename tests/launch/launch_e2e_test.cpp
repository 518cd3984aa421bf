// The real program's start-up failures and its launch of the title image, run headless: each bad
// game data folder or damaged image gives its message, logged and shown, and exit status 1.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "generated/ppc_image.h"
#include "runtime/core/xex_image.h"
#include "tests/support/e2e.h"

namespace {

using prismora::test::RunOptions;
using prismora::test::RunProgram;
using prismora::test::RunResult;
using prismora::test::TempDir;
using prismora::test::WriteFile;

std::string Image(uint32_t entry = kPPCEntryPoint, uint32_t image_base = kPPCImageBase) {
  zev::xex::XexHeader h;
  h.image_base = image_base;
  h.image_size = kPPCImageSize;
  h.entry_point = entry;
  h.title_id = kPPCTitleId;
  const auto bytes = zev::xex::SerializeXex(h, {});
  return std::string(bytes.begin(), bytes.end());
}

class Launch : public ::testing::Test {
 protected:
  RunResult Run(std::vector<std::string> args) {
    RunOptions options;
    args.push_back("--frame_pacing=false");
    // The launch is the point, not the picture: the null device spares the software rendering.
    args.push_back("--gpu_plugin=");
    options.args = std::move(args);
    options.timeout = std::chrono::seconds(60);
    return RunProgram(options);
  }
  // The line the shell logs and the message box it shows (headless: the box is only logged).
  static void ExpectReported(const RunResult& run, const std::string& text) {
    EXPECT_TRUE(run.LogHas("[core] [error] " + text)) << run.Describe();
    EXPECT_TRUE(run.LogHas("Message box: " + text)) << run.Describe();
  }
  std::string Root() const { return (dir_ / "game").string(); }
  TempDir dir_;
};

TEST_F(Launch, BuiltGameDataStartsWithNoFlagsAndEndsAfterTheFrames) {
  const RunResult run = Run({"--exit_after_frames=30"});
  EXPECT_EQ(run.exit_status, 0) << run.Describe();
  EXPECT_TRUE(run.LogHas("Window closing, shutting down...")) << run.Describe();
  EXPECT_TRUE(run.LogHas("Title terminated; hard-exiting process.")) << run.Describe();
}

TEST_F(Launch, NoGameDataRoot) {
  const RunResult run = Run({"--game_data_root="});
  EXPECT_EQ(run.exit_status, 1) << run.Describe();
  ExpectReported(run, "--game_data_root was not provided.");
}

TEST_F(Launch, GameDataRootThatIsAFile) {
  WriteFile(dir_ / "game", "not a folder");
  const RunResult run = Run({"--game_data_root=" + Root()});
  EXPECT_EQ(run.exit_status, 1) << run.Describe();
  ExpectReported(run, "--game_data_root is not a folder: " + Root());
}

TEST_F(Launch, GameDataRootThatDoesNotExist) {
  const RunResult run = Run({"--game_data_root=" + Root()});
  EXPECT_EQ(run.exit_status, 1) << run.Describe();
  ExpectReported(run, "--game_data_root does not exist: " + Root());
}

TEST_F(Launch, GameDataRootWithoutTheImage) {
  WriteFile(dir_ / "game" / "other.bin", "x");
  const RunResult run = Run({"--game_data_root=" + Root()});
  EXPECT_EQ(run.exit_status, 1) << run.Describe();
  ExpectReported(run, "Entrypoint XEX not found: " + Root() + "/default.xex");
}

TEST_F(Launch, ImageNamedInCapitalsIsFoundAndLoadedUnderTheGuestPath) {
  // The title needs the rest of the game data to run its frames.
  std::filesystem::copy(prismora::test::BinFolder() / "game", dir_ / "game",
                        std::filesystem::copy_options::recursive);
  std::filesystem::remove(dir_ / "game" / "default.xex");
  WriteFile(dir_ / "game" / "DEFAULT.XEX", Image());
  const RunResult run = Run({"--game_data_root=" + Root(), "--log_level=debug", "--exit_after_frames=5"});
  EXPECT_EQ(run.exit_status, 0) << run.Describe();
  EXPECT_FALSE(run.LogHas("Entrypoint XEX not found")) << run.Describe();
  EXPECT_TRUE(run.LogHas("Loaded game:\\default.xex (title 50524D41, entry 82030000)")) << run.Describe();
}

TEST_F(Launch, DamagedImageFailsToLoadWithItsStatus) {
  const std::string good = Image();
  struct Case {
    const char* what;
    std::string file;
    const char* status;
    const char* fault;
  } cases[] = {
      {"wrong magic", "MZ" + good.substr(2), "C000007B", "bad magic 4D 5A"},
      {"truncated header", good.substr(0, 20), "C0000102", "shorter than the 36-byte header"},
      {"empty file", "", "C0000102", "shorter than the 36-byte header"},
      {"image bytes outside the file", good.substr(0, 32) + std::string("\x00\x00\x10\x00", 4),
       "C0000102", "lie outside the file"},
      {"entry outside the code", Image(0x82180000u), "C0000139", "entry 82180000 lies outside the code"},
      {"image for another base", Image(kPPCEntryPoint, 0x83000000u), "C0000018",
       "not the image the program was built for"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile(dir_ / "game" / "default.xex", c.file);
    const RunResult run = Run({"--game_data_root=" + Root()});
    EXPECT_EQ(run.exit_status, 1) << run.Describe();
    ExpectReported(run, std::string("Failed to load XEX (game:\\default.xex): ") + c.status);
    // The runtime names the file and the fault.
    EXPECT_TRUE(run.LogHas("[kernel] [error] " + Root() + "/default.xex: ")) << run.Describe();
    EXPECT_TRUE(run.LogHas(c.fault)) << run.Describe();
  }
}

}  // namespace

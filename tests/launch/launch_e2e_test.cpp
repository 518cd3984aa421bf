// The real program's start-up failures and its launch of the title image, run headless: each bad
// game data folder or damaged image gives its message, logged and shown, and exit status 1.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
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
  zev::core::XexHeader h;
  h.image_base = image_base;
  h.image_size = kPPCImageSize;
  h.entry_point = entry;
  h.title_id = kPPCTitleId;
  const auto bytes = zev::core::SerializeXex(h, {});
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
  // The one line the shell logs, the same on standard error, saying what to run to mend it (a
  // headless run shows no box, and the box's words are not logged a second time).
  static void ExpectReported(const RunResult& run, const std::string& text) {
    EXPECT_TRUE(run.LogHas("[core] [error] " + text)) << run.Describe();
    EXPECT_TRUE(run.ErrHas("[core] [error] " + text)) << run.Describe();
    EXPECT_TRUE(run.ErrHas("scripts/run.sh builds the game and its data")) << run.Describe();
    EXPECT_FALSE(run.LogHas("Message box:")) << run.Describe();
    size_t times = 0;
    for (size_t at = run.err.find(text); at != std::string::npos; at = run.err.find(text, at + 1)) {
      ++times;
    }
    EXPECT_EQ(times, 1u) << run.err;
    // Nothing on standard error warns about what the missing data would have held.
    EXPECT_FALSE(run.ErrHas("[warning]")) << run.err;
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
  ExpectReported(run, "The game's data folder is not set: neither '");
  EXPECT_TRUE(run.ErrHas("prismora.toml' nor --game_data_root=FOLDER names it.")) << run.err;
}

TEST_F(Launch, GameDataRootThatIsAFile) {
  WriteFile(dir_ / "game", "not a folder");
  const RunResult run = Run({"--game_data_root=" + Root()});
  EXPECT_EQ(run.exit_status, 1) << run.Describe();
  ExpectReported(run, "The game's data folder '" + Root() + "' is a file, not a folder.");
}

TEST_F(Launch, GameDataRootThatDoesNotExist) {
  const RunResult run = Run({"--game_data_root=" + Root()});
  EXPECT_EQ(run.exit_status, 1) << run.Describe();
  ExpectReported(run, "The game's data folder '" + Root() + "' does not exist.");
}

TEST_F(Launch, GameDataRootWithoutTheImage) {
  WriteFile(dir_ / "game" / "other.bin", "x");
  const RunResult run = Run({"--game_data_root=" + Root()});
  EXPECT_EQ(run.exit_status, 1) << run.Describe();
  ExpectReported(run, "The game's data folder '" + Root() + "' has no game program: '" + Root() +
                          "/default.xex' is missing");
}

// A run whose sound device cannot be had plays silent: one log line says so, and neither the
// sound libraries nor the display's client library write to the terminal, however often the
// device is tried again.
TEST_F(Launch, WithoutSoundOneLineSaysSoAndNoLibraryWritesToTheTerminal) {
  struct Case {
    const char* what;
    std::map<std::string, std::string> env;
  } cases[] = {
      {"ALSA with a device that does not exist",
       {{"SDL_AUDIODRIVER", "alsa"}, {"AUDIODEV", "no_such_sound_device"}}},
      {"a sound driver that cannot start", {{"SDL_AUDIODRIVER", "no_such_driver"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RunOptions options;
    options.args = {"--frame_pacing=false", "--gpu_plugin=", "--exit_after_frames=120",
                    "--audio_device_retry_ms=1"};
    options.env = c.env;
    options.unset_env = {"XDG_RUNTIME_DIR"};
    options.timeout = std::chrono::seconds(60);
    const RunResult run = RunProgram(options);
    EXPECT_EQ(run.exit_status, 0) << run.Describe();
    size_t sound_lines = 0;
    for (size_t at = run.log.find("No sound"); at != std::string::npos;
         at = run.log.find("No sound", at + 1)) {
      ++sound_lines;
    }
    EXPECT_EQ(sound_lines, 1u) << run.log;
    EXPECT_TRUE(run.LogHas("[audio] [warning] No sound: the audio device cannot be opened"))
        << run.log;
    // Standard error holds log lines only, and of sound only that one.
    size_t start = 0;
    while (start < run.err.size()) {
      const size_t end = std::min(run.err.find('\n', start), run.err.size());
      const std::string line = run.err.substr(start, end - start);
      EXPECT_EQ(line.rfind("[", 0), 0u) << "not a log line: " << line;
      EXPECT_TRUE(line.find("[audio]") == std::string::npos || line.find("No sound") != std::string::npos)
          << line;
      start = end + 1;
    }
    EXPECT_FALSE(run.ErrHas("ALSA lib")) << run.err;
    EXPECT_FALSE(run.ErrHas("XDG_RUNTIME_DIR")) << run.err;
  }
}

TEST_F(Launch, ImageNamedInCapitalsIsFoundAndLoadedUnderTheGuestPath) {
  // The title needs the rest of the game data to run its frames.
  std::filesystem::copy(prismora::test::BinFolder() / "game", dir_ / "game",
                        std::filesystem::copy_options::recursive);
  std::filesystem::remove(dir_ / "game" / "default.xex");
  WriteFile(dir_ / "game" / "DEFAULT.XEX", Image());
  const RunResult run = Run({"--game_data_root=" + Root(), "--log_level=debug", "--exit_after_frames=5"});
  EXPECT_EQ(run.exit_status, 0) << run.Describe();
  EXPECT_FALSE(run.LogHas("has no game program")) << run.Describe();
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
    ExpectReported(run, "The game program '" + Root() + "/default.xex' in the game's data folder "
                            "cannot be loaded (status " + c.status + ")");
    // The runtime names the file and the fault.
    EXPECT_TRUE(run.LogHas("[kernel] [error] " + Root() + "/default.xex: ")) << run.Describe();
    EXPECT_TRUE(run.LogHas(c.fault)) << run.Describe();
  }
}

}  // namespace

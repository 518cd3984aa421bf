// A machine without a working sound device: the stack says so once, plays on its null clock,
// tries the device again after pauses that double, and ALSA's own complaints stay off the
// terminal. ALSA is made to fail on any machine by naming a device that does not exist.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "runtime/audio/voice_stack.h"
#include "runtime/cvar/cvar.h"
#include "runtime/logging/logging.h"
#include "tests/support/e2e.h"
#include "tests/support/log_capture.h"

ZEV_DECLARE_uint32(audio_device_retry_ms)

namespace zev::audio {
namespace {

// Standard error of the process goes to a file while it lives (the libraries write to it
// directly, past the logging).
class StderrToFile {
 public:
  explicit StderrToFile(const std::filesystem::path& file) {
    std::fflush(stderr);
    saved_ = dup(2);
    const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(fd, 2);
    close(fd);
  }
  ~StderrToFile() {
    std::fflush(stderr);
    dup2(saved_, 2);
    close(saved_);
  }

 private:
  int saved_ = -1;
};

TEST(DeviceRetry, NoDeviceIsSaidOnceAndTriedAgainAfterDoublingPausesWithoutLibraryNoise) {
  setenv("SDL_AUDIODRIVER", "alsa", 1);
  setenv("AUDIODEV", "no_such_sound_device", 1);
  cvars::audio_device_retry_ms = 1;
  SetDefaultLogLevel(Severity::kDebug);
  prismora::test::TempDir dir;
  const auto err_file = dir / "stderr.txt";
  prismora::test::ScopedLogCapture log;
  {
    StderrToFile quiet(err_file);
    ASSERT_EQ(xaudio_initialize(2), kVoiceOk);
    // Waits for the tries themselves (the pauses before the fifth add up to 31 ms); the bound
    // only ends a run whose retries never come.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (xaudio_statistics().failed_tries < 5 && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const StackStatistics stats = xaudio_statistics();
    EXPECT_GE(stats.failed_tries, 5u);
    EXPECT_TRUE(stats.on_null_clock);
    EXPECT_GT(stats.passes, 0u) << "the null clock keeps the engine going";
    xaudio_shutdown();
  }
  SetDefaultLogLevel(Severity::kInfo);
  unsetenv("AUDIODEV");
  cvars::audio_device_retry_ms = 2000;

  EXPECT_EQ(log.Matching({"[audio] [warning] No sound: the audio device cannot be opened"}).size(),
            1u)
      << log.All();
  for (const char* level : {"[warning]", "[error]"}) {
    EXPECT_EQ(log.Matching({"[audio] " + std::string(level)}).size(),
              std::string(level) == "[warning]" ? 1u : 0u)
        << log.All();
  }
  // Each failed try says when the next comes: twice as late as the one before.
  for (const char* next : {"next try in 2 ms", "next try in 4 ms", "next try in 8 ms",
                           "next try in 16 ms", "next try in 32 ms"}) {
    EXPECT_EQ(log.Matching({"[audio] [debug] audio device still unavailable", next}).size(), 1u)
        << next << "\n" << log.All();
  }
  const std::string err = prismora::test::ReadFile(err_file);
  EXPECT_EQ(err.find("ALSA lib"), std::string::npos) << err;
}

}  // namespace
}  // namespace zev::audio

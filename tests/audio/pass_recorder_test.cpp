#include "runtime/audio/pass_recorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/e2e.h"
#include "tests/support/log_capture.h"

namespace zev::audio {
namespace {

constexpr uint32_t kFrames = 256;
constexpr uint32_t kChannels = 2;

// Holds the capture's writer at its first write until released: a writer kept off its core.
struct HeldWriter {
  static inline std::atomic<bool> entered{false};
  static inline std::atomic<bool> released{false};
  static void Hold() {
    entered = true;
    entered.notify_all();
    released.wait(false);
  }
  HeldWriter() {
    entered = false;
    released = false;
    PassRecorder::write_hook = &Hold;
  }
  ~HeldWriter() {
    Release();
    PassRecorder::write_hook = nullptr;
  }
  void Release() {
    released = true;
    released.notify_all();
  }
};

// Pass p holds the value p / 2048 in every sample, so the file shows which passes it kept.
float PassValue(uint32_t pass) { return static_cast<float>(pass % 2048) / 2048.0f; }

std::vector<int16_t> ReadSamples(const std::string& path) {
  std::vector<int16_t> samples;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return samples;
  std::fseek(file, 44, SEEK_SET);
  int16_t sample = 0;
  while (std::fread(&sample, sizeof sample, 1, file) == 1) samples.push_back(sample);
  std::fclose(file);
  return samples;
}

// A real-time capture whose writer is held back while the device keeps playing: every pass the
// ring can hold reaches the file, in order, once the writer runs again (0.45 s held lost 85
// passes with a ring of 341 ms); past the ring the newest passes are dropped, counted and logged,
// never a pass half-written.
TEST(PassRecorder, ARealTimeCaptureKeepsWhatItsRingHoldsWhileTheWriterIsHeld) {
  struct Case {
    const char* what;
    uint32_t played;  // passes played while the writer was held on the first
    uint32_t dropped;
  };
  const Case cases[] = {
      {"half a second", 94, 0},
      {"three seconds", 563, 0},
      {"ten passes past the ring", PassRecorder::kRingPasses - 1 + 10, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    prismora::test::TempDir dir;
    const std::string path = (dir.path() / "capture.wav").string();
    prismora::test::ScopedLogCapture log;
    HeldWriter held;
    PassRecorder recorder;
    std::string why;
    ASSERT_TRUE(recorder.Open(path, kChannels, 48000, kFrames, true, &why)) << why;
    std::vector<float> pass(kFrames * kChannels);
    for (uint32_t p = 0; p <= c.played; ++p) {
      std::fill(pass.begin(), pass.end(), PassValue(p));
      recorder.Record(pass.data());
      // The writer takes the first pass and is held there; the rest pile up in the ring.
      if (p == 0) HeldWriter::entered.wait(false);
    }
    held.Release();
    recorder.Close();
    EXPECT_EQ(recorder.dropped(), c.dropped);
    const uint32_t kept = c.played + 1 - c.dropped;
    const std::vector<int16_t> samples = ReadSamples(path);
    ASSERT_EQ(samples.size(), size_t{kept} * kFrames * kChannels);
    for (uint32_t p = 0; p < kept; ++p) {
      const int16_t expected = static_cast<int16_t>(std::lrint(PassValue(p) * 32767.0f));
      ASSERT_EQ(samples[size_t{p} * kFrames * kChannels], expected) << "pass " << p;
      ASSERT_EQ(samples[(size_t{p} + 1) * kFrames * kChannels - 1], expected) << "pass " << p;
    }
    const auto lines = log.Matching({"audio capture", std::to_string(c.dropped) + " passes"});
    EXPECT_EQ(lines.size(), c.dropped ? 1u : 0u) << log.All();
  }
}

}  // namespace
}  // namespace zev::audio

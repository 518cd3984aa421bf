#include "audio/engine/audio_output.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace title {
namespace {

using Clock = std::chrono::steady_clock;

// Renders frame number f as the value f + 1 in every sample of the mono set.
struct Producer {
  AudioOutput* output = nullptr;
  uint32_t frames = 0;
  static void Render(void* self) {
    auto* p = static_cast<Producer*>(self);
    float* set = p->output->main_port(kMonoSet)->buffer.load();
    for (uint32_t i = 0; i < kAudioFrameSamples; ++i) set[i] = static_cast<float>(p->frames + 1);
    p->frames++;
  }
};

class Output : public ::testing::Test {
 protected:
  void SetUp() override {
    producer_.output = &output_;
    ASSERT_TRUE(output_.audio_output_start(&Producer::Render, nullptr, &producer_, 1));
  }
  void TearDown() override { g_output_pacing_switch = false; }
  // Waits until the loop has published `frames` or five seconds have passed (a loaded machine).
  void AwaitFrames(uint32_t frames) {
    const auto until = Clock::now() + std::chrono::seconds(5);
    while (output_.write_counter() < frames && Clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  AudioOutput output_;
  Producer producer_;
};

TEST_F(Output, TakeBeforeAFrameIsSilenceThenTheFirstFrameComesAsSetOne) {
  TakenFrame first = output_.audio_output_take_buffers();
  EXPECT_EQ(first.sets[kMonoSet], nullptr);
  EXPECT_EQ(output_.underrun_count(), 1u);

  ASSERT_TRUE(output_.audio_output_step());
  TakenFrame second = output_.audio_output_take_buffers();
  EXPECT_EQ(second.sets[kMonoSet], output_.main_set(kMonoSet, 1));
  EXPECT_EQ(second.sets[kSixSet], output_.main_set(kSixSet, 1));
  EXPECT_EQ(second.sets[kMonoSet][0], 1.0f);
  EXPECT_EQ(output_.underrun_count(), 1u);

  TakenFrame third = output_.audio_output_take_buffers();
  EXPECT_EQ(third.sets[kMonoSet], nullptr) << "no repeat of the newest frame";
  EXPECT_EQ(output_.underrun_count(), 2u);
  EXPECT_EQ(output_.audio_output_take_indexed_buffer(0), output_.indexed_set(0, 1));
  EXPECT_EQ(output_.audio_output_take_indexed_buffer(1), nullptr) << "only one extra set built";
}

TEST_F(Output, LoopFillsTheRotationAgainstAPlatformThatTakesNothing) {
  for (bool pacing_switch : {false, true}) {
    SCOPED_TRACE(pacing_switch ? "switch set" : "switch clear");
    AudioOutput output;
    Producer producer{&output};
    ASSERT_TRUE(output.audio_output_start(&Producer::Render, nullptr, &producer, 1));
    g_output_pacing_switch = pacing_switch;
    ASSERT_TRUE(output.audio_output_run_thread());
    output.set_started(true);
    const uint32_t expected = pacing_switch ? 14u : 15u;
    const auto until = Clock::now() + std::chrono::seconds(5);
    while (output.write_counter() < expected && Clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(output.write_counter(), expected) << "never overruns the reader's set";
    // A loop that missed the stop request would hold the join until the time-out and fail it.
    ASSERT_TRUE(output.audio_output_stop(5000));
    // Sets 1..expected hold frames 1..expected in order.
    for (uint32_t s = 1; s <= expected; ++s) EXPECT_EQ(output.main_set(kMonoSet, s)[0], float(s));
  }
}

TEST_F(Output, StopEndsTheLoopQuicklyAlsoBeforeStart) {
  ASSERT_TRUE(output_.audio_output_run_thread());
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_TRUE(output_.audio_output_stop(5000));
  EXPECT_EQ(output_.write_counter(), 0u) << "nothing rendered while not started";
}

TEST_F(Output, AReaderKeepsTheLoopGoingAndEveryFrameArrivesOnceInOrder) {
  ASSERT_TRUE(output_.audio_output_run_thread());
  output_.set_started(true);
  float expected = 1.0f;
  const auto until = Clock::now() + std::chrono::seconds(10);
  while (expected <= 100.0f && Clock::now() < until) {
    TakenFrame frame = output_.audio_output_take_buffers();
    output_.audio_output_take_indexed_buffer(0);
    if (frame.sets[kMonoSet]) {
      EXPECT_EQ(frame.sets[kMonoSet][kAudioFrameSamples - 1], expected);
      expected += 1.0f;
    } else {
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  }
  ASSERT_TRUE(output_.audio_output_stop(1000));
  EXPECT_GT(expected, 100.0f);
}

bool AwaitCount(const std::atomic<uint32_t>& count, uint32_t at_least) {
  const auto until = Clock::now() + std::chrono::seconds(10);
  while (count.load() < at_least && Clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return count.load() >= at_least;
}

std::atomic<uint32_t> g_captured{0};
std::atomic<float> g_last_first_sample{0.0f};
void CountCapture(const float* set, uint32_t channels, uint32_t frames) {
  EXPECT_EQ(channels, 6u);
  EXPECT_EQ(frames, kAudioFrameSamples);
  g_last_first_sample = set[0];
  g_captured.fetch_add(1);
}

// The frame request path: each request adds time; the loop hands one frame per frame of time to
// the hook as fast as it renders, then waits for more, and returns to its pacing when the
// request ends.
TEST(OutputCapture, EachRequestGetsItsFramesAndThenTheLoopWaits) {
  AudioOutput output;
  Producer producer{&output};
  ASSERT_TRUE(output.audio_output_start(&Producer::Render, nullptr, &producer, 0));
  ASSERT_TRUE(output.audio_output_run_thread());
  output.set_started(true);
  g_captured = 0;
  // Half a frame short of 40 frames of time: exactly 40 frames, whatever the rounding.
  audio_capture_begin(&CountCapture, 39.5f * kCaptureFrameSeconds);
  ASSERT_TRUE(AwaitCount(g_captured, 40));
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(g_captured.load(), 40u) << "no frame beyond the time requested";
  EXPECT_GT(output.write_counter(), 15u) << "a capture is not held back by the platform's rotation";
  audio_capture_begin(&CountCapture, 10.0f * kCaptureFrameSeconds);
  ASSERT_TRUE(AwaitCount(g_captured, 50));
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(g_captured.load(), 50u);
  audio_capture_end();
  ASSERT_TRUE(output.audio_output_stop(5000));
}

// A loop with no platform voice to read it (the main voice refused, or no stack) keeps rendering
// at the clock's pace instead of filling its rotation once and stopping.
TEST(OutputWithoutReader, RendersToTheNullSinkAtTheClocksPace) {
  AudioOutput output;
  Producer producer{&output};
  ASSERT_TRUE(output.audio_output_start(&Producer::Render, nullptr, &producer, 1));
  output.audio_output_detach_readers();
  EXPECT_FALSE(output.has_reader());
  ASSERT_TRUE(output.audio_output_run_thread());
  const auto start = Clock::now();
  output.set_started(true);
  const auto until = start + std::chrono::seconds(10);
  while (output.write_counter() < 60 && Clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  ASSERT_TRUE(output.audio_output_stop(5000));
  EXPECT_GE(output.write_counter(), 60u) << "an unread rotation does not stop the loop";
  EXPECT_GE(output.null_sink_frames(), 59u);
  // 60 frames of 5.33 ms: never faster than the clock (a loaded machine may be slower).
  EXPECT_GE(seconds, 59 * kFramePeriodSeconds - 0.005);
}

}  // namespace
}  // namespace title

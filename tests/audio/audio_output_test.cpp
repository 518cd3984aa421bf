#include "audio/engine/audio_output.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "runtime/kernel/kernel_types.h"
#include "runtime/kernel/sync.h"
#include "tests/audio/audio_hooks.h"
#include "tests/support/await_event.h"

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
  // Waits until the loop has published `frames`.
  bool AwaitFrames(uint32_t frames) {
    return prismora::test::Await([&] { return output_.write_counter() >= frames; });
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
    ASSERT_TRUE(prismora::test::Await([&] { return output.write_counter() >= expected; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(output.write_counter(), expected) << "never overruns the reader's set";
    // A loop that missed the stop request would hold the join until the time-out and fail it.
    ASSERT_TRUE(output.audio_output_stop(5000));
    // Sets 1..expected hold frames 1..expected in order.
    for (uint32_t s = 1; s <= expected; ++s) EXPECT_EQ(output.main_set(kMonoSet, s)[0], float(s));
  }
}

// A lead shorter than the rotation: the loop publishes that many frames ahead of the platform
// side and no more, the stepping path stops there too, and a refill's worth of takes moves it on
// to the same lead again (the takes' wake alone: the guard is out of the way). The pacing
// switch's set earlier counts against the lead as against the whole rotation.
TEST_F(Output, ALeadShorterThanTheRotationIsAllTheLoopPublishesAhead) {
  for (bool pacing_switch : {false, true}) {
    SCOPED_TRACE(pacing_switch ? "switch set" : "switch clear");
    AudioOutput output;
    Producer producer{&output};
    ASSERT_TRUE(output.audio_output_start(&Producer::Render, nullptr, &producer, 1));
    output.set_lead_frames(8);
    ASSERT_EQ(output.lead_frames(), 8u);
    g_output_pacing_switch = pacing_switch;
    const uint32_t lead = pacing_switch ? 7u : 8u;
    output.set_wake_guard_ms(zev::kernel::kInfinite);
    ASSERT_TRUE(output.audio_output_run_thread());
    output.set_started(true);
    ASSERT_TRUE(prismora::test::Await([&] { return output.wait_count() >= 1; }));
    EXPECT_EQ(output.write_counter(), lead);
    EXPECT_FALSE(output.audio_output_step()) << "a step past the lead";
    // The refill is the lead less one (the default refill is longer): the last take wakes it.
    const uint32_t refill = 7;
    for (uint32_t taken = 1; taken <= refill; ++taken) {
      TakenFrame frame = output.audio_output_take_buffers();
      output.audio_output_take_indexed_buffer(0);
      ASSERT_NE(frame.sets[kMonoSet], nullptr);
      EXPECT_EQ(frame.sets[kMonoSet][0], float(taken));
    }
    ASSERT_TRUE(prismora::test::Await([&] { return output.write_counter() >= lead + refill; }))
        << "the takes did not wake the loop";
    ASSERT_TRUE(prismora::test::Await([&] { return output.sleeping(); }));
    EXPECT_EQ(output.write_counter() - output.read_counter() - 1, lead) << "frames ahead";
    ASSERT_TRUE(output.audio_output_stop(zev::kernel::kInfinite));
    g_output_pacing_switch = false;
  }
}

// A producer that can be held inside its render (a loop kept off its core), saying when it is.
struct HeldProducer {
  AudioOutput* output = nullptr;
  std::atomic<bool> hold{false};
  std::atomic<uint32_t> held{0};  // renders that found the hold up
  static void Render(void* self) {
    auto* p = static_cast<HeldProducer*>(self);
    if (p->hold.load()) {
      p->held.fetch_add(1);
      p->held.notify_all();
      p->hold.wait(true);
    }
  }
};

// The platform side finding no frame once the loop had filled its lead means the loop was kept
// from rendering longer than the lead lasts: the lead grows by a refill (8 frames without a
// stack) and the loop fills the longer one. Underruns before the lead was first filled are the
// start's (the platform side starts before the loop): they grow nothing and are not play's. Once
// the platform side has been served without a miss for the recovery time, the lead comes back to
// where it was set. The loop itself logs nothing (the log's locks are no place for it): the
// report says it, on the thread that asks.
TEST(OutputLead, GrowsByARefillWhenThePlatformSideRunsDryAndComesBackOnceServed) {
  prismora::test::AudioPrintCapture prints;
  AudioOutput output;
  HeldProducer producer{&output};
  ASSERT_TRUE(output.audio_output_start(&HeldProducer::Render, nullptr, &producer, 0));
  output.set_lead_frames(4);
  output.set_lead_recovery_seconds(0.3);
  output.set_wake_guard_ms(zev::kernel::kInfinite);
  EXPECT_EQ(output.audio_output_take_buffers().sets[kMonoSet], nullptr) << "before any frame";
  ASSERT_TRUE(output.audio_output_run_thread());
  output.set_started(true);
  ASSERT_TRUE(prismora::test::Await([&] { return output.wait_count() >= 1; }));
  EXPECT_EQ(output.write_counter(), 4u);
  EXPECT_EQ(output.lead_frames(), 4u) << "the start's underrun";
  EXPECT_EQ(output.underruns_in_play(), 0u) << "the start's underrun is not play's";

  producer.hold = true;
  for (int i = 0; i < 3; ++i) ASSERT_NE(output.audio_output_take_buffers().sets[kMonoSet], nullptr);
  // Three free sets (the refill is the lead less one) wake the loop, which is then held.
  ASSERT_TRUE(prismora::test::Await([&] { return producer.held.load() >= 1; }));
  ASSERT_NE(output.audio_output_take_buffers().sets[kMonoSet], nullptr);
  EXPECT_EQ(output.audio_output_take_buffers().sets[kMonoSet], nullptr) << "run dry";
  EXPECT_EQ(output.underrun_count(), 2u);
  EXPECT_EQ(output.underruns_in_play(), 1u);
  producer.hold = false;
  producer.hold.notify_all();

  ASSERT_TRUE(prismora::test::Await([&] { return output.lead_frames() == 12u; }));
  ASSERT_TRUE(prismora::test::Await([&] {
    return output.sleeping() && output.write_counter() - output.read_counter() - 1 == 12u;
  })) << "the loop fills the longer lead";
  EXPECT_TRUE(prints.errors().empty()) << "a line from the loop: " << prints.errors()[0];
  output.audio_output_report();
  ASSERT_EQ(prints.errors().size(), 1u);
  EXPECT_NE(prints.errors()[0].find("keeps 12 frames ahead"), std::string::npos) << prints.errors()[0];
  output.audio_output_report();
  EXPECT_EQ(prints.errors().size(), 1u) << "nothing new to say";

  // Served without a miss: a frame is taken only when one is ready.
  const bool came_back = prismora::test::Await([&] {
    if (output.write_counter() - output.read_counter() - 1 > 0) output.audio_output_take_buffers();
    return output.lead_frames() == 4u;
  });
  EXPECT_TRUE(came_back) << "the lead stays at " << output.lead_frames();
  EXPECT_EQ(output.underrun_count(), 2u) << "served without a miss";
  ASSERT_TRUE(output.audio_output_stop(zev::kernel::kInfinite));
  output.audio_output_report();
  ASSERT_EQ(prints.errors().size(), 2u);
  EXPECT_NE(prints.errors()[1].find("keeps 4 frames ahead"), std::string::npos) << prints.errors()[1];
}

TEST(OutputLead, IsClampedToTheRotation) {
  AudioOutput output;
  EXPECT_EQ(output.lead_frames(), kOutputBuffersPerPool - 1) << "the whole rotation by default";
  output.set_lead_frames(0);
  EXPECT_EQ(output.lead_frames(), 1u);
  output.set_lead_frames(kOutputBuffersPerPool + 4);
  EXPECT_EQ(output.lead_frames(), kOutputBuffersPerPool - 1);
}

// The wakes alone move a waiting loop on: with the guard that would hide a lost wake out of the
// way, a loop waiting for room sees a change nobody else signals (the pacing switch cleared)
// only through the wake.
TEST_F(Output, AWakeAloneMovesAWaitingLoopOn) {
  g_output_pacing_switch = true;
  output_.set_wake_guard_ms(zev::kernel::kInfinite);
  output_.set_started(true);
  ASSERT_TRUE(output_.audio_output_run_thread());
  // Full one set early: the loop renders 14 frames, then sleeps waiting for room.
  ASSERT_TRUE(prismora::test::Await([&] { return output_.wait_count() >= 1; }));
  EXPECT_EQ(output_.write_counter(), 14u);
  g_output_pacing_switch = false;  // room for one more, and nobody says so
  output_.audio_output_wake();
  ASSERT_TRUE(AwaitFrames(15)) << "the wake did not move the loop on";
  ASSERT_TRUE(output_.audio_output_stop(zev::kernel::kInfinite));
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
  const auto until = Clock::now() + prismora::test::kAwaitSafetyLimit;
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
  return prismora::test::Await([&] { return count.load() >= at_least; });
}

// A capture is program-wide: whatever a test does (a failed assertion included), its end runs,
// so no request of one test reaches the next.
struct CaptureScope {
  ~CaptureScope() { audio_capture_end(); }
};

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
  CaptureScope scope;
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

// The end clears the whole request: a capture that ended half a frame into its last frame's time
// leaves nothing that costs the next capture a frame, and a loop that is not capturing paces
// itself (here against a reader that takes nothing, so it fills its rotation and stops there).
TEST(OutputCapture, AnEndedCaptureLeavesNothingToTheNextOrToAPacedLoop) {
  AudioOutput output;
  Producer producer{&output};
  ASSERT_TRUE(output.audio_output_start(&Producer::Render, nullptr, &producer, 0));
  ASSERT_TRUE(output.audio_output_run_thread());
  output.set_started(true);
  g_captured = 0;
  {
    CaptureScope scope;
    audio_capture_begin(&CountCapture, 3.5f * kCaptureFrameSeconds);  // 4 frames, then 0.5 over
    ASSERT_TRUE(AwaitCount(g_captured, 4));
  }
  {
    CaptureScope scope;
    audio_capture_begin(&CountCapture, 2.5f * kCaptureFrameSeconds);
    ASSERT_TRUE(AwaitCount(g_captured, 7)) << "the second capture gets its 3 frames";
  }
  // Not capturing: the loop renders until its rotation is full and waits for the reader.
  const uint32_t at_end = output.write_counter();
  const uint32_t waits = output.wait_count();
  ASSERT_TRUE(prismora::test::Await([&] { return output.wait_count() > waits; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_LE(output.write_counter(), at_end + kOutputBuffersPerPool) << "paced, not racing";
  EXPECT_EQ(g_captured.load(), 7u) << "no frame to a hook after the end";
  ASSERT_TRUE(output.audio_output_stop(zev::kernel::kInfinite));
}

// Captures begun on one thread and ended on another at the same time: whatever state the two
// leave, the loop comes to rest (a capture whole with its hook, or none), here against a reader
// that takes nothing, instead of rendering frames nobody takes or paces. Then, on one thread,
// a hook is never called once the end has returned.
std::atomic<bool> g_capture_closed{false};
std::atomic<uint32_t> g_calls_after_end{0};
std::atomic<uint32_t> g_hook_calls{0};
void CheckedCapture(const float*, uint32_t, uint32_t) {
  if (g_capture_closed.load()) g_calls_after_end.fetch_add(1);
  g_hook_calls.fetch_add(1);
  zev::kernel::WakeByAddressAll(&g_hook_calls);
}

TEST(OutputCapture, BeginsAndEndsFromTwoThreadsLeaveThePacedLoopAndNoLateHook) {
  AudioOutput output;
  Producer producer{&output};
  ASSERT_TRUE(output.audio_output_start(&Producer::Render, nullptr, &producer, 0));
  output.set_wake_guard_ms(zev::kernel::kInfinite);  // only a wake or a capture moves the loop
  ASSERT_TRUE(output.audio_output_run_thread());
  output.set_started(true);
  CaptureScope scope;
  g_capture_closed = false;
  constexpr int kChanges = 50000;
  std::atomic<bool> go{false};
  std::thread begins([&] {
    while (!go.load()) std::this_thread::yield();
    for (int i = 0; i < kChanges; ++i) audio_capture_begin(&CheckedCapture, 2.0f * kCaptureFrameSeconds);
  });
  std::thread ends([&] {
    while (!go.load()) std::this_thread::yield();
    for (int i = 0; i < kChanges; ++i) audio_capture_end();
  });
  go = true;
  begins.join();
  ends.join();
  // At rest: the loop goes to sleep (its rotation full, or the capture's time used up) having
  // rendered at most a rotation and the frames the capture still had time for.
  const uint32_t at_rest = output.write_counter();
  const uint32_t hooked = g_hook_calls.load();
  ASSERT_TRUE(prismora::test::Await([&] { return output.sleeping(); }))
      << "the loop never sleeps: it renders unpaced";
  EXPECT_LE(output.write_counter() - at_rest, kOutputBuffersPerPool + 1 + (g_hook_calls.load() - hooked));

  // One thread: begin, see the hook run, end; the hook must not run after the end returned.
  for (int i = 0; i < 200; ++i) {
    g_capture_closed = false;
    const uint32_t calls = g_hook_calls.load();
    audio_capture_begin(&CheckedCapture, 1.0e6f);
    output.audio_output_wake();  // a paced loop looks again
    while (g_hook_calls.load() == calls) {
      zev::kernel::WaitOnAddress(&g_hook_calls, calls, zev::kernel::kInfinite);
    }
    audio_capture_end();
    g_capture_closed = true;
  }
  EXPECT_EQ(g_calls_after_end.load(), 0u);
  ASSERT_TRUE(output.audio_output_stop(zev::kernel::kInfinite));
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

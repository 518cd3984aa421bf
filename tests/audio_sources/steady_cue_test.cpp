// Steady fire heard to the sample on the real-time path: a bank's cue (cue -> script -> poly
// source, control frames every second tick) triggered every 116.7 ms (a shot every seven title
// frames), each request stamped as it is posted, against the null clock taking device periods in
// real time. The first sample of each shot in the rendered mono set is found after the frame; the
// samples between two onsets must match the time between their stamps well inside a frame at
// every interval. Starting each shot at its frame's first sample puts it on the 5.3 ms frame
// grid, and running its script only at the next control frame on a 10.7 ms grid. A build slower
// than the optimised ones (a sanitizer's, an unoptimised one) would measure itself on that grid:
// there every shot must still be heard and end, and the bounds on the intervals are left to the
// timing builds.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "audio/base/command_ring.h"
#include "audio/cues/cue_engine.h"
#include "audio/engine/audio_engine.h"
#include "audio/engine/audio_output.h"
#include "audio/engine/engine_bind_output.h"
#include "audio/engine/graph_manager.h"
#include "audio/graph/graph.h"
#include "audio/graph/graph_owner.h"
#include "audio/graph/opcodes.h"
#include "audio/nodes/script_op.h"
#include "audio/sources/resource_table.h"
#include "audio/sources/source_classes.h"
#include "runtime/audio/voices.h"
#include "runtime/cvar/cvar.h"
#include "runtime/kernel/files.h"
#include "tests/audio/support/image_builder.h"
#include "tests/audio/support/sample_set_bytes.h"
#include "tests/support/await_event.h"
#include "tests/support/e2e.h"

ZEV_DECLARE_string(audio_output)
ZEV_DECLARE_uint32(audio_device_frames)

namespace prismora::test {
namespace {

// A shot: 30 ms of a constant, then silence until the next.
constexpr uint32_t kShotFrames = 1440;

std::vector<uint8_t> ConstantPcm(uint32_t frames) {
  std::vector<uint8_t> out;
  for (uint32_t i = 0; i < frames; ++i) {
    out.push_back(0x20);
    out.push_back(0x00);
  }
  return out;
}

// After each frame: the sample count at which each shot's sound begins in the mono set.
struct SteadyOnsets {
  static constexpr uint32_t kShots = 24;
  // Silence this long ends a shot: the next sound is the next onset.
  static constexpr uint32_t kGapSamples = 2 * title::kAudioFrameSamples;
  uint64_t rendered = 0;  // samples rendered since the hook was set
  uint64_t quiet = kGapSamples;
  uint32_t found = 0;
  uint64_t onsets[kShots] = {};
  // The device's unsteady moments (clock resets, holds) after each onset's frame, and before it.
  uint32_t unsteady[kShots] = {};
  uint32_t unsteady_before[kShots] = {};
  uint32_t unsteady_seen = 0;  // after the last frame
  std::atomic<uint32_t> heard{0};
  std::atomic<uint32_t> ended{0};  // shots followed by a gap's silence
  static SteadyOnsets* current;
  static void AfterFrame(void*) {
    SteadyOnsets* s = current;
    title::AudioEngine* engine = title::audio_engine_get();
    if (!s || !engine || !engine->engine_output()) return;
    const title::AudioOutput* output = engine->engine_output();
    const float* mono = output->main_set(title::kMonoSet, 0);
    const uint32_t unsteady = output->pass_clock_resets() + output->pass_clock_held();
    for (uint32_t i = 0; i < title::kAudioFrameSamples; ++i, ++s->rendered) {
      if (mono[i] == 0.0f) {
        if (++s->quiet == kGapSamples) s->ended.store(s->found, std::memory_order_release);
        continue;
      }
      if (s->quiet >= kGapSamples && s->found < kShots) {
        s->onsets[s->found] = s->rendered;
        s->unsteady[s->found] = unsteady;
        s->unsteady_before[s->found] = s->unsteady_seen;
        s->heard.store(++s->found, std::memory_order_release);
      }
      s->quiet = 0;
    }
    s->unsteady_seen = unsteady;
  }
};
SteadyOnsets* SteadyOnsets::current = nullptr;

TEST(RealtimeCues, CuesPostedAtASteadyRateSoundAtThatRateToTheSample) {
  const std::string back_end_before = cvars::audio_output;
  const uint32_t frames_before = cvars::audio_device_frames;
  cvars::audio_output = "null";
  TempDir dir;
  zev::kernel::SetGameDataRoot(dir.path());
  WriteFile(dir / "shot.smp", SampleSetBytes("shot", 1)
                                  .Pcm16("shot", 1, false, 2 * kShotFrames)
                                  .Data(ConstantPcm(kShotFrames))
                                  .text());
  title::AudioResourceTable table;
  table.resource_table_add_search_path("game:\\");
  ImageBuilder b("bank");
  b.named(title::kOpcodePolySource1, "shot",
          {b.text("shot"), b.text("shot"), 4, title::kNoIndex, 0, ImageBuilder::f(0.0f),
           title::kNoIndex, 0, ImageBuilder::f(1.0f), title::kNoIndex, 0, ImageBuilder::f(0.0f),
           title::kNoIndex, 0, ImageBuilder::f(1.0f), title::kNoIndex, 0});
  b.named(title::kOpcodeMix1, "out", {0});
  b.named(title::kOpcodeScript, "play",
          {0, 4, title::kScriptSendCommand, 0, title::kSourcePortPlay, title::kScriptStop});
  b.named(title::kOpcodeCue, "fire", {2});
  const std::vector<uint8_t> image = b.bytes();
  const std::chrono::microseconds kShotPeriod{116667};
  // Well inside a frame (5.3 ms): the clock following the device's wakes moves a start by a
  // twentieth of a wake's lateness (half a millisecond quiet, over one on a machine kept busy).
  constexpr double kToleranceUs = 2000.0;
  for (const uint32_t device_frames : {1024u, 512u}) {
    SCOPED_TRACE(device_frames);
    cvars::audio_device_frames = device_frames;
    ASSERT_EQ(zev::audio::xaudio_initialize(6), zev::audio::kVoiceOk);
    SteadyOnsets onsets;
    SteadyOnsets::current = &onsets;
    title::AudioEngine* engine = title::audio_engine_create(title::AudioEngineParams{});
    ASSERT_NE(engine, nullptr);
    engine->engine_set_render_hooks(nullptr, &SteadyOnsets::AfterFrame);
    ASSERT_EQ(engine->engine_start(), 1u);
    title::AudioOutput* output = engine->engine_output();
    ASSERT_NE(output, nullptr);
    EXPECT_GT(output->start_delay(), 0.0) << "a real-time device";
    title::GraphManager* manager = engine->engine_graph_manager();
    title::Graph* graph = manager->graph_manager_load_image(
        image.data(), static_cast<uint32_t>(image.size()), "bank", &table,
        title::kBankTickDivider);
    ASSERT_NE(graph, nullptr);
    title::GraphInstance* bank = graph->graph_create_instance();
    ASSERT_NE(bank, nullptr);
    ASSERT_TRUE(title::engine_bind_output(engine, bank, graph->op(1)));
    ASSERT_EQ(manager->graph_manager_start_instance(bank), 1u);
    // The bank plays, the lead filled and a few of the device's wakes served.
    ASSERT_TRUE(Await([&] {
      return (title::instance_flags_get(bank) & title::kInstancePlaying) &&
             output->frames_rendered() >= 32;
    }));

    const title::DeliverEventPayload fire{graph->op(3), bank->inline_area};
    uint32_t stamps[SteadyOnsets::kShots] = {};
    int32_t posted_in[SteadyOnsets::kShots] = {};  // microseconds the post took, at most
    const auto first = std::chrono::steady_clock::now();
    for (uint32_t k = 0; k < SteadyOnsets::kShots; ++k) {
      std::this_thread::sleep_until(first + k * kShotPeriod);
      stamps[k] = title::audio_command_stamp_now();
      ASSERT_EQ(title::audio_command_post_at(&engine->ring(), title::kCommandDeliverEvent,
                                             sizeof fire, &fire, stamps[k]),
                1u);
      posted_in[k] = static_cast<int32_t>(title::audio_command_stamp_now() - stamps[k]);
      // The next shot waits until this one has been heard and has ended (a thread held off its
      // core past the next shot's time would otherwise run two shots together).
      ASSERT_TRUE(Await([&] { return onsets.ended.load(std::memory_order_acquire) > k; }))
          << "shot " << k << " never heard or never ended";
    }
    const uint32_t resets = output->pass_clock_resets();
    const uint32_t held = output->pass_clock_held();
    const uint32_t unsteady_before = onsets.unsteady[0];
    ASSERT_EQ(manager->graph_manager_stop_instance(bank), 1u);
    ASSERT_TRUE(Await([&] { return title::instance_flags_get(bank) & title::kInstanceFinished; }));
    engine->audio_engine_update();  // the stopped bank is freed
    manager->graph_manager_release_graph(graph);
    title::audio_engine_destroy();
    SteadyOnsets::current = nullptr;
    zev::audio::xaudio_shutdown();
    if (!kTimingBuild) continue;

    std::string intervals;
    double worst = 0.0;
    uint32_t checked = 0;
    for (uint32_t k = 1; k < SteadyOnsets::kShots; ++k) {
      const double heard_us =
          1.0e6 * double(onsets.onsets[k] - onsets.onsets[k - 1]) / title::kAudioSampleRate;
      const double posts_us = static_cast<int32_t>(stamps[k] - stamps[k - 1]);
      // A poster held off its core between its stamp and the ring may miss its frame, and a
      // device that kept no steady time from the earlier shot's frame through the later's (a
      // clock set afresh or held) owes no steady time either: neither interval is owed. A stamp
      // is known to within its post's time, which is allowed for.
      if (posted_in[k - 1] <= 1000 && posted_in[k] <= 1000 &&
          onsets.unsteady[k] == onsets.unsteady_before[k - 1]) {
        worst = std::max(worst, std::abs(heard_us - posts_us) - posted_in[k] - posted_in[k - 1]);
        ++checked;
      }
      intervals += " " + std::to_string(std::lround(heard_us - posts_us)) + "(" +
                   std::to_string(posted_in[k]) + ")";
    }
    EXPECT_GE(checked, SteadyOnsets::kShots / 3)
        << "posts or the device held off their cores: resets " << resets << ", held " << held
        << ", before the first shot " << unsteady_before;
    EXPECT_LT(worst, kToleranceUs) << "heard less posted, us (post's time, us):" << intervals
                                   << "; clock resets " << resets << ", held " << held;
  }
  cvars::audio_device_frames = frames_before;
  cvars::audio_output = back_end_before;
}

}  // namespace
}  // namespace prismora::test

#include "audio/engine/audio_engine.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

#include "audio/engine/audio_output.h"
#include "tests/audio/audio_hooks.h"

namespace title {
namespace {

class Engine : public ::testing::Test {
 protected:
  void SetUp() override { audio_memory_reset_hooks_for_test(); }
  void TearDown() override {
    audio_engine_destroy();
    audio_memory_reset_hooks_for_test();
  }
};

TEST(EngineParams, CreationRefusesABlockAndNamesTheField) {
  struct Case {
    const char* what;
    AudioEngineParams params;
    const char* field;
  };
  AudioEngineParams ring_odd, pool_odd, too_many_sets, ring_zero;
  ring_odd.ring_bytes = 1026;
  ring_zero.ring_bytes = 0;
  pool_odd.graph_pool_bytes = 1000;
  too_many_sets.output_config = 9;
  for (const Case& c : {Case{"title's block", AudioEngineParams{}, nullptr},
                        Case{"ring not whole words", ring_odd, "ring bytes"},
                        Case{"empty ring", ring_zero, "ring bytes"},
                        Case{"pool not whole KB", pool_odd, "graph pool bytes"},
                        Case{"nine extra sets", too_many_sets, "extra mix set count"}}) {
    const char* fault = audio_engine_params_fault(c.params);
    EXPECT_STREQ(fault, c.field) << c.what;
  }
  EXPECT_EQ(audio_engine_create(ring_odd), nullptr);
  EXPECT_EQ(audio_engine_get(), nullptr);
}

int g_first_hook_calls = 0;
void* FirstAlloc(uint32_t size, uint32_t) {
  ++g_first_hook_calls;
  return ::operator new(size);
}
void FirstFree(void* block) { ::operator delete(block); }
void* SecondAlloc(uint32_t, uint32_t) {
  ADD_FAILURE() << "the second creation's hook must not be used";
  return nullptr;
}

TEST_F(Engine, SecondCreationReturnsTheEngineAndKeepsTheFirstMemoryHooks) {
  g_first_hook_calls = 0;
  AudioEngineParams first;
  first.hooks.alloc_hook = &FirstAlloc;
  first.hooks.free_hook = &FirstFree;
  AudioEngine* engine = audio_engine_create(first);
  ASSERT_NE(engine, nullptr);
  AudioEngineParams second;
  second.hooks.alloc_hook = &SecondAlloc;
  EXPECT_EQ(audio_engine_create(second), engine);
  const int made_by_engine = g_first_hook_calls;  // the graph pool, at least
  EXPECT_GE(made_by_engine, 1);
  void* block = audio_engine_alloc(64);
  EXPECT_EQ(g_first_hook_calls, made_by_engine + 1);
  audio_engine_free(block);
}

TEST(EngineLayout, WeightsAreTheRootOfHalfTheNeighbourDistance) {
  OutputLayoutBlock layout;
  const float points[5] = {-0.5f, -0.25f, 0.0f, 0.25f, 0.5f};
  for (int i = 0; i < 5; ++i) layout.points[i] = points[i];
  engine_layout_recompute(&layout);
  const float expected[5] = {std::sqrt(0.375f), 0.5f, 0.5f, 0.5f, std::sqrt(0.375f)};
  for (int i = 0; i < 5; ++i) EXPECT_FLOAT_EQ(layout.weights[i], expected[i]) << i;

  layout.point_count = 2;
  layout.points[0] = 1.0f;  // gaps that sum below zero give c0, not a root
  layout.points[1] = -1.0f;
  engine_layout_recompute(&layout);
  EXPECT_EQ(layout.weights[0], kAudioBaseConstant);
}

TEST(EngineStageTimer, ThirteenUpdatesWrapTheIndex) {
  EngineStageTimer timer;
  for (int i = 1; i <= 13; ++i) engine_stage_timer_add(&timer, static_cast<float>(i));
  EXPECT_EQ(timer.sample_index, 1u);
  EXPECT_EQ(timer.samples[0], 12.0f);
  EXPECT_FLOAT_EQ(timer.average, (78.0f - 1.0f + 13.0f) / 12.0f);
}

TEST_F(Engine, CommandsReachTheirRecordsOnTheNextFrame) {
  AudioEngine* engine = audio_engine_create(AudioEngineParams{});
  ASSERT_NE(engine, nullptr);
  float control = 0.0f;
  float vector[4] = {};
  EXPECT_EQ(engine->engine_set_control(nullptr, nullptr, 1.0f), 0u);
  EXPECT_EQ(engine->engine_set_control(nullptr, &control, 1.0f), 1u);
  EXPECT_EQ(engine->engine_set_control(nullptr, &control, 2.0f), 1u);
  const float xyz[3] = {3.0f, 4.0f, 0.0f};
  EXPECT_EQ(engine->engine_set_vector(nullptr, vector, xyz), 1u);
  EXPECT_EQ(control, 0.0f) << "nothing runs on the posting thread";
  engine->audio_render_callback();
  EXPECT_EQ(control, 2.0f);
  EXPECT_EQ(vector[3], 5.0f);
  EXPECT_EQ(engine->tick_counter(), 1u);
}

TEST_F(Engine, APayloadOfTheWrongSizeIsRefused) {
  AudioEngine* engine = audio_engine_create(AudioEngineParams{});
  ASSERT_NE(engine, nullptr);
  prismora::test::AudioPrintCapture prints;  // after creation, which clears the print hooks
  float control = 7.0f;
  const StoreValuePayload payload{nullptr, &control, 1.0f};
  ASSERT_EQ(audio_command_post(&engine->ring(), kCommandStoreValue, 12, &payload), 1u);
  engine->audio_render_callback();
  EXPECT_EQ(control, 7.0f);
  ASSERT_EQ(prints.errors().size(), 1u);
  EXPECT_NE(prints.errors()[0].find("refused"), std::string::npos);
}

TEST_F(Engine, ASuspendedCallbackChangesNoIndexTimerOrFrame) {
  AudioEngine* engine = audio_engine_create(AudioEngineParams{});
  ASSERT_NE(engine, nullptr);
  float control = 0.0f;
  engine->engine_set_control(nullptr, &control, 1.0f);
  engine->engine_set_suspended(true);
  engine->audio_render_callback();
  EXPECT_EQ(engine->ring().read_index.load(), 0u);
  EXPECT_EQ(engine->tick_counter(), 0u);
  for (int t = 0; t < kStageTimerCount; ++t) EXPECT_EQ(engine->timer(t).sample_index, 0u);
  EXPECT_EQ(control, 0.0f);
  engine->engine_set_suspended(false);
  engine->audio_render_callback();
  EXPECT_EQ(control, 1.0f);
  EXPECT_EQ(engine->timer(kT2Drain).sample_index, 1u);
}

int g_post_render_calls = 0;

TEST_F(Engine, StartTwiceBuildsOneOutputAndTheHookRunsOncePerFrame) {
  g_post_render_calls = 0;
  AudioEngine* engine = audio_engine_create(AudioEngineParams{});
  ASSERT_NE(engine, nullptr);
  engine->engine_set_render_hooks(nullptr, [](void*) { ++g_post_render_calls; });
  EXPECT_EQ(engine->engine_start(), 1u);
  AudioOutput* output = engine->engine_output();
  ASSERT_NE(output, nullptr);
  EXPECT_EQ(engine->engine_start(), 1u);
  EXPECT_EQ(engine->engine_output(), output);
  // The platform takes nothing here, so the loop fills its rotation and waits.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (output->write_counter() < kOutputBuffersPerPool - 1 &&
         std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  engine->engine_stop();
  EXPECT_EQ(engine->engine_output(), nullptr);
  EXPECT_EQ(static_cast<uint32_t>(g_post_render_calls), engine->tick_counter());
  EXPECT_EQ(engine->tick_counter(), kOutputBuffersPerPool - 1);
  EXPECT_EQ(engine->engine_start(), 1u) << "a restart builds a new output";
  EXPECT_NE(engine->engine_output(), nullptr);
}

TEST_F(Engine, DestroyJoinsTheOutputThreadAndTheStreamingWorkerQuickly) {
  AudioEngine* engine = audio_engine_create(AudioEngineParams{});
  ASSERT_NE(engine, nullptr);
  engine->engine_start();
  // Running, not only started: on a loaded machine the pinned thread may wait for its core.
  const auto started = std::chrono::steady_clock::now();
  while (engine->streamer().scans() == 0 &&
         std::chrono::steady_clock::now() - started < std::chrono::seconds(5)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_GT(engine->streamer().scans(), 0u);
  const auto before = std::chrono::steady_clock::now();
  audio_engine_destroy();
  const auto took = std::chrono::steady_clock::now() - before;
  EXPECT_LT(took, std::chrono::milliseconds(100));
  EXPECT_EQ(audio_engine_get(), nullptr);
}

TEST_F(Engine, HundredCreateStartDestroyCyclesLeaveNoBlockBehind) {
  const int32_t live = g_audio_live_blocks.load();
  for (int i = 0; i < 100; ++i) {
    AudioEngine* engine = audio_engine_create(AudioEngineParams{});
    ASSERT_NE(engine, nullptr);
    engine->engine_start();
    audio_engine_destroy();
  }
  EXPECT_EQ(g_audio_live_blocks.load(), live);
}

}  // namespace
}  // namespace title

#include "audio/engine/audio_engine.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

#include "audio/engine/audio_output.h"
#include "runtime/audio/voices.h"
#include "runtime/kernel/kernel_types.h"
#include "tests/audio/audio_hooks.h"
#include "tests/support/await_event.h"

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
  // No stack is open: the loop renders to the null sink, at the clock's pace.
  ASSERT_TRUE(prismora::test::Await([&] { return output->write_counter() >= 15; }));
  engine->engine_stop();
  EXPECT_EQ(engine->engine_output(), nullptr);
  EXPECT_GE(engine->tick_counter(), 15u);
  EXPECT_EQ(static_cast<uint32_t>(g_post_render_calls), engine->tick_counter())
      << "one post-render hook per rendered frame, up to the stop";
  EXPECT_EQ(engine->engine_start(), 1u) << "a restart builds a new output";
  EXPECT_NE(engine->engine_output(), nullptr);
}

TEST_F(Engine, DestroyJoinsTheOutputThreadAndTheStreamingWorker) {
  AudioEngine* engine = audio_engine_create(AudioEngineParams{});
  ASSERT_NE(engine, nullptr);
  engine->engine_start();
  // Running, not only started.
  ASSERT_TRUE(prismora::test::Await([&] { return engine->streamer().scans() > 0; }));
  EXPECT_TRUE(audio_engine_destroy()) << "every thread ended within the join limit";
  EXPECT_EQ(audio_engine_get(), nullptr);
}

// engine_wake_output alone moves a waiting loop on. On an offline stack the main voice reads the
// output but nothing renders passes, so the loop fills its rotation and waits for room; the
// guard that would hide a lost wake is out of the way.
TEST_F(Engine, TheWakeAloneMovesAWaitingOutputLoopOn) {
  struct OfflineStack {
    OfflineStack() { zev::audio::xaudio_initialize_offline(2); }
    ~OfflineStack() {
      g_output_pacing_switch = false;
      audio_engine_destroy();
      zev::audio::xaudio_shutdown();
    }
  } stack;
  ASSERT_TRUE(zev::audio::xaudio_is_open());
  g_output_pacing_switch = true;  // full one set early
  AudioEngine* engine = audio_engine_create(AudioEngineParams{});
  ASSERT_NE(engine, nullptr);
  engine->engine_start();
  AudioOutput* output = engine->engine_output();
  ASSERT_NE(output, nullptr);
  ASSERT_TRUE(output->has_reader());
  output->set_wake_guard_ms(zev::kernel::kInfinite);
  // A wait that began after the guard went away: the loop now sleeps until woken.
  const uint32_t waits = output->wait_count();
  ASSERT_TRUE(prismora::test::Await([&] { return output->wait_count() > waits; }));
  EXPECT_EQ(output->write_counter(), 14u);
  g_output_pacing_switch = false;  // room for one more, and nobody says so
  engine->engine_wake_output();
  EXPECT_TRUE(prismora::test::Await([&] { return output->write_counter() >= 15; }))
      << "engine_wake_output did not wake the loop";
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

namespace title {
namespace {

// A render hook that holds the output thread until the test lets it go.
std::atomic<uint32_t> g_held_entries{0};
std::atomic<bool> g_hold_released{false};
std::atomic<uint32_t> g_posts_after_release{0};
void HoldingHook(void*) {
  g_held_entries.fetch_add(1);
  while (!g_hold_released.load()) std::this_thread::yield();
}
void CountingPostHook(void*) {
  if (g_hold_released.load()) g_posts_after_release.fetch_add(1);
}

// An output thread held past the join limit: the stop misses its join, and everything that
// thread still reads (the engine, its output, the platform voices it polls and the stack's
// voices whose effects read the output) stays alive after the engine is destroyed and the stack
// shut down. Let go, the thread finishes its frame and its loop on that memory (the
// address sanitizer reports any use after free), and the next engine starts as usual.
TEST_F(Engine, AThreadThatMissesItsJoinKeepsWhatItReads) {
  zev::audio::xaudio_initialize_offline(2);
  ASSERT_TRUE(zev::audio::xaudio_is_open());
  g_held_entries = 0;
  g_hold_released = false;
  g_posts_after_release = 0;
  AudioEngine* engine = audio_engine_create(AudioEngineParams{});
  ASSERT_NE(engine, nullptr);
  engine->set_join_limit_ms(50);  // the thread is held for good: any limit is missed
  engine->engine_set_render_hooks(&HoldingHook, &CountingPostHook);
  engine->engine_start();
  ASSERT_TRUE(prismora::test::Await([] { return g_held_entries.load() >= 1; }));
  EXPECT_FALSE(engine->engine_stop_joined());
  EXPECT_FALSE(engine->engine_stop_joined()) << "a second stop cannot be trusted either";
  EXPECT_FALSE(audio_engine_destroy()) << "the engine is kept, not freed";
  EXPECT_EQ(audio_engine_get(), nullptr);
  zev::audio::xaudio_shutdown();
  EXPECT_FALSE(zev::audio::xaudio_is_open());
  // Let go: the frame ends on the kept engine and output, then the loop sees its stop.
  g_hold_released = true;
  EXPECT_TRUE(prismora::test::Await([] { return g_posts_after_release.load() >= 1; }));
  // The process goes on: a new stack and engine start and stop as ever.
  zev::audio::xaudio_initialize_offline(2);
  AudioEngine* next = audio_engine_create(AudioEngineParams{});
  ASSERT_NE(next, nullptr);
  next->engine_start();
  EXPECT_TRUE(audio_engine_destroy());
  zev::audio::xaudio_shutdown();
}

}  // namespace
}  // namespace title

// The audio engine's hot paths: posting to and draining the command ring, the render callback
// with its stand-ins, the final mix with its guards, and the mixing pass per mode.
#include <benchmark/benchmark.h>

#include <mutex>
#include <vector>

#include "audio/base/command_ring.h"
#include "audio/engine/audio_engine.h"
#include "audio/engine/audio_output.h"
#include "audio/engine/final_mix.h"

namespace title {
namespace {

void NoOp(void*, uint32_t, const void*, uint32_t, uint32_t) {}

EngineCommandRing& SharedRing() {
  static EngineCommandRing ring;
  static const bool ready = engine_command_ring_init(&ring, 524288);
  (void)ready;
  return ring;
}

// Posts from 1 or 4 threads; thread 0 drains whenever the ring fills.
void BM_RingPost(benchmark::State& state) {
  EngineCommandRing& ring = SharedRing();
  const StoreValuePayload payload{nullptr, nullptr, 1.0f};
  g_audio_debug_print_hook = [](const char*) {};
  for (auto _ : state) {
    if (!audio_command_post(&ring, kCommandStoreValue, sizeof payload, &payload) &&
        state.thread_index() == 0) {
      audio_command_drain(&ring, &NoOp, nullptr);
    }
  }
  if (state.thread_index() == 0) audio_command_drain(&ring, &NoOp, nullptr);
}
BENCHMARK(BM_RingPost)->Threads(1)->Threads(4);

void BM_RingDrainThousand(benchmark::State& state) {
  EngineCommandRing ring;
  engine_command_ring_init(&ring, 524288);
  const StoreValuePayload payload{nullptr, nullptr, 1.0f};
  for (auto _ : state) {
    state.PauseTiming();
    for (int i = 0; i < 1000; ++i) {
      audio_command_post(&ring, kCommandStoreValue, sizeof payload, &payload);
    }
    state.ResumeTiming();
    audio_command_drain(&ring, &NoOp, nullptr);
  }
}
BENCHMARK(BM_RingDrainThousand);

void BM_RenderCallback(benchmark::State& state) {
  AudioEngine* engine = audio_engine_create(AudioEngineParams{});
  for (auto _ : state) engine->audio_render_callback();
  const AudioEngineStatistics stats = engine->engine_get_statistics(true);
  state.counters["drain_us"] = stats.stage_times[kTimeDrain];
  state.counters["tick_us"] = stats.stage_times[kTimeTick];
  audio_engine_destroy();
}
BENCHMARK(BM_RenderCallback);

void BM_FinalMixWithGuards(benchmark::State& state) {
  AudioOutput output;
  output.audio_output_start(nullptr, nullptr, nullptr, 1);
  std::vector<float> pass(6 * kAudioFrameSamples);
  for (auto _ : state) {
    output.audio_output_step();
    audio_final_mix(&output, kFinalMixMainSets, pass.data(), 6);
    benchmark::DoNotOptimize(pass.data());
  }
}
BENCHMARK(BM_FinalMixWithGuards);

void BM_MixerPass(benchmark::State& state) {
  std::vector<float> destination(6 * kAudioFrameSamples), source(6 * kAudioFrameSamples, 0.25f);
  const uint32_t mode = static_cast<uint32_t>(state.range(0));
  for (auto _ : state) {
    audio_mixer_pass(destination.data(), 6, source.data(), 6, mode, 0.5f);
    benchmark::DoNotOptimize(destination.data());
  }
}
BENCHMARK(BM_MixerPass)->DenseRange(0, 3);

// The render pass reads the engine (tick count, noise, speaker layout) from its ops: once per
// pan, combiner and random op of every instance, about 200 times a pass at a full game mix.
// Read without a lock (argument 0, the engine now) against the mutex the singleton's read took
// before (argument 1), with another thread taking the same mutex now and then, as the title's
// thread did.
void BM_EngineReadPerPass(benchmark::State& state) {
  constexpr int kReadsPerPass = 200;
  static std::mutex lock;
  static AudioEngine* guarded = nullptr;
  audio_memory_reset_hooks_for_test();
  AudioEngine* engine = audio_engine_create(AudioEngineParams{});
  guarded = engine;
  const bool with_mutex = state.range(0) == 1;
  uint32_t sum = 0;
  for (auto _ : state) {
    for (int i = 0; i < kReadsPerPass; ++i) {
      const AudioEngine* e = nullptr;
      if (with_mutex) {
        std::lock_guard<std::mutex> hold(lock);
        e = guarded;
      } else {
        e = audio_engine_get();
      }
      sum += e->tick_counter();
    }
  }
  benchmark::DoNotOptimize(sum);
  state.SetLabel(with_mutex ? "mutex read (before)" : "lock-free read (now)");
  audio_engine_destroy();
}
BENCHMARK(BM_EngineReadPerPass)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace title

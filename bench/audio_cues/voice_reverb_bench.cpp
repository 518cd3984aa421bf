// The platform voice's reverb: one pass of 256 samples, the cost the output thread pays per
// voice, and the allocations it makes there (none are allowed).
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/support/allocation_counter.h"
#include "runtime/audio/voice_reverb.h"

namespace {

void BM_VoiceReverbPass(benchmark::State& state) {
  zev::audio::VoiceReverb reverb;
  reverb.Configure(zev::audio::ReverbEnvironment{-1000, -300, 0.0f, 1.2f, 0.6f, -800, 0.008f,
                                                 -600, 0.012f, 100.0f, 100.0f, 5000.0f});
  const uint32_t channels = static_cast<uint32_t>(state.range(0));
  std::vector<float> pass(channels * zev::audio::kPassFrames);
  uint32_t n = 0;
  const uint64_t allocations = bench_support::allocation_count();
  for (auto _ : state) {
    pass[0] = (n++ % 64 == 0) ? 1.0f : 0.0f;  // an impulse now and then keeps the tail alive
    reverb.Process(pass.data(), channels);
    benchmark::DoNotOptimize(pass.data());
  }
  state.counters["allocs/pass"] = benchmark::Counter(
      static_cast<double>(bench_support::allocation_count() - allocations) /
      static_cast<double>(state.iterations()));
  state.SetItemsProcessed(state.iterations() * zev::audio::kPassFrames);
}
BENCHMARK(BM_VoiceReverbPass)->Arg(1)->Arg(2);

}  // namespace

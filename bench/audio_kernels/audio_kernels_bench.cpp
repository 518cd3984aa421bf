// The DSP kernels: samples per second per channel of each type, the pitch analysis with and
// without its cached tables, 100 filters gliding at once, and one state listing 100 mixed
// kernels per pass against the 5.33 ms engine tick. Every benchmark reports the heap
// allocations made during its passes (there should be none).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

#include "bench/support/allocation_counter.h"
#include "audio/kernels/dsp_kernel.h"
#include "audio/kernels/pitch_analysis.h"

namespace title::kernels {
namespace {

constexpr double kTickSeconds = 256.0 / 48000.0;

// Kernel area, ring memory and a block of noise for one or more kernels.
struct Bench {
  std::vector<float> area;
  std::vector<float> memory;
  std::vector<float> block;
  std::vector<float> source;  // the noise each pass starts from, so passes never compound
  KernelContext context;
  explicit Bench(size_t area_bytes, uint32_t channels = 1)
      : area(area_bytes / 4 + 4), block(size_t{channels} * kBlockSamples) {
    uint32_t seed = 1;
    for (float& v : block) {
      seed = seed * 1664525u + 1013904223u;
      v = static_cast<float>(seed >> 8) / 16777216.0f - 0.5f;
    }
    source = block;
  }
  float* fresh() {
    std::copy(source.begin(), source.end(), block.begin());
    return block.data();
  }
  uint8_t* bytes() { return reinterpret_cast<uint8_t*>(area.data()); }
  void claim(DspKernel* k, uint32_t* count) { *count = dsp_kernel_claim_memory(k, *count); }
  void attach_memory(uint32_t words) {
    memory.assign(words, 0.0f);
    context.kernel_memory = memory.data();
    context.kernel_memory_words = words;
  }
};

// Sets the kernel's parameters to something it works hard on.
void Configure(DspKernel* k) {
  switch (k->type) {
    case kKernelPitchTracker:
      pitch_tracker_set_enabled(reinterpret_cast<PitchTrackerKernel*>(k), 0, 1);
      break;
    case kKernelBlockDelay: {
      auto* d = reinterpret_cast<BlockDelayKernel*>(k);
      d->delay_blocks = 3;
      d->send_gain = 0.5f;
      d->wet_gain = 0.7f;
      d->dry_gain = 0.9f;
      break;
    }
    case kKernelModulatedDelay:
      reinterpret_cast<ModulatedDelayKernel*>(k)->feedback = 0.3f;
      break;
    case kKernelSoftClipper:
      reinterpret_cast<SoftClipperKernel*>(k)->knee_target = 0.2f;
      break;
    case kKernelCompressor:
      reinterpret_cast<CompressorKernel*>(k)->threshold = 0.1f;
      break;
    default:
      break;
  }
}

void BM_KernelPass(benchmark::State& state) {
  const auto type = static_cast<int32_t>(state.range(0));
  const auto channels = static_cast<uint16_t>(state.range(1));
  Bench b(dsp_kernel_size(type), channels);
  DspKernel* k = dsp_kernel_create(type, b.bytes(), 0, channels, 8);
  uint32_t words = 0;
  b.claim(k, &words);
  b.attach_memory(words);
  Configure(k);
  int32_t stamp = 0;
  const KernelSlot slot{type, 0};
  int32_t stored = -3;
  const uint64_t before = bench_support::allocation_count();
  for (auto _ : state) {
    b.context.stamp = ++stamp;
    dsp_kernel_run_list(&slot, 1, &stored, b.bytes(), b.fresh(), b.context, 1);
    benchmark::DoNotOptimize(b.block.data());
  }
  state.counters["allocations"] = static_cast<double>(bench_support::allocation_count() - before);
  state.counters["samples_per_s_per_channel"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * kBlockSamples * channels, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_KernelPass)
    ->ArgNames({"type", "ch"})
    ->ArgsProduct({{0, 3, 4, 5, 7, 9, 10, 12, 14, 15, 17, 18}, {1}})
    ->Args({7, 5})
    ->Args({17, 6});

// The resampling delay writing m samples every run (the lag is held so m stays put).
void BM_ResamplingDelay(benchmark::State& state) {
  const auto m = static_cast<int32_t>(state.range(0));
  Bench b(dsp_kernel_size(kKernelResamplingDelay));
  auto* k = dsp_kernel_init_11(b.bytes(), 0, 1, 96);
  uint32_t words = 0;
  b.claim(&k->header, &words);
  b.attach_memory(words);
  k->target_lag = 8000;
  const uint64_t before = bench_support::allocation_count();
  for (auto _ : state) {
    k->lag = k->target_lag - (m - 256);
    dsp_kernel_process_11(k, b.fresh(), b.context);
    benchmark::DoNotOptimize(b.block.data());
  }
  state.counters["allocations"] = static_cast<double>(bench_support::allocation_count() - before);
  state.counters["samples_per_s_per_channel"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kBlockSamples, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ResamplingDelay)->ArgName("m")->Arg(64)->Arg(256)->Arg(4096);

// One analysis with the process's cached window and twiddles, and one that builds them first
// (what every call would pay without the cache).
void BM_PitchAnalysis(benchmark::State& state) {
  const bool cached = state.range(0) != 0;
  std::vector<float> x(kBlockSamples);
  for (uint32_t i = 0; i < kBlockSamples; ++i) x[i] = std::sin(0.3f * static_cast<float>(i));
  PitchAnalysisTables tables;
  float f = 0, level = 0;
  for (auto _ : state) {
    if (cached) {
      pitch_level_analyse(x.data(), 48000.0f, &f, &level);
    } else {
      pitch_analysis_tables_build(&tables);
      pitch_level_analyse_with(tables, x.data(), 48000.0f, &f, &level);
    }
    benchmark::DoNotOptimize(f);
  }
}
BENCHMARK(BM_PitchAnalysis)->ArgName("cached")->Arg(0)->Arg(1);

// 100 low-passes whose cutoffs never settle: coefficient work on every pass.
void BM_HundredFiltersGliding(benchmark::State& state) {
  const int32_t type = static_cast<int32_t>(state.range(0));
  constexpr int kFilters = 100;
  const uint32_t stride = dsp_kernel_size(type);
  Bench b(size_t{stride} * kFilters);
  std::vector<KernelSlot> slots;
  for (int i = 0; i < kFilters; ++i) {
    dsp_kernel_create(type, b.bytes() + i * stride, 0, 1);
    slots.push_back({type, static_cast<uint32_t>(i * stride)});
  }
  int32_t stamp = 0, stored = -3;
  const uint64_t before = bench_support::allocation_count();
  for (auto _ : state) {
    for (int i = 0; i < kFilters; ++i) {
      float* target = reinterpret_cast<float*>(b.bytes() + slots[i].offset + sizeof(DspKernel));
      *target = (stamp / 40) % 2 ? 200.0f : 15000.0f;  // target_cutoff leads both types
    }
    b.context.stamp = ++stamp;
    dsp_kernel_run_list(slots.data(), kFilters, &stored, b.bytes(), b.fresh(), b.context, 1);
  }
  state.counters["allocations"] = static_cast<double>(bench_support::allocation_count() - before);
  state.counters["share_of_tick"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * kTickSeconds, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_HundredFiltersGliding)->ArgName("type")->Arg(3)->Arg(4);

// One op state listing 100 kernels of mixed types, run once per pass over one block.
void BM_HundredMixedKernelsPerPass(benchmark::State& state) {
  const int32_t types[] = {3, 4, 5, 7, 9, 10, 12, 17, 18, 0, 15, 11};
  constexpr int kKernels = 100;
  size_t bytes = 0;
  for (int i = 0; i < kKernels; ++i) bytes += dsp_kernel_size(types[i % 12]);
  Bench b(bytes);
  std::vector<KernelSlot> slots;
  uint32_t offset = 0, words = 0;
  for (int i = 0; i < kKernels; ++i) {
    const int32_t type = types[i % 12];
    DspKernel* k = dsp_kernel_create(type, b.bytes() + offset, 0, 1, type == 11 ? 96 : 8);
    Configure(k);
    b.claim(k, &words);
    slots.push_back({type, offset});
    offset += dsp_kernel_size(type);
  }
  b.attach_memory(words);
  int32_t stamp = 0, stored = -3;
  const uint64_t before = bench_support::allocation_count();
  for (auto _ : state) {
    b.context.stamp = ++stamp;
    dsp_kernel_run_list(slots.data(), kKernels, &stored, b.bytes(), b.fresh(), b.context, 1);
    benchmark::DoNotOptimize(b.block.data());
  }
  state.counters["allocations"] = static_cast<double>(bench_support::allocation_count() - before);
  // Seconds per pass over the tick's 5.33 ms: the share of the audio thread's budget.
  state.counters["share_of_tick"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * kTickSeconds, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_HundredMixedKernelsPerPass);

}  // namespace
}  // namespace title::kernels

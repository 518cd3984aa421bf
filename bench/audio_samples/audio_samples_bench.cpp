// The sample players and the streamer: the per-voice cost of a tick for each kind and rate
// (PCM direct and resampled, ADPCM at rates 1, 1.5 and 3.9, compressed voices mono and stereo,
// one to 64 at a time), the streamer's service scan over its 6144 slots, how many streams one
// worker keeps fed, the encoders' time and the bytes each kind takes per second of sound.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <thread>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "audio/engine/streamer.h"
#include "audio/graph/adpcm_cursor.h"
#include "audio/graph/pcm_reader.h"
#include "audio/sources/deferred_release.h"
#include "audio/sources/xma_voice.h"
#include "runtime/kernel/files.h"
#include "tools/samplec/adpcm_encoder.h"
#include "tools/samplec/opus_encoder.h"
#include "tools/samplec/sample_recipe.h"

namespace {

using namespace title;

prismora::samplec::Pcm Tone(double seconds) {
  prismora::samplec::Pcm pcm;
  std::string error;
  prismora::samplec::RenderRecipe("gain 0.4; sine 440 " + std::to_string(seconds) +
                                      "; gain 0.1; pink " + std::to_string(seconds),
                                  48000, &pcm, &error);
  return pcm;
}

std::vector<uint8_t> PcmBytes(const prismora::samplec::Pcm& pcm) {
  std::vector<uint8_t> out;
  for (float s : pcm.samples) {
    const int v = static_cast<int>(std::lround(s * 32767.0f));
    out.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
    out.push_back(static_cast<uint8_t>(v & 0xFF));
  }
  return out;
}

TickContext Tick(uint16_t index) {
  TickContext t;
  t.ticks_per_control_frame = 2;
  t.tick_index = index;
  t.frame_position = index * 0.5f;
  t.frame_position_step = 0.5f;
  return t;
}

// One PCM voice, one tick: direct (rate 1, unfiltered) or resampled at rate/100.
void BM_PcmTick(benchmark::State& state) {
  const std::vector<uint8_t> data = PcmBytes(Tone(2.0));
  SampleReader reader;
  sample_reader_construct(&reader, 1, 48000, data.data(), static_cast<uint32_t>(data.size()), -1,
                          true);
  const float rate = static_cast<float>(state.range(0)) / 100.0f;
  reader.filtered = rate == 1.0f && state.range(1) == 0 ? 0 : 1;
  reader.rate_from = reader.rate_to = reader.rate_next = rate;
  sample_reader_reset_smoothing(&reader);
  float out[512];
  uint16_t t = 0;
  for (auto _ : state) {
    const TickContext tick = Tick(t++ & 1);
    benchmark::DoNotOptimize(pcm_reader_render_mono(&reader, out, &tick));
  }
  sample_reader_destroy(&reader);
}
BENCHMARK(BM_PcmTick)->Args({100, 0})->Args({100, 1})->Args({137, 1})->Args({390, 1});

// One ADPCM voice, one tick, at rate/100 (filtered).
void BM_AdpcmTick(benchmark::State& state) {
  const std::vector<uint8_t> data = prismora::samplec::EncodeAdpcm(Tone(2.0));
  SampleCursor cursor;
  sample_cursor_init(&cursor, 1, 48000, data.data(), static_cast<uint32_t>(data.size()), -1, true,
                     true);
  adpcm_cursor_start(&cursor);
  cursor.rate_from = cursor.rate_to = cursor.rate_next = static_cast<float>(state.range(0)) / 100.0f;
  float out[512];
  uint16_t t = 0;
  for (auto _ : state) {
    const TickContext tick = Tick(t++ & 1);
    benchmark::DoNotOptimize(adpcm_block_decode_a(&cursor, out, &tick));
  }
  adpcm_cursor_stop(&cursor);
}
BENCHMARK(BM_AdpcmTick)->Arg(100)->Arg(150)->Arg(390);

// 64 looping ADPCM voices at rate 1.5 (filtered), one tick: decoded (range 0 = 0) or skipped as
// voices nobody hears (1), mono (range 1 = 1) or stereo (2). The skip's cost against the decode's
// is what an inaudible voice saves.
void BM_AdpcmSixtyFourVoicesTick(benchmark::State& state) {
  constexpr int kVoices = 64;
  const bool skip = state.range(0) != 0;
  const uint32_t channels = static_cast<uint32_t>(state.range(1));
  prismora::samplec::Pcm pcm = Tone(2.0);
  if (channels == 2) {
    std::vector<float> stereo;
    for (float v : pcm.samples) stereo.insert(stereo.end(), {v, -v});
    pcm.samples = stereo;
    pcm.channels = 2;
  }
  const std::vector<uint8_t> data = prismora::samplec::EncodeAdpcm(pcm);
  std::vector<SampleCursor> cursors(kVoices);
  for (SampleCursor& c : cursors) {
    sample_cursor_init(&c, channels, 72000, data.data(), static_cast<uint32_t>(data.size()), -1,
                       true, true);
    adpcm_cursor_start(&c);
  }
  float out[512];
  uint16_t t = 0;
  for (auto _ : state) {
    const TickContext tick = Tick(t++ & 1);
    for (SampleCursor& c : cursors) {
      if (skip) {
        channels == 2 ? stereo_adpcm_cursor_skip(&c, &tick) : mono_adpcm_cursor_skip(&c, &tick);
      } else {
        channels == 2 ? adpcm_block_decode_b(&c, out, &tick) : adpcm_block_decode_a(&c, out, &tick);
      }
    }
    benchmark::DoNotOptimize(out);
  }
  for (SampleCursor& c : cursors) adpcm_cursor_stop(&c);
  state.SetLabel(skip ? "skip" : "decode");
}
BENCHMARK(BM_AdpcmSixtyFourVoicesTick)->ArgsProduct({{0, 1}, {1, 2}});

// N compressed voices (looping, each at its own place in the entry), one tick (256 frames) each
// and the frame's deferred releases, mono or stereo, at rate 1 and resampled at 1.5; and the
// bytes a second of each takes.
void BM_CompressedVoicesTick(benchmark::State& state) {
  prismora::samplec::Pcm pcm = Tone(2.0);
  const uint32_t channels = static_cast<uint32_t>(state.range(0));
  const int voices = static_cast<int>(state.range(1));
  const bool resampled = state.range(2) != 0;
  if (channels == 2) {
    std::vector<float> stereo;
    for (float s : pcm.samples) {
      stereo.push_back(s);
      stereo.push_back(-s);
    }
    pcm.samples = stereo;
    pcm.channels = 2;
  }
  prismora::samplec::OpusEntry entry;
  std::string error;
  prismora::samplec::EncodeOpus(pcm, 96000, true, &entry, &error);
  SampleSource source;
  source.type = kSampleTypeOpus;
  source.channels = channels;
  source.data = entry.data.data();
  source.data_size = static_cast<uint32_t>(entry.data.size());
  source.format = entry.format.data();
  source.format_bytes = static_cast<uint32_t>(entry.format.size());
  XmaSampleDesc desc;
  xma_desc_from_source(source, &desc);
  xma_deferred_releases().start();
  std::vector<XmaVoice> set(static_cast<size_t>(voices));
  for (int v = 0; v < voices; ++v) {
    xma_voice_construct(&set[v], nullptr, resampled ? 1 : 0, desc);
    set[v].rate_from = set[v].rate_to = resampled ? 1.5f : 1.0f;
    xma_voice_restart_at(&set[v], static_cast<uint32_t>(v) * 1500);
  }
  float out[512];
  XmaBlockParams params;
  for (auto _ : state) {
    for (XmaVoice& voice : set) benchmark::DoNotOptimize(xma_voice_render(&voice, out, params));
    xma_deferred_releases().xma_flush_deferred_releases();
  }
  for (XmaVoice& voice : set) {
    xma_voice_stop(&voice);
    xma_voice_destruct(&voice);
  }
  xma_deferred_releases().xma_flush_deferred_releases();
  state.counters["voice_ticks"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * voices, benchmark::Counter::kIsRate);
  state.counters["bytes_per_second"] = static_cast<double>(entry.data.size()) / 2.0;
}
BENCHMARK(BM_CompressedVoicesTick)
    ->ArgNames({"channels", "voices", "resampled"})
    ->Args({1, 1, 0})
    ->Args({2, 1, 0})
    ->Args({1, 16, 0})
    ->Args({2, 16, 0})
    ->Args({1, 64, 0})
    ->Args({2, 64, 1});

void BM_OpusEncodeSecond(benchmark::State& state) {
  const prismora::samplec::Pcm pcm = Tone(1.0);
  for (auto _ : state) {
    prismora::samplec::OpusEntry entry;
    std::string error;
    benchmark::DoNotOptimize(prismora::samplec::EncodeOpus(pcm, 64000, false, &entry, &error));
  }
}
BENCHMARK(BM_OpusEncodeSecond)->Unit(benchmark::kMillisecond);

// The encoder: one second of tone and noise.
void BM_AdpcmEncodeSecond(benchmark::State& state) {
  const prismora::samplec::Pcm pcm = Tone(1.0);
  for (auto _ : state) benchmark::DoNotOptimize(prismora::samplec::EncodeAdpcm(pcm));
}
BENCHMARK(BM_AdpcmEncodeSecond)->Unit(benchmark::kMillisecond);

// Bytes per second of mono sound by kind.
void BM_SizePerSecond(benchmark::State& state) {
  const prismora::samplec::Pcm pcm = Tone(1.0);
  size_t pcm_bytes = 0, adpcm_bytes = 0;
  for (auto _ : state) {
    pcm_bytes = PcmBytes(pcm).size();
    adpcm_bytes = prismora::samplec::EncodeAdpcm(pcm).size();
  }
  state.counters["pcm_bytes"] = static_cast<double>(pcm_bytes);
  state.counters["adpcm_bytes"] = static_cast<double>(adpcm_bytes);
}
BENCHMARK(BM_SizePerSecond)->Iterations(1);

struct StreamFile {
  StreamFile() {
    dir = std::filesystem::temp_directory_path() / "prismora-bench-streams";
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "s.bin", std::ios::binary) << std::string(4 << 20, '\x11');
    zev::kernel::SetGameDataRoot(dir);
  }
  std::filesystem::path dir;
};

// The service pass over all 6144 slots with `range(0)` streams open and flowing.
void BM_StreamServiceScan(benchmark::State& state) {
  static StreamFile file;
  StreamObject streamer;
  const int32_t request = streamer.stream_request_open("game:\\s.bin");
  for (int64_t i = 0; i < state.range(0); ++i) {
    streamer.stream_open(request, static_cast<uint32_t>(i) * 8192, static_cast<uint32_t>(i) * 8192,
                         static_cast<uint32_t>(i) * 8192 + 65536,
                         true, kStreamBlockPcm);
  }
  for (auto _ : state) streamer.stream_service();
}
BENCHMARK(BM_StreamServiceScan)->Arg(0)->Arg(64);

// Streams one worker keeps fed: `range(0)` streams each take a tick's 512 bytes per pass (5.3 ms
// of audio at 48 kHz mono 16-bit), the passes paced as the output thread paces them; starved
// reads after the first 20 passes are counted (run it pinned, e.g. taskset -c 0,1).
void BM_StreamsOneWorkerFeeds(benchmark::State& state) {
  static StreamFile file;
  StreamObject streamer;
  streamer.worker_start();
  const int32_t request = streamer.stream_request_open("game:\\s.bin");
  std::vector<int32_t> slots;
  for (int64_t i = 0; i < state.range(0); ++i) {
    slots.push_back(streamer.stream_open(request, static_cast<uint32_t>(i) * 16384,
                                         static_cast<uint32_t>(i) * 16384,
                                         static_cast<uint32_t>(i) * 16384 + 262144, true,
                                         kStreamBlockPcm));
  }
  uint64_t passes = 0, starved = 0;
  for (auto _ : state) {
    streamer.stream_service();
    for (int32_t slot : slots) {
      streamer.stream_fetch(slot, 512);
      if (passes > 20 && !streamer.stream_has_data(slot)) ++starved;
    }
    ++passes;
    std::this_thread::sleep_for(std::chrono::microseconds(5333));
  }
  state.counters["starved_reads"] = static_cast<double>(starved);
  streamer.worker_stop(1000);
}
BENCHMARK(BM_StreamsOneWorkerFeeds)->Arg(16)->Arg(64)->Arg(128)->Iterations(400);

}  // namespace

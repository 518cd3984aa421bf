// Sample-source costs on the audio thread, per engine tick (256 samples, 5.33 ms of sound):
// plain sources with constant inputs (the refresh only compares), polyphonic ADPCM sources with
// every voice resampling, polyphonic sources at rest, a sample set of 8 samples x 4 voices into
// one 32-input mixer, and the creation and destruction of an instance of 100 sources.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "audio/base/audio_diag.h"
#include "audio/engine/audio_engine.h"
#include "audio/graph/graph.h"
#include "audio/sources/resource_table.h"
#include "runtime/kernel/files.h"
#include "tools/aobjc/aobjc.h"
#include "tools/samplec/samplec.h"

namespace title {
namespace {

// Looping entries, so every voice keeps playing however long a benchmark runs.
constexpr const char* kSet =
    "set bench\n"
    "entry pcm pcm synth \"sine 440 1\" loop 0 end\n"
    "entry adpcm adpcm synth \"sine 440 1\" loop 0 end\n";

class Playing {
 public:
  explicit Playing(const std::string& program) {
    dir_ = std::filesystem::temp_directory_path() / ("prismora_bench_sources_" +
                                                      std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    std::ofstream(dir_ / "bench.txt") << kSet;
    std::string error;
    if (!prismora::samplec::CompileSets({(dir_ / "bench.txt").string()}, dir_.string(), &error)) {
      std::abort();
    }
    zev::kernel::SetGameDataRoot(dir_);
    table_.resource_table_add_search_path("game:\\");
    engine_ = audio_engine_create(AudioEngineParams{});
    g_audio_debug_print_hook = [](const char*) {};
    g_audio_error_print_hook = [](const char*) {};
    image_ = prismora::aobjc::Assemble({{"bench.txt", program}});
    if (!image_.errors.empty()) std::abort();
    graph_ = engine_->engine_graph_manager()->graph_manager_load_image(
        image_.image.data(), static_cast<uint32_t>(image_.image.size()), "bench", &table_, 2);
    if (!graph_) std::abort();
  }
  ~Playing() {
    if (instance_) graph_->graph_stop_instance(instance_);
    engine_->audio_render_callback();
    engine_->engine_graph_manager()->graph_manager_release_graph(graph_);
    engine_->audio_render_callback();
    audio_engine_destroy();
    std::filesystem::remove_all(dir_);
  }
  void Start() {
    instance_ = graph_->graph_create_instance();
    if (!instance_) std::abort();
    graph_->graph_start_instance(instance_);
    engine_->audio_render_callback();
  }
  // Plays every source op `plays` times.
  void PlayAll(int plays) {
    for (int p = 0; p < plays; ++p) {
      for (uint32_t i = 0; i < graph_->op_count(); ++i) {
        if (graph_->op(i)->command_count() == 2) graph_->op(i)->command(instance_, 0);
      }
      engine_->audio_render_callback();
    }
  }
  void Tick() { engine_->audio_render_callback(); }
  Graph* graph() { return graph_; }

 private:
  std::filesystem::path dir_;
  AudioResourceTable table_;
  AudioEngine* engine_ = nullptr;
  prismora::aobjc::Result image_;
  Graph* graph_ = nullptr;
  GraphInstance* instance_ = nullptr;
};

// `count` ops of the class, each named and played into a mix output of its own.
std::string Program(int count, const std::string& cls, const std::string& fields) {
  std::string out = "graph bench\n";
  for (int i = 0; i < count; ++i) {
    out += cls + " s" + std::to_string(i) + " " + fields + "\n";
    out += "mix1 o" + std::to_string(i) + " source s" + std::to_string(i) + "\n";
  }
  return out;
}

void BM_PlainSourcesPerTick(benchmark::State& state) {
  Playing playing(Program(static_cast<int>(state.range(0)), "source1",
                          "set bench entry pcm pitch 0 rate 1 level 0 gain 0.01 start 0 done -"));
  playing.Start();
  playing.PlayAll(1);
  for (auto _ : state) playing.Tick();
  state.counters["sources"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_PlainSourcesPerTick)->Arg(1)->Arg(100);

void BM_PolyAdpcmResampledPerTick(benchmark::State& state) {
  Playing playing(Program(16, "poly1",
                          "set bench entry adpcm voices 8 pitch 0.5 rate 1 level 0 gain 0.01 "
                          "done -"));
  playing.Start();
  playing.PlayAll(8);  // every voice of all 16 plays
  for (auto _ : state) playing.Tick();
  state.counters["voices"] = 128;
}
BENCHMARK(BM_PolyAdpcmResampledPerTick);

// Players at rest, as in the intro and the menus: 64 four-voice sources never played.
void BM_SilentPlayersPerTick(benchmark::State& state) {
  Playing playing(Program(64, "poly1",
                          "set bench entry pcm voices 4 pitch 0 rate 1 level 0 gain 0.01 "
                          "done -"));
  playing.Start();
  for (int t = 0; t < 4; ++t) playing.Tick();
  for (auto _ : state) playing.Tick();
  state.counters["voices"] = 256;
}
BENCHMARK(BM_SilentPlayersPerTick);

void BM_SampleSetPerTick(benchmark::State& state) {
  Playing playing(Program(1, "sampleset",
                          "voices 4 set bench entry pcm,adpcm,pcm,adpcm,pcm,adpcm,pcm,adpcm "
                          "select 0 pitch 0 rate 1 level 0 gain 0.01 done -"));
  playing.Start();
  playing.PlayAll(4);
  for (auto _ : state) playing.Tick();
}
BENCHMARK(BM_SampleSetPerTick);

void BM_InstanceOf100Sources(benchmark::State& state) {
  Playing playing(Program(100, "source1",
                          "set bench entry pcm pitch 0 rate 1 level 0 gain 1 start 0 done -"));
  for (auto _ : state) {
    GraphInstance* instance = playing.graph()->graph_create_instance();
    instance_flags_set(instance, kInstanceFinished);
    playing.graph()->graph_destroy_instance(instance);
  }
}
BENCHMARK(BM_InstanceOf100Sources);

}  // namespace
}  // namespace title

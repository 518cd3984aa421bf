// The cost of the title's sound content on the audio thread, per engine tick (256 samples,
// 5.33 ms of sound): all nine banks built from the shipped sources and running as one instance
// each, with only the front end's music playing, and in a busy game (a mode's bed and tension,
// the Attractor hum, and a shot, a kill and a pickup started every tick).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "audio/base/audio_diag.h"
#include "audio/engine/audio_engine.h"
#include "audio/graph/graph.h"
#include "audio/graph/interface_ops.h"
#include "audio/sources/resource_table.h"
#include "runtime/kernel/files.h"
#include "tools/aobjc/aobjc.h"
#include "tools/samplec/samplec.h"

namespace title {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> Sources(const char* folder) {
  std::vector<std::string> files;
  for (const fs::directory_entry& e :
       fs::directory_iterator(fs::path(PRISMORA_SOURCE_DIR) / "content" / "audio" / folder)) {
    if (e.path().extension() == ".txt" && e.path().filename() != "CMakeLists.txt") {
      files.push_back(e.path().string());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

class NineBanks {
 public:
  NineBanks() {
    dir_ = fs::temp_directory_path() / ("prismora_bench_banks_" + std::to_string(::getpid()));
    std::string error;
    if (!prismora::samplec::CompileSets(Sources("samples"), dir_.string(), &error)) std::abort();
    zev::kernel::SetGameDataRoot(dir_);
    table_.resource_table_add_search_path("game:\\");
    engine_ = audio_engine_create(AudioEngineParams{});
    g_audio_debug_print_hook = [](const char*) {};
    g_audio_error_print_hook = [](const char*) {};
    for (const std::string& source : Sources("banks")) {
      std::string text;
      {
        std::FILE* f = std::fopen(source.c_str(), "rb");
        if (!f) std::abort();
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) text.append(buffer, n);
        std::fclose(f);
      }
      const prismora::aobjc::Result image = prismora::aobjc::Assemble({{source, text}});
      if (!image.errors.empty()) std::abort();
      Graph* graph = engine_->engine_graph_manager()->graph_manager_load_image(
          image.image.data(), static_cast<uint32_t>(image.image.size()), "bank", &table_, 2);
      if (!graph) std::abort();
      GraphInstance* instance = graph->graph_create_instance();
      if (!instance) std::abort();
      graph->graph_start_instance(instance);
      banks_.push_back({graph, instance});
    }
    engine_->audio_render_callback();
  }
  ~NineBanks() {
    for (const Bank& b : banks_) b.graph->graph_stop_instance(b.instance);
    engine_->audio_render_callback();
    for (const Bank& b : banks_) {
      engine_->engine_graph_manager()->graph_manager_release_graph(b.graph);
    }
    engine_->audio_render_callback();
    audio_engine_destroy();
    fs::remove_all(dir_);
  }
  // Triggers the cue on every bank that defines it; posted for the next tick.
  void Cue(const char* name) {
    for (const Bank& b : banks_) {
      if (AudioOp* op = b.graph->graph_find_kind_4(name)) {
        engine_post_trigger(static_cast<CueOp*>(op), b.instance);
      }
    }
  }
  void Control(const char* name, float value) {
    for (const Bank& b : banks_) {
      if (AudioOp* op = b.graph->graph_find_kind_1(name)) {
        engine_post_set_control(static_cast<ControlOp*>(op), b.instance, value);
      }
    }
  }
  void Tick() { engine_->audio_render_callback(); }

 private:
  struct Bank {
    Graph* graph;
    GraphInstance* instance;
  };
  fs::path dir_;
  AudioResourceTable table_;
  AudioEngine* engine_ = nullptr;
  std::vector<Bank> banks_;
};

void BM_NineBanksFrontEndMusic(benchmark::State& state) {
  NineBanks banks;
  banks.Cue("frontend_music");
  banks.Tick();
  for (auto _ : state) banks.Tick();
}
BENCHMARK(BM_NineBanksFrontEndMusic)->Unit(benchmark::kMicrosecond);

void BM_NineBanksBusyGame(benchmark::State& state) {
  NineBanks banks;
  banks.Cue("music_mode_0");
  banks.Control("time_left", 5.0f);
  banks.Control("attractor_level_1", 0.7f);
  banks.Tick();
  for (auto _ : state) {
    banks.Cue("player_shot");
    banks.Cue("enemy_kill");
    banks.Cue("pickup_collect_a");
    banks.Tick();
  }
}
BENCHMARK(BM_NineBanksBusyGame)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace title

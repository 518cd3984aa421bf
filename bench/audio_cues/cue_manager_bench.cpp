// The cue manager's per-call costs with nine banks open on an unstarted engine: a cue played on
// several banks, a control set on all of them, and the whole per-frame control update. Each call
// is a fixed walk over the records; the allocations per call are reported (expected 0).
#include <benchmark/benchmark.h>

#include <string>

#include "audio/base/audio_diag.h"
#include "audio/cues/audio_bank_record.h"
#include "audio/cues/audio_services.h"
#include "audio/cues/bank_loading.h"
#include "audio/cues/cue_interface.h"
#include "audio/cues/cue_record.h"
#include "audio/engine/audio_engine.h"
#include "audio/engine/graph_manager.h"
#include "bench/support/allocation_counter.h"
#include "flow/audio_controls/audio_control_update.h"
#include "tools/aobjc/aobjc.h"

namespace title {
namespace {

constexpr AudioNameEntry kCues[] = {{1, "hit"}, {2, "boom"}, {0, nullptr}};
constexpr AudioNameEntry kControls[] = {
    {0, "c0"},   {1, "c1"},   {2, "c2"},   {8, "c8"},   {9, "c9"},   {10, "c10"},
    {11, "c11"}, {12, "c12"}, {13, "c13"}, {14, "c14"}, {15, "c15"}, {17, "c17"},
    {18, "c18"}, {19, "c19"}, {20, "c20"}, {21, "c21"}, {0, nullptr}};
constexpr AudioNameEntry kOutputs[] = {{0, nullptr}};

// Every bank defines both cues and every control: the widest walk.
class NineBanks : public EngineCueEngine {
 public:
  explicit NineBanks(AudioEngine* engine) : EngineCueEngine(engine, nullptr) {
    std::string text = "graph bank\ncounter hits\ncue hit target hits\ncue boom target hits\n";
    for (const AudioNameEntry* e = kControls; e->name; ++e) {
      text += std::string("control ") + e->name + " default 0\n";
    }
    image_ = prismora::aobjc::Assemble({{"bank", text}}).image;
  }
  Graph* load_graph(const char*, const char* graph_name) override {
    return engine()->engine_graph_manager()->graph_manager_load_image(
        image_.data(), static_cast<uint32_t>(image_.size()), graph_name, nullptr,
        kBankTickDivider);
  }
  void wait_ms(uint32_t) override {}

 private:
  std::vector<uint8_t> image_;
};

struct World {
  World() {
    g_audio_error_print_hook = [](const char*) {};  // a full ring would report; the loop drains
    engine = audio_engine_create(AudioEngineParams{});
    cues = std::make_unique<NineBanks>(engine);
    audio_vocabulary_set(&vocabulary);
    audio_cue_engine_set(cues.get());
    audio_bank_open(&audio_banks().master, "master", "master");
    audio_banks_load();
  }
  // Keeps the ring from filling: one render callback executes what was posted.
  void Drain() { engine->audio_render_callback(); }

  AudioVocabulary vocabulary{kCues, kControls, kOutputs, &kAudioBankNames};
  AudioEngine* engine = nullptr;
  std::unique_ptr<NineBanks> cues;
};

World& Shared() {
  static World world;
  return world;
}

template <typename Call>
void Run(benchmark::State& state, Call call) {
  World& w = Shared();
  const uint64_t before = bench_support::allocation_count();
  uint64_t calls = 0;
  for (auto _ : state) {
    call();
    if (++calls % 16 == 0) {
      state.PauseTiming();
      w.Drain();
      audio_cues_clear();
      state.ResumeTiming();
    }
  }
  state.counters["allocs/call"] =
      benchmark::Counter(static_cast<double>(bench_support::allocation_count() - before) /
                         static_cast<double>(calls ? calls : 1));
}

void BM_PlayCueOnEightBanks(benchmark::State& state) { Run(state, [] { audio_play_cue(cue_from_number(1)); }); }
BENCHMARK(BM_PlayCueOnEightBanks);

// A value that changes every call (each bank posts it) and one that never does (none posts).
void BM_SetControlOnNineBanks(benchmark::State& state) {
  Run(state, [] {
    static float value = 0.0f;
    value = value == 0.5f ? 0.25f : 0.5f;
    audio_set_control(9, value);
  });
}
BENCHMARK(BM_SetControlOnNineBanks);

void BM_SetControlUnchanged(benchmark::State& state) {
  Run(state, [] { audio_set_control(9, 0.5f); });
}
BENCHMARK(BM_SetControlUnchanged);

void BM_FrameControlUpdate(benchmark::State& state) { Run(state, [] { audio_update(); }); }
BENCHMARK(BM_FrameControlUpdate);

}  // namespace
}  // namespace title

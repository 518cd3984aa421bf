// CPU cost of the stroke font: measuring and drawing per glyph (with the vertices each glyph
// writes), and a busy page of 300 glyphs in 20 lines as the front end draws it each frame.
#include <string>

#include <benchmark/benchmark.h>

#include "render/batch/quad_batch.h"
#include "render/text/stroke_text.h"
#include "render/batch/vertex_ring.h"
#include "render/batch/wide_lines.h"

namespace {

using title::QuadBatch;

const title::Vec4 kWhite{1, 1, 1, 1};

// Capitals, small capitals, digits, accents and punctuation, like the game's texts.
const char kSample[] =
    "PLAYER 1  Score 1,234,567  \xC9" "TAPE 3  Vies: 2  \xA1" "Bien jou\xE9!";

void OpenTextPair() {
  for (QuadBatch* b : {&title::text_line_core_batch, &title::text_line_halo_batch}) {
    title::quad_batch_reset(*b);
    title::quad_batch_begin(*b);
  }
}

void SetUpText() {
  title::vertex_ring_create();
  title::text_init();
  title::wide_line_width.value = 2.0f;
  title::wide_line_width_scale = 1.0f;
}

void TearDownText() {
  for (QuadBatch* b : {&title::text_line_core_batch, &title::text_line_halo_batch}) {
    title::quad_batch_reset(*b);
  }
  title::vertex_ring_destroy();
}

void BM_TextMeasurePerGlyph(benchmark::State& state) {
  SetUpText();
  const auto glyphs = static_cast<int64_t>(sizeof kSample - 1);
  for (auto _ : state) benchmark::DoNotOptimize(title::text_measure(kSample));
  state.SetItemsProcessed(state.iterations() * glyphs);
  TearDownText();
}
BENCHMARK(BM_TextMeasurePerGlyph);

// Items are glyphs; "vertices_per_glyph" counts core and cap vertices together.
void BM_TextDrawPerGlyph(benchmark::State& state) {
  SetUpText();
  const auto glyphs = static_cast<int64_t>(sizeof kSample - 1);
  uint32_t vertices = 0;
  for (auto _ : state) {
    OpenTextPair();
    title::text_printf(10, 10, 12, 16, kWhite, "%s", kSample);
    vertices = title::text_line_core_batch.used + title::text_line_halo_batch.used;
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * glyphs);
  state.counters["vertices_per_glyph"] = static_cast<double>(vertices) / glyphs;
  TearDownText();
}
BENCHMARK(BM_TextDrawPerGlyph);

// 20 lines of 15 glyphs; three in four are centred, right-aligned or fitted, so measured first.
void BM_TextBusyPage(benchmark::State& state) {
  SetUpText();
  const std::string line = std::string(kSample).substr(0, 15);
  for (auto _ : state) {
    OpenTextPair();
    for (int i = 0; i < 20; ++i) {
      const float y = 20.0f + 16.0f * i;
      const char* t = line.c_str();
      switch (i % 4) {
        case 0:
          title::text_printf(20, y, 10, 14, kWhite, "%s", t);
          break;
        case 1:
          title::text_printf_centred(320, y, 10, 14, kWhite, "%s", t);
          break;
        case 2:
          title::text_printf_right(620, y, 10, 14, kWhite, "%s", t);
          break;
        default:
          title::text_printf_fit(20, y, 10, 14, 120, kWhite, "%s", t);
          break;
      }
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 300);
  TearDownText();
}
BENCHMARK(BM_TextBusyPage);

void BM_NumberGrouping(benchmark::State& state) {
  int64_t n = 1234567890123;
  for (auto _ : state) {
    benchmark::DoNotOptimize(title::number_to_text_grouped_in(n, 1));
    n += 7919;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_NumberGrouping);

}  // namespace

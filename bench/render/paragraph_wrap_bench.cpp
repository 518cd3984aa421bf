// CPU time of wrapped paragraphs at their largest: a 767-character text broken into lines, and
// the same text formatted, wrapped and drawn into the text pair, as a help page does each frame.
#include <string>

#include <benchmark/benchmark.h>

#include "render/batch/quad_batch.h"
#include "render/text/stroke_text.h"
#include "render/text/text_paragraph.h"
#include "render/batch/vertex_ring.h"
#include "render/batch/wide_lines.h"

namespace {

// Words of mixed lengths with a highlighted one now and then, cut to 767 characters.
std::string ParagraphText() {
  const char* words[] = {"PRESS", "[FIRE]", "TO", "LAUNCH", "A", "BOMB", "THAT", "CLEARS",
                         "EVERY", "SHAPE", "ON", "THE", "GRID", "AND", "RESETS", "MULTIPLIER"};
  std::string text;
  for (size_t i = 0; text.size() < 767; ++i) {
    text += words[i % (sizeof words / sizeof words[0])];
    text += ' ';
  }
  text.resize(767);
  return text;
}

void BM_WrapParagraph767(benchmark::State& state) {
  title::text_init();
  const std::string text = ParagraphText();
  title::TextSpan spans[title::kParagraphLines];
  int32_t lines = 0;
  for (auto _ : state) {
    lines = title::text_wrap(spans, title::kParagraphLines, text.c_str(), 4.0f, 300.0f);
    benchmark::DoNotOptimize(spans);
  }
  state.counters["lines"] = lines;
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_WrapParagraph767);

void BM_DrawParagraph767(benchmark::State& state) {
  title::text_init();
  title::vertex_ring_create();
  title::wide_line_width.value = 1.0f;
  title::wide_line_width_scale = 1.0f;
  const std::string text = ParagraphText();
  title::QuadBatch& core = title::text_line_core_batch;
  title::QuadBatch& halo = title::text_line_halo_batch;
  for (auto _ : state) {
    title::quad_batch_reset(core);
    title::quad_batch_reset(halo);
    title::quad_batch_begin(core);
    title::quad_batch_begin(halo);
    title::text_printf_wrapped(20.0f, 20.0f, 4.0f, 8.0f, 2.0f, title::kParagraphJustified,
                               title::kParagraphTop, 300.0f, {1, 1, 1, 1}, "%s", text.c_str());
    title::quad_batch_end(core);
    title::quad_batch_end(halo);
    benchmark::ClobberMemory();
  }
  uint32_t vertices = 0;
  for (uint32_t i = 0; i < core.chunk_count; ++i) vertices += core.chunks[i].vertex_count;
  state.counters["core_vertices"] = vertices;
  title::quad_batch_reset(core);
  title::quad_batch_reset(halo);
  title::vertex_ring_destroy();
}
BENCHMARK(BM_DrawParagraph767);

}  // namespace

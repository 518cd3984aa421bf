// CPU time of building the glow-line batches: N glow lines (core and halo quads) written into
// open batches, as the object walk does each frame, and the glow sprites beside them. Counters
// give the chunks each batch needs and the vertex bytes written per frame.
#include <cmath>

#include <benchmark/benchmark.h>

#include "render/batch/glow_lines.h"
#include "render/batch/quad_batch.h"
#include "render/batch/vertex_ring.h"
#include "render/device/renderer_globals.h"

namespace {

using title::QuadBatch;
using title::Vec4;

void BM_GlowLineBatchBuild(benchmark::State& state) {
  const auto lines = static_cast<uint32_t>(state.range(0));
  title::vertex_ring_create();
  title::renderer_globals_reset();  // the glow half widths at their defaults
  QuadBatch& core = title::object_glow_core_batch;
  QuadBatch& halo = title::object_glow_halo_batch;
  for (auto _ : state) {
    title::quad_batch_reset(core);
    title::quad_batch_reset(halo);
    title::quad_batch_begin(core);
    title::quad_batch_begin(halo);
    for (uint32_t i = 0; i < lines; ++i) {
      const float a = static_cast<float>(i) * 0.01f;
      const Vec4 p0{std::cos(a) * 300.0f, std::sin(a) * 200.0f, 0.0f, 0.0f};
      const Vec4 p1{p0.x + 12.0f, p0.y - 7.0f, 0.0f, 0.0f};
      title::draw_glow_line(p0, p1, {1.0f, 0.6f, 0.2f, 1.0f}, 1.0f);
    }
    title::quad_batch_end(core);
    title::quad_batch_end(halo);
    benchmark::ClobberMemory();
  }
  state.counters["core_chunks"] = core.chunk_count;
  state.counters["halo_chunks"] = halo.chunk_count;
  state.counters["ring_buffers"] = title::vertex_ring_size();
  state.counters["bytes_per_frame"] = static_cast<double>(lines) * 12 * sizeof(title::LineVertex);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * lines);
  title::quad_batch_reset(core);
  title::quad_batch_reset(halo);
  title::vertex_ring_destroy();
}
BENCHMARK(BM_GlowLineBatchBuild)->Arg(1000)->Arg(5000)->Arg(20000);

void BM_GlowSpriteBatchBuild(benchmark::State& state) {
  const auto sprites = static_cast<uint32_t>(state.range(0));
  title::vertex_ring_create();
  QuadBatch& batch = title::glow_sprite_batch;
  for (auto _ : state) {
    title::quad_batch_reset(batch);
    title::quad_batch_begin(batch);
    for (uint32_t i = 0; i < sprites; ++i) {
      title::draw_glow_sprite({static_cast<float>(i % 640), static_cast<float>(i / 640), 0, 0},
                              {1.0f, 1.0f, 1.0f, 1.0f}, 4.0f);
    }
    title::quad_batch_end(batch);
    benchmark::ClobberMemory();
  }
  state.counters["chunks"] = batch.chunk_count;
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * sprites);
  title::quad_batch_reset(batch);
  title::vertex_ring_destroy();
}
BENCHMARK(BM_GlowSpriteBatchBuild)->Arg(1000)->Arg(5000);

}  // namespace

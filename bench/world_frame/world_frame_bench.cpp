// The world's per-frame cost: particles plus grid rows on 1 to 6 workers at several pool sizes,
// with and without the 32 point forces and a full hash; the bare hand-shake; the join of the
// workers on shutdown; worker 0's extra tasks; the grid rows alone with flush-to-zero on and off;
// the bytes the frame leaves for upload and the allocations a frame makes after start-up. Run
// under `taskset` to pin the core count.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <ctime>
#include <cstdlib>
#include <new>

#include <benchmark/benchmark.h>

#include "bench/support/allocation_counter.h"
#include "foundation/global_construction.h"
#include "foundation/random.h"
#include "render/device/physical_resources.h"
#include "foundation/frame_clock.h"
#include "runtime/kernel/crt.h"
#include "world/arena.h"
#include "world/background_points.h"
#include "world/debris.h"
#include "world/effects.h"
#include "world/floating_texts.h"
#include "world/grid_model.h"
#include "world/particle_frame.h"
#include "world/particles.h"
#include "world/world_tunables.h"

namespace {

using namespace title;

struct World {
  World() {
    const InitializerBlock blocks[] = {world_initializers()};
    globals_construct(blocks);
    frame_time = 1.0f / 60.0f;
    grid_points_create();
    grid_buffers_create();  // the index buffer needs a device; the bench never draws
    arena_setup();
    grid_fade = 1.0f;
    for (uint32_t i = 0; i < kFrameSlots * kParticleWorkers; ++i) {
      particle_line_buffers[i] = vertex_buffer_create_physical(kParticleLineBufferBytes);
      particle_sprite_buffers[i] = vertex_buffer_create_physical(kParticleSpriteBufferBytes);
    }
    debris_system_init_checked();
    background_points_start();
  }
};

World& TheWorld() {
  static World world;
  return world;
}

WorldSources& Sources(bool forces, bool full_hash) {
  static auto* s = new WorldSources{};
  *s = WorldSources{};
  if (forces) {
    s->attractor_count = 32;
    for (int i = 0; i < 32; ++i) {
      s->attractors[i] = {-400.0f + 25.0f * i, (i % 2 ? 120.0f : -120.0f), 1.0f, 1, 0,
                          static_cast<uint8_t>(i % 8 == 0), 0};
    }
  }
  if (full_hash) {
    s->bullet_count = 1200;  // each covers several cells: more than the hash holds
    for (int i = 0; i < 1200; ++i) {
      s->bullets[i] = {-450.0f + 0.75f * i, -300.0f + 0.5f * i, 40.0f, 0};
    }
  }
  return *s;
}

void TopUp(ParticlePool* pool, int32_t target) {
  const int32_t live = particle_pool_live_count(pool);
  for (int32_t i = live; i < target; ++i) {
    const float a = static_cast<float>(i) * 0.37f;
    particle_pool_alloc(pool, {0.0f, 0.0f, 0.0f, 0.0f},
                        {4.0f * std::cos(a), 4.0f * std::sin(a), 0.5f, 0.0f}, {1, 0.5f, 0.2f, 0});
  }
}

// Each worker's own CPU clock, sampled by the grid-share hook every frame (the hook runs on every
// worker): the figures a loaded machine cannot distort. A worker's slot is fixed at its first
// sample.
constexpr int kMaxSampledWorkers = kParticleWorkerMax;
std::atomic<int> sampled_workers{0};
double worker_cpu_first_us[kMaxSampledWorkers];
double worker_cpu_last_us[kMaxSampledWorkers];
thread_local int worker_slot = -1;

double ThreadCpuUs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

void SampleWorkerCpu() {
  if (worker_slot < 0) {
    worker_slot = sampled_workers.fetch_add(1);
    if (worker_slot >= kMaxSampledWorkers) return;
    worker_cpu_first_us[worker_slot] = ThreadCpuUs();
  }
  if (worker_slot < kMaxSampledWorkers) worker_cpu_last_us[worker_slot] = ThreadCpuUs();
}

void GridShare(void*, int32_t worker, int32_t workers) {
  grid_integrate_worker_share(worker, workers);
  SampleWorkerCpu();
}
void Worker0Tasks(void*) {
  debris_update_entry();
  floating_texts_update();
  background_points_fill();
}

// Particle and grid update per frame. Args: workers, particles, point forces (0/1), full hash.
void BM_ParticleAndGridFrame(benchmark::State& state) {
  TheWorld();
  const auto workers = static_cast<int32_t>(state.range(0));
  const auto particles = static_cast<int32_t>(state.range(1));
  WorldSources& sources = Sources(state.range(2) != 0, state.range(3) != 0);
  ParticlePool* pool =
      particle_pool_create(kParticleListCount, workers, &particle_vertex_targets);
  pool->hooks = {GridShare, Worker0Tasks, nullptr};
  sampled_workers.store(0);
  int64_t allocs = 0;
  int64_t frames = 0;
  for (auto _ : state) {
    state.PauseTiming();
    TopUp(pool, particles);
    state.ResumeTiming();
    const int64_t before = bench_support::allocation_count();
    grid_begin_frame(sources);
    particle_frame_index = (particle_frame_index + 1) % kFrameSlots;
    particle_pool_kick_and_wait(pool, sources);
    grid_end_frame();
    allocs += bench_support::allocation_count() - before;
    ++frames;
  }
  int64_t written = 0;
  for (int32_t c : particle_counts) written += c;
  // What the draws upload: the particles' line and sprite quads, the grid's two layers and the
  // point field.
  state.counters["upload_bytes"] = static_cast<double>(
      written * 4 * (kParticleLineStride + kParticleSpriteStride) + kGridLineBufferBytes +
      kGridPointBufferBytes + kBackgroundPointBufferBytes);
  state.counters["allocs_per_frame"] = static_cast<double>(allocs) / static_cast<double>(frames);
  state.counters["hash_items"] = grid_hash.item_count;
  // Per frame: the busiest worker's CPU time and all workers' together. One worker's figure
  // over the busiest of six is the speed-up the split allows whatever else the machine runs (a
  // worker's short spin before it sleeps counts as its time).
  double busiest = 0;
  double all = 0;
  const int sampled = std::min(sampled_workers.load(), kMaxSampledWorkers);
  for (int w = 0; w < sampled; ++w) {
    const double used = worker_cpu_last_us[w] - worker_cpu_first_us[w];
    busiest = std::max(busiest, used);
    all += used;
  }
  state.counters["worker_cpu_us_busiest"] = busiest / static_cast<double>(frames);
  state.counters["worker_cpu_us_all"] = all / static_cast<double>(frames);
  state.counters["workers_started"] = pool->worker_count;
  particle_pool_delete(pool);
}
BENCHMARK(BM_ParticleAndGridFrame)
    ->ArgNames({"workers", "particles", "forces", "full_hash"})
    ->ArgsProduct({{1, 4, 6}, {0, 4096, 16384, 32768}, {0, 1}, {0}})
    ->Args({1, 32768, 1, 1})
    ->Args({6, 32768, 1, 1})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

// The hand-shake alone: an empty pool, no grid, no extra tasks.
void BM_Handshake(benchmark::State& state) {
  TheWorld();
  ParticlePool* pool = particle_pool_create(kParticleListCount, static_cast<int32_t>(state.range(0)),
                                            &particle_vertex_targets);
  WorldSources& sources = Sources(false, false);
  for (auto _ : state) particle_pool_kick_and_wait(pool, sources);
  particle_pool_delete(pool);
}
BENCHMARK(BM_Handshake)->Arg(1)->Arg(6)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Orderly shutdown: the quit flag and the join of every parked worker, timed apart from the
// start (which waits for each worker's first ready report).
void BM_StopAndJoin(benchmark::State& state) {
  TheWorld();
  WorldSources& sources = Sources(false, false);
  for (auto _ : state) {
    state.PauseTiming();
    ParticlePool* pool = particle_pool_create(
        kParticleListCount, static_cast<int32_t>(state.range(0)), &particle_vertex_targets);
    particle_pool_kick_and_wait(pool, sources);  // every worker has run once and parked
    state.ResumeTiming();
    particle_pool_delete(pool);
  }
}
BENCHMARK(BM_StopAndJoin)->Arg(1)->Arg(6)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Worker 0's extras (debris with a full pool, texts, the point field) against one worker's grid
// share of the rows, on the calling thread.
void BM_WorkerZeroExtras(benchmark::State& state) {
  TheWorld();
  while (debris_pool->count < debris_pool->capacity) {
    debris_add(debris_pool, {0, 0, 0, 1}, {30, 10, 0, 0}, {5, 5, 0, 1}, {-20, 10, 0, 0},
               {1, 1, 1, 1});
  }
  for (auto _ : state) {
    debris_pool->count = debris_pool->capacity;
    for (int32_t i = 0; i < debris_pool->count; ++i) debris_pool->fragments[i].life = 1.0f;
    Worker0Tasks(nullptr);
  }
}
BENCHMARK(BM_WorkerZeroExtras)->Unit(benchmark::kMicrosecond);

// The point field's frame alone (its twinkle and colours into the next buffer): it runs every
// frame, the intro and the menus included, where it is the title thread's largest item.
void BM_PointFieldFill(benchmark::State& state) {
  TheWorld();
  for (auto _ : state) background_points_fill();
}
BENCHMARK(BM_PointFieldFill)->Unit(benchmark::kMicrosecond);

// The same from caches another 4 MB of work has filled, as the paced program finds them after
// a frame's sleep.
void BM_PointFieldFillCold(benchmark::State& state) {
  TheWorld();
  static char other_work[4 << 20];
  for (auto _ : state) {
    state.PauseTiming();
    for (size_t i = 0; i < sizeof other_work; i += 64) other_work[i] = static_cast<char>(i);
    benchmark::ClobberMemory();
    state.ResumeTiming();
    background_points_fill();
  }
}
BENCHMARK(BM_PointFieldFillCold)->Unit(benchmark::kMicrosecond);

// The grid's rows alone on the calling thread, flush-to-zero on (1) or off (0), with a decaying
// dent that runs the velocities into denormals.
void BM_GridRowsFlushToZero(benchmark::State& state) {
  TheWorld();
  const bool flush = state.range(0) != 0;
  const uint32_t saved = zev::kernel::crt::_controlfp(0, 0);
  zev::kernel::crt::_controlfp(flush ? zev::kernel::crt::kDnFlush : 0u, zev::kernel::crt::kMcwDn);
  WorldSources& sources = Sources(false, false);
  arena_setup();
  for (int32_t i = 0; i < kGridPointCount; ++i) {
    grid_points[i].velocity[0] = 1e-30f * static_cast<float>(i % 7);
    grid_points[i].velocity[1] = -1e-30f * static_cast<float>(i % 5);
  }
  for (auto _ : state) {
    grid_begin_frame(sources);
    grid_integrate_rows(grid_state, 0, 1);
    grid_end_frame();
  }
  zev::kernel::crt::_controlfp(saved, zev::kernel::crt::kMcwDn);
}
BENCHMARK(BM_GridRowsFlushToZero)->ArgName("ftz")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

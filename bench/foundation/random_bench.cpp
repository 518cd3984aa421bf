// The random helpers per call; every call but the sphere's costs a fixed number of draws.
#include <benchmark/benchmark.h>

#include "foundation/random.h"

namespace title {
namespace {

// One generator, seeded on the first call and shared by the benchmarks that ask for it. Its state
// carries over between them, so the numbers one of them draws depend on what ran before.
MtRandom& Seeded() {
  static MtRandom g = [] {
    MtRandom r{};
    rng_seed(r, 5489);
    return r;
  }();
  return g;
}

void BM_NextU32(benchmark::State& state) {
  MtRandom& g = Seeded();
  for (auto _ : state) benchmark::DoNotOptimize(rng_next_u32(g));
}
BENCHMARK(BM_NextU32);

void BM_Float(benchmark::State& state) {
  MtRandom& g = Seeded();
  for (auto _ : state) benchmark::DoNotOptimize(rng_float(g, 2.0f));
}
BENCHMARK(BM_Float);

void BM_FloatSigned(benchmark::State& state) {
  MtRandom& g = Seeded();
  for (auto _ : state) benchmark::DoNotOptimize(rng_float_signed(g, 2.0f));
}
BENCHMARK(BM_FloatSigned);

void BM_Vec3InCube(benchmark::State& state) {
  MtRandom& g = Seeded();
  Vec4 v;
  for (auto _ : state) {
    rng_vec3_in_cube(v, g, 3.0f);
    benchmark::DoNotOptimize(v);
  }
}
BENCHMARK(BM_Vec3InCube);

void BM_Vec3InSphere(benchmark::State& state) {
  MtRandom& g = Seeded();
  Vec4 v;
  for (auto _ : state) {
    // The number of draws varies from point to point, so the reported time is an average over many
    // points.
    rng_vec3_in_sphere(v, g, 3.0f);
    benchmark::DoNotOptimize(v);
  }
}
BENCHMARK(BM_Vec3InSphere);

void BM_PointInSquare(benchmark::State& state) {
  MtRandom& g = Seeded();
  Point2 p;
  for (auto _ : state) {
    rng_point_in_square(p, g, 3.0f);
    benchmark::DoNotOptimize(p);
  }
}
BENCHMARK(BM_PointInSquare);

void BM_IntRange(benchmark::State& state) {
  MtRandom& g = Seeded();
  for (auto _ : state) benchmark::DoNotOptimize(rng_int_range(g, 1000, 1500));
}
BENCHMARK(BM_IntRange);

void BM_AxisDirection(benchmark::State& state) {
  // The helper takes no generator argument, so the seed goes to game_rng instead of Seeded(). It
  // is set again each time the library calls this function, so every run starts from the same
  // state.
  rng_seed(game_rng, 5489);
  Vec4 v;
  for (auto _ : state) {
    rng_axis_direction(v, 1.0f);
    benchmark::DoNotOptimize(v);
  }
}
BENCHMARK(BM_AxisDirection);

}  // namespace
}  // namespace title

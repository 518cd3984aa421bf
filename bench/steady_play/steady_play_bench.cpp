// Scripted four-player games of the real program (tests/harness/steady_play_game.h).
//
// BM_SteadyPlayAllocations: heap allocations (every thread, every library) of frames 300 to 899
// of a paced game, as a player runs it (argument: 1 for the debug log level). The music's packets
// follow the audio clock, so only a paced run makes as many as play does. With
// PRISMORA_ALLOCATION_TRACE=1 in the environment, the child prints a stack for each counted
// allocation (to find the code that made it).
// BM_HeavyFrame: the same game with 300 enemies kept alive, the players invulnerable and the
// particle pool kept near full, unpaced; the title thread's CPU time per frame (its own clock, so
// other load on the machine does not count) and the whole process's (the six workers included).
// Both report the child's peak resident memory.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "tests/harness/steady_play_game.h"

namespace {

bool Play(benchmark::State& state, const harness::SteadyPlayOptions& options,
          harness::SteadyPlayFigures& figures, rusage& usage) {
  std::string error;
  if (!harness::PlaySteadyGame(options, &figures, &usage, &error)) {
    state.SkipWithError(error.c_str());
    return false;
  }
  return true;
}

void BM_SteadyPlayAllocations(benchmark::State& state) {
  for (auto _ : state) {
    static harness::SteadyPlayFigures figures;
    rusage usage{};
    harness::SteadyPlayOptions options;
    options.log_level = state.range(0) != 0 ? "debug" : "info";
    if (!Play(state, options, figures, usage)) return;
    const auto frames = static_cast<double>(options.counted_frames);
    state.counters["allocs_total"] = static_cast<double>(figures.allocations);
    state.counters["allocs_per_frame"] = static_cast<double>(figures.allocations) / frames;
    state.counters["frames_that_allocated"] = static_cast<double>(figures.frames_that_allocated);
    state.counters["most_in_one_frame"] = static_cast<double>(figures.most_in_one_frame);
    state.counters["peak_rss_mb"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
  }
}
BENCHMARK(BM_SteadyPlayAllocations)->ArgName("debug")->Arg(0)->Arg(1)->Iterations(1)
    ->Unit(benchmark::kMillisecond);

void BM_HeavyFrame(benchmark::State& state) {
  for (auto _ : state) {
    static harness::SteadyPlayFigures figures;
    rusage usage{};
    harness::SteadyPlayOptions options;
    options.load = harness::SteadyPlayLoad::kHeavy;
    options.paced = false;
    options.first_counted = 181;
    options.record_allocations = false;  // recording stacks would cost the frames time
    if (!Play(state, options, figures, usage)) return;
    const size_t n = options.counted_frames;
    std::vector<double> cpu(figures.title_cpu_ms, figures.title_cpu_ms + n);
    std::sort(cpu.begin(), cpu.end());
    double sum = 0;
    for (double c : cpu) sum += c;
    state.counters["title_cpu_ms_mean"] = sum / static_cast<double>(n);
    state.counters["title_cpu_ms_median"] = cpu[n / 2];
    state.counters["title_cpu_ms_p90"] = cpu[n * 9 / 10];
    state.counters["process_cpu_ms_per_frame"] = figures.process_cpu_ms / static_cast<double>(n);
    std::vector<int32_t> enemies(figures.enemies, figures.enemies + n);
    std::vector<int32_t> particles(figures.particles, figures.particles + n);
    std::sort(enemies.begin(), enemies.end());
    std::sort(particles.begin(), particles.end());
    state.counters["enemies_median"] = enemies[n / 2];
    state.counters["particles_median"] = particles[n / 2];
    state.counters["particles_p10"] = particles[n / 10];
    state.counters["peak_rss_mb"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
  }
}
BENCHMARK(BM_HeavyFrame)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

// CPU cost of one frame's view transforms: the scene view as often as the object fill, the scene
// and overlay passes and the grid, wall and point draws call it, the layout view of the passes
// and the test patterns, the overlay view, the background view three times and the screen view.
// The uploads themselves copy 16 floats; this measures the matrix chains that feed them.
#include <benchmark/benchmark.h>

#include "render/device/renderer_globals.h"
#include "foundation/mat4.h"
#include "render/view/views.h"

namespace {

void BM_ViewTransformsPerFrame(benchmark::State& state) {
  title::renderer_globals_reset();
  title::view_zoom = 1.0f;
  float sink = 0.0f;
  for (auto _ : state) {
    for (int i = 0; i < 12; ++i) {
      title::view_centre = {static_cast<float>(i), -static_cast<float>(i)};
      sink += title::scene_view_projection().m[0];
    }
    for (int i = 0; i < 3; ++i) sink += title::layout_view_projection().m[5];
    sink += title::overlay_view_projection().m[10];
    for (int i = 0; i < 3; ++i) sink += title::background_view_matrix().m[0];
    sink += title::screen_view_matrix().m[5];
    benchmark::DoNotOptimize(sink);
  }
  state.counters["views_per_frame"] = 20;
}
BENCHMARK(BM_ViewTransformsPerFrame);

}  // namespace

// GPU time of the frame's pass groups (objects fill, background layer, scene, overlays, the scene
// and overlay bloom chains, composite) on the GL device, from timestamp queries placed at the
// frame's pass markers, over the look fixture; and the whole frame's wall time to the end of its
// GPU work (median and p99), and the processor time the title thread spends composing the frame
// (issuing its passes, before the wait for the GPU; median). Run at 640 x 360 and 1280 x 720.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <ctime>
#include <string>
#include <vector>

#include "runtime/gpu/gl/gl_device_harness.h"
#include "foundation/global_construction.h"
#include "globals/initializer_blocks.h"
#include "flow/frame_composition.h"
#include "render/frame/frame_globals.h"
#include "render/batch/glow_spot.h"
#include "render/device/render_core.h"
#include "render/frame/render_targets.h"
#include "render/shaders/shader_program.h"
#include "render/batch/vertex_ring.h"
#include "tools/render_look/look_scene.h"
#include "world/grid_model.h"

namespace {

constexpr size_t kMarkers = static_cast<size_t>(title::FramePassGroup::kEnd) + 1;
constexpr const char* kGroupNames[kMarkers - 1] = {
    "objects_fill_ms", "background_ms",    "scene_ms",    "overlay_ms",
    "scene_bloom_ms",  "overlay_bloom_ms", "composite_ms"};

std::array<GLuint, kMarkers> queries{};

void place_timestamp(title::FramePassGroup group) {
  glQueryCounter(queries[static_cast<size_t>(group)], GL_TIMESTAMP);
}

// Processor time of the calling thread, in milliseconds.
double thread_cpu_ms() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0.0 : v[v.size() / 2];
}

double p99(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0.0 : v[std::min(v.size() - 1, v.size() * 99 / 100)];
}

void BM_FramePassGroups(benchmark::State& state) {
  const auto width = static_cast<uint32_t>(state.range(0));
  const auto height = static_cast<uint32_t>(state.range(1));
  std::string error;
  auto harness =
      zev::gpu::gl::DeviceHarness::Create(zev::gpu::gl::HarnessBackend::kGl, width, height, &error);
  if (harness == nullptr) {
    state.SkipWithError(("no GL device: " + error).c_str());
    return;
  }
  title::graphics_device = harness->device();
  title::backbuffer_width = static_cast<float>(width);
  title::backbuffer_height = static_cast<float>(height);
  title::video_is_hd = height >= 720 ? 1 : 0;
  title::frame_time = 1.0f / 60.0f;
  title::globals_construct_title();  // once per process; later calls keep the built globals
  if (!title::shader_programs_create_all(title::graphics_device) ||
      !title::glow_spot_texture_create() || !title::render_targets_create() ||
      !look::make_grid_mesh()) {
    state.SkipWithError("the renderer could not start");
    return;
  }
  glGenQueries(static_cast<GLsizei>(kMarkers), queries.data());
  title::frame_pass_marker = place_timestamp;

  std::array<std::vector<double>, kMarkers - 1> group_ms;
  std::vector<double> frame_ms;
  std::vector<double> title_cpu_ms;
  int frame = 0;
  for (auto _ : state) {
    ++frame;
    title::frame_begin();
    look::ripple_grid(frame);
    look::fill_scene(frame);
    // A game's frame: the grid (and the world's light under it) faded in, as in play.
    title::grid_fade = 1.0f;
    const auto start = std::chrono::steady_clock::now();
    const double cpu_start = thread_cpu_ms();
    title::frame_render();
    title_cpu_ms.push_back(thread_cpu_ms() - cpu_start);
    glFinish();
    const std::chrono::duration<double, std::milli> wall = std::chrono::steady_clock::now() - start;
    state.SetIterationTime(wall.count() / 1000.0);
    frame_ms.push_back(wall.count());
    std::array<GLuint64, kMarkers> stamps{};
    for (size_t i = 0; i < kMarkers; ++i) {
      glGetQueryObjectui64v(queries[i], GL_QUERY_RESULT, &stamps[i]);
    }
    for (size_t i = 0; i + 1 < kMarkers; ++i) {
      group_ms[i].push_back(static_cast<double>(stamps[i + 1] - stamps[i]) / 1.0e6);
    }
  }
  for (size_t i = 0; i + 1 < kMarkers; ++i) state.counters[kGroupNames[i]] = median(group_ms[i]);
  state.counters["frame_median_ms"] = median(frame_ms);
  state.counters["frame_p99_ms"] = p99(frame_ms);
  state.counters["title_cpu_median_ms"] = median(title_cpu_ms);

  title::frame_pass_marker = nullptr;
  glDeleteQueries(static_cast<GLsizei>(kMarkers), queries.data());
  look::release_grid_mesh();
  title::render_targets_destroy();
  void* spot_memory = title::glow_spot_texture->data;
  D3DResource_Release(title::glow_spot_texture);
  XPhysicalFree(spot_memory);
  title::glow_spot_texture = nullptr;
  title::vertex_ring_destroy();
  title::shader_programs_release_all();
  title::graphics_device = nullptr;
}
BENCHMARK(BM_FramePassGroups)
    ->Args({640, 360})
    ->Args({1280, 720})
    ->UseManualTime()
    ->Iterations(60)
    ->Unit(benchmark::kMillisecond);

}  // namespace

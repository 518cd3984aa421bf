// A screenshot at its largest: 5 x 5 tiles of a 1280 x 720 frame (a 6400 x 3600 picture) on the
// GL device under the offscreen driver, each tile a cleared and presented frame read back, then
// the 69 MB file written. Counters give the buffers the capture holds and the process's peak
// resident memory after it.
#include <sys/resource.h>

#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>

#include "runtime/gpu/gl/gl_device_harness.h"
#include "runtime/kernel/files.h"
#include "render/frame/frame_globals.h"
#include "render/device/render_tunables.h"
#include "render/frame/screenshot_capture.h"

namespace {

void ClearAndPresent() {
  D3DDevice* d = title::graphics_device;
  D3DDevice_SetRenderTarget(d, 0, d->state->back_buffer);
  D3DDevice_Clear(d, 0, nullptr, D3DCLEAR_TARGET, 0xFF336699u, 0.0f, 0);
  D3DDevice_Present(d);
}

double PeakResidentMb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

void BM_ScreenshotTiles(benchmark::State& state) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  constexpr uint32_t kW = 1280;
  constexpr uint32_t kH = 720;
  std::string error;
  auto harness =
      zev::gpu::gl::DeviceHarness::Create(zev::gpu::gl::HarnessBackend::kGl, kW, kH, &error);
  if (harness == nullptr) {
    state.SkipWithError(error.c_str());
    return;
  }
  title::graphics_device = harness->device();
  title::backbuffer_width = static_cast<float>(kW);
  title::backbuffer_height = static_cast<float>(kH);
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / "prismora-screenshot-bench";
  zev::kernel::SetUserDataRoot(folder);
  title::screenshot_tiles.value = static_cast<int32_t>(state.range(0));
  const double before_mb = PeakResidentMb();
  for (auto _ : state) {
    title::screenshot_number.value = 0;
    if (!title::screenshot_capture_with(ClearAndPresent)) {
      state.SkipWithError("the capture failed");
      break;
    }
  }
  const double n = static_cast<double>(state.range(0));
  state.counters["image_mb"] = 3.0 * kW * kH * n * n / (1024.0 * 1024.0);
  state.counters["tile_mb"] = 4.0 * kW * kH / (1024.0 * 1024.0);
  state.counters["peak_rss_mb"] = PeakResidentMb();
  state.counters["peak_rss_growth_mb"] = PeakResidentMb() - before_mb;
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  zev::kernel::SetUserDataRoot({});
  title::graphics_device = nullptr;
}
BENCHMARK(BM_ScreenshotTiles)->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

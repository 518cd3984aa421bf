// render_look: the renderer's start-up, frames and checks over a fixture scene, without the
// title's loop. Glowing outlines turn over a dim stand-in grid; glow sprites feed the background
// light map, whose grid mesh ripples so its feedback loop runs. One frame is written as a PNG for
// a look review; every frame is checked:
// - no float target holds a non-finite value (the device's gpu_debug_checks),
// - the background light map is lit and neither dies out nor blows out: after the first frame it
//   holds that frame's fresh glow; once settled the feedback has built it up to near what a leaky
//   sum of the fresh glow reaches (fresh / (1 - warp weight)); it never exceeds that ceiling by
//   more than a margin, nor grows late in the run,
// - under 1% of the shown pixels are white.
//
// Usage: render_look <png file> [frames = 600] [frame to write = 120] [width = 1280]
//                    [height = 720]
// Exit status 0 when every check held, 1 otherwise (2 for a set-up failure).
#include <spdlog/sinks/base_sink.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "runtime/cvar/cvar.h"
#include "runtime/cvar/runtime_flags.h"
#include "runtime/gpu/device_backend.h"
#include "runtime/gpu/gl/gl_device_harness.h"
#include "runtime/logging/log_sinks.h"
#include "runtime/ui/screenshot.h"
#include "foundation/global_construction.h"
#include "globals/initializer_blocks.h"
#include "render/batch/blend_presets.h"
#include "flow/frame_composition.h"
#include "render/frame/frame_globals.h"
#include "render/batch/fullscreen_quad.h"
#include "render/batch/glow_lines.h"
#include "render/batch/glow_spot.h"
#include "render/device/physical_resources.h"
#include "render/batch/quad_batch.h"
#include "render/device/render_core.h"
#include "render/device/render_tunables.h"
#include "render/frame/render_targets.h"
#include "render/shaders/shader_program.h"
#include "tools/render_look/look_scene.h"

namespace {

// Counts the device's reports of non-finite values left by a resolve.
class NonFiniteCounter : public spdlog::sinks::base_sink<std::mutex> {
 public:
  std::atomic<int> count{0};

 protected:
  void sink_it_(const spdlog::details::log_msg& msg) override {
    const std::string_view text(msg.payload.data(), msg.payload.size());
    if (text.find("non-finite") != std::string_view::npos) ++count;
  }
  void flush_() override {}
};

// Once settled, the light map holds at least this share of the leaky sum's ceiling (measured with
// warp weight 0.95: the whole of it, 20.6 frames' worth of fresh glow).
constexpr double kSettledShare = 0.5;
// Slack over the leaky sum's ceiling for the bloom and the warp's resampling.
constexpr double kCeilingMargin = 1.25;

}  // namespace

int main(int argc, char** argv) {
  zev::InitLoggingEarly();
  const std::vector<std::string> args = zev::cvar::Init(argc, argv);
  if (args.empty()) {
    std::fprintf(stderr, "usage: render_look <png file> [frames] [frame to write] [w] [h]\n");
    return 2;
  }
  const std::string png = args[0];
  const int frames = args.size() > 1 ? std::atoi(args[1].c_str()) : 600;
  const int shot = args.size() > 2 ? std::atoi(args[2].c_str()) : 120;
  const uint32_t width = args.size() > 3 ? static_cast<uint32_t>(std::atoi(args[3].c_str())) : 1280;
  const uint32_t height = args.size() > 4 ? static_cast<uint32_t>(std::atoi(args[4].c_str())) : 720;
  cvars::frame_pacing = false;
  cvars::virtual_clock = true;
  cvars::gpu_debug_checks = true;
  auto non_finite = std::make_shared<NonFiniteCounter>();
  zev::AddSink(non_finite);

  std::string error;
  auto harness =
      zev::gpu::gl::DeviceHarness::Create(zev::gpu::gl::HarnessBackend::kGl, width, height, &error);
  if (harness == nullptr) {
    std::fprintf(stderr, "render_look: no GL device: %s\n", error.c_str());
    return 2;
  }
  title::graphics_device = harness->device();
  title::backbuffer_width = static_cast<float>(width);
  title::backbuffer_height = static_cast<float>(height);
  title::video_is_hd = height >= 720 ? 1 : 0;
  title::frame_time = 1.0f / 60.0f;
  if (!title::globals_construct_title() ||
      !title::shader_programs_create_all(title::graphics_device) ||
      !title::glow_spot_texture_create() || !title::render_targets_create() ||
      !look::make_grid_mesh()) {
    std::fprintf(stderr, "render_look: the renderer could not start\n");
    return 2;
  }
  D3DSurface* scratch = D3DDevice_CreateSurface(
      title::graphics_device, static_cast<uint32_t>(title::background_width),
      static_cast<uint32_t>(title::background_height), D3DFMT_A2B10G10R10F_EDRAM, 0, nullptr);

  double fresh = 0.0;         // energy after the first frame: one frame's glow, no history yet
  double settled_peak = 0.0;  // largest energy once the feedback has had time to settle
  double late_peak = 0.0;     // largest energy over the last half of the run
  double worst_white = 0.0;
  int non_finite_reads = 0;  // texels read back that are NaN or infinite
  bool ok = true;
  for (int frame = 1; frame <= frames; ++frame) {
    title::frame_begin();
    look::ripple_grid(frame);
    look::fill_scene(frame);
    title::frame_render();

    if (frame == 1 || frame % 10 == 0 || frame == shot) {
      std::vector<float> shown;
      harness->ReadBackBuffer(&shown);
      size_t white = 0;
      for (size_t i = 0; i + 3 < shown.size(); i += 4) {
        if (shown[i] >= 0.99f && shown[i + 1] >= 0.99f && shown[i + 2] >= 0.99f) ++white;
      }
      const double white_share = shown.empty() ? 1.0 : 4.0 * white / shown.size();
      worst_white = std::max(worst_white, white_share);
      if (frame == shot) {
        zev::ui::RawImage image{width, height, {}};
        image.pixels.resize(shown.size());
        for (size_t i = 0; i < shown.size(); ++i) {
          image.pixels[i] = static_cast<uint8_t>(std::clamp(shown[i], 0.0f, 1.0f) * 255.0f + 0.5f);
          if (i % 4 == 3) image.pixels[i] = 255;
        }
        if (!zev::ui::WritePng(png, image)) ok = false;
      }
      double energy = 0.0;
      for (size_t i = 0; const float v : look::read_texture(title::background_texture, scratch)) {
        if (!std::isfinite(v)) ++non_finite_reads;
        if (i++ % 4 != 3) energy += v;
      }
      // The scene surface holds the overlay image last; the device checks every resolve.
      std::vector<float> overlay;
      zev::gpu::ReadTarget(title::graphics_device, title::scene_surface, &overlay);
      for (const float v : overlay) {
        if (!std::isfinite(v)) ++non_finite_reads;
      }
      if (frame == 1) fresh = energy;
      if (frame >= frames / 4 && frame < frames / 2) settled_peak = std::max(settled_peak, energy);
      if (frame >= frames / 2) late_peak = std::max(late_peak, energy);
      if (frame % 100 == 0) {
        std::printf("frame %d: background energy %.1f, white pixels %.4f%%\n", frame, energy,
                    100.0 * white_share);
      }
    }
    title::frame_present();
  }

  const bool finite = non_finite->count.load() == 0 && non_finite_reads == 0;
  // The fixture's glow is the same every frame, so the light map is a leaky sum of it: each frame
  // keeps the warp weight's share of the last. A black map fails the first test, a map whose
  // history is lost the second, a blown-out or runaway one the last two.
  const double warp = title::background_warp_weight.value;
  const double ceiling = warp < 1.0 ? fresh / (1.0 - warp) : fresh;
  const bool lit = fresh > 0.0;
  const bool builds = settled_peak >= kSettledShare * ceiling;
  const bool bounded =
      late_peak <= 1.05 * settled_peak + 1.0 && late_peak <= kCeilingMargin * ceiling;
  const bool not_washed = worst_white < 0.01;
  std::printf(
      "non-finite resolves: %d, non-finite texels read back: %d\nbackground energy: first frame "
      "%.1f, settled peak %.1f, late peak %.1f, ceiling %.1f\n"
      "worst white share: %.4f%%\n",
      non_finite->count.load(), non_finite_reads, fresh, settled_peak, late_peak, ceiling,
      100.0 * worst_white);
  ok = ok && finite && lit && builds && bounded && not_washed;
  std::printf("%s\n", ok ? "look check: every check held" : "look check: FAILED");
  if (scratch != nullptr) D3DResource_Release(scratch);
  return ok ? 0 : 1;
}

// Whole frames on the OpenGL device at 1280 x 720 (llvmpipe when run headless): a synthetic frame
// shaped like the title's heaviest one, timed frame by frame, and the present intervals with
// pacing on at 60 Hz on the real clock.
//
// The synthetic frame: 50,000 additive line quads (200,000 vertices in 128 KB chunks, one draw
// each) into the 1280 x 720 float scene surface, then 55 full-target passes and 58 resolves laid
// out as the post chains are: a background layer (600 x 400: two resolves, a 16-pass chain without
// the extra step, combine and mix), the scene and overlay layers (one resolve each, a 17-pass
// chain from 1280 x 720 with the extra step, then a gather), and the composite into the back
// buffer, then the present. Each pass is a rectangle list of three inline vertices sampling its
// source with five taps; each pass but the composite is resolved into a texture.
//
//   bench_gpu --benchmark_filter=Frame       (release build; SDL_VIDEODRIVER=offscreen headless)
#include <algorithm>
#include <chrono>
#include <cmath>
#include <initializer_list>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include "runtime/cvar/runtime_flags.h"
#include "runtime/gpu/device_backend.h"
#include "runtime/gpu/gl/gl_device_harness.h"

namespace {

using zev::gpu::gl::DeviceHarness;
using zev::gpu::gl::HarnessBackend;
using Clock = std::chrono::steady_clock;

constexpr uint32_t kWidth = 1280;
constexpr uint32_t kHeight = 720;
constexpr uint32_t kBackgroundWidth = 600;
constexpr uint32_t kBackgroundHeight = 400;
constexpr uint32_t kLineQuads = 50000;
constexpr uint32_t kChunkVertices = 4096;  // 128 KB of 32-byte vertices
constexpr uint32_t kAdditive = 0x01010101;
constexpr uint32_t kOpaque = 0x00010001;
constexpr uint32_t kResolveBiasMinus5 = 59u << 26;  // -5 as the 6-bit field

struct LineVertex {
  float x, y, z, w, r, g, b, a;
};
struct PassVertex {
  float x, y, u, v;
};

const D3DVERTEXELEMENT9 kLineElements[] = {
    {0, 0, D3DDECLTYPE_FLOAT4, 0, D3DDECLUSAGE_POSITION, 0, 0},
    {0, 16, D3DDECLTYPE_FLOAT4, 0, D3DDECLUSAGE_COLOR, 0, 0},
    D3DDECL_END()};
const D3DVERTEXELEMENT9 kPassElements[] = {
    {0, 0, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_POSITION, 0, 0},
    {0, 8, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 0, 0},
    D3DDECL_END()};

// Lines go through a view transform in c0-c3, as the title's do.
const D3DShaderCode kLineVs{"frame_bench_line_vs", R"(
out vec4 v_colour;
void main() {
  v_colour = in_color;
  zev_set_position(vec4(dot(vc[0], in_position), dot(vc[1], in_position),
                        dot(vc[2], in_position), dot(vc[3], in_position)));
}
)"};
const D3DShaderCode kLinePs{"frame_bench_line_ps",
                            "in vec4 v_colour;\nvoid main() { out_colour = v_colour; }\n"};
const D3DShaderCode kPassVs{"frame_bench_pass_vs", R"(
out vec2 v_uv;
void main() { v_uv = in_texcoord.xy; zev_set_position(vec4(in_position.xy, 0.0, 1.0)); }
)"};
// Five taps along pc[0].xy, scaled by pc[0].z: the cost of one blur direction.
const D3DShaderCode kBlurPs{"frame_bench_blur_ps", R"(
in vec2 v_uv;
void main() {
  vec2 d = pc[0].xy;
  vec4 c = texture(s0, v_uv) * 0.4 + (texture(s0, v_uv + d) + texture(s0, v_uv - d)) * 0.2 +
           (texture(s0, v_uv + 2.0 * d) + texture(s0, v_uv - 2.0 * d)) * 0.1;
  out_colour = c * pc[0].z;
}
)"};
// Combine, gather and composite read four textures.
const D3DShaderCode kMixPs{"frame_bench_mix_ps", R"(
in vec2 v_uv;
void main() {
  out_colour = texture(s0, v_uv) + texture(s1, v_uv) * 0.5 + texture(s2, v_uv) * 0.25 +
               texture(s3, v_uv) * 0.125;
}
)"};

struct Program {
  D3DVertexDeclaration* decl = nullptr;
  D3DVertexShader* vs = nullptr;
  D3DPixelShader* ps = nullptr;
  void Make(D3DDevice* d, const D3DVERTEXELEMENT9* elements, const D3DShaderCode& v,
            const D3DShaderCode& p) {
    decl = D3DDevice_CreateVertexDeclaration(d, elements);
    vs = D3DDevice_CreateVertexShader(d, &v);
    ps = D3DDevice_CreatePixelShader(d, &p);
    const uint32_t stride = 0;
    if (vs != nullptr && ps != nullptr) D3DVertexShader_Bind(vs, 0, decl, &stride, ps);
  }
  bool ok() const { return decl != nullptr && vs != nullptr && ps != nullptr; }
  void Bind(D3DDevice* d) const {
    D3DDevice_SetVertexDeclaration(d, decl);
    D3DDevice_SetVertexShader(d, vs);
    D3DDevice_SetPixelShader(d, ps);
  }
  void Release() {
    D3DResource_Release(decl);
    D3DResource_Release(vs);
    D3DResource_Release(ps);
  }
};

// Sizes of a post chain's passes: each step halves the previous one (at least 1). Level 0 has the
// extra step (when asked), its first step and its main step; levels 1-4 a main step. A main step
// takes three passes (reduce, blur across, blur down), the other steps one.
std::vector<std::pair<uint32_t, uint32_t>> ChainPasses(uint32_t w, uint32_t h, bool extra) {
  std::vector<std::pair<uint32_t, uint32_t>> passes;
  auto half = [&] {
    w = std::max(w / 2, 1u);
    h = std::max(h / 2, 1u);
  };
  if (extra) {
    half();
    passes.emplace_back(w, h);
  }
  half();
  passes.emplace_back(w, h);  // first step
  for (int level = 0; level < 5; ++level) {
    half();
    for (int i = 0; i < 3; ++i) passes.emplace_back(w, h);
  }
  return passes;
}

class FrameScene {
 public:
  // `light`: the frame is only a clear and the present (to see the pacer on its own).
  explicit FrameScene(bool light) : light_(light) {
    std::string error;
    harness_ = DeviceHarness::Create(HarnessBackend::kGl, kWidth, kHeight, &error);
    if (!harness_) {
      error_ = error;
      return;
    }
    d_ = harness_->device();
    line_.Make(d_, kLineElements, kLineVs, kLinePs);
    blur_.Make(d_, kPassElements, kPassVs, kBlurPs);
    mix_.Make(d_, kPassElements, kPassVs, kMixPs);
    if (!line_.ok() || !blur_.ok() || !mix_.ok()) {
      error_ = "a program failed to build";
      return;
    }
    scene_texture_ = MakeTexture(kWidth, kHeight);
    overlay_texture_ = MakeTexture(kWidth, kHeight);
    background_texture_ = MakeTexture(kBackgroundWidth, kBackgroundHeight);
    background_warp_texture_ = MakeTexture(kBackgroundWidth, kBackgroundHeight);
    FillLines();
  }
  ~FrameScene() {
    if (d_ == nullptr) return;
    D3DDevice_SetStreamSource(d_, 0, nullptr, 0, 32);
    for (uint32_t i = 0; i < 4; ++i) D3DDevice_SetTexture(d_, i, nullptr);
    D3DDevice_SetRenderTarget(d_, 0, d_->state->back_buffer);
    for (D3DVertexBuffer* vb : chunks_) D3DResource_Release(vb);
    for (auto& [size, target] : targets_) {
      D3DResource_Release(target.surface);
      D3DResource_Release(target.textures[0]);
      D3DResource_Release(target.textures[1]);
    }
    for (D3DTexture* t : {scene_texture_, overlay_texture_, background_texture_,
                          background_warp_texture_}) {
      D3DResource_Release(t);
    }
    line_.Release();
    blur_.Release();
    mix_.Release();
  }

  const std::string& error() const { return error_; }
  D3DDevice* device() const { return d_; }

  // One frame, ending with the present.
  void Frame() {
    if (light_) {
      D3DDevice_SetRenderTarget(d_, 0, d_->state->back_buffer);
      D3DDevice_Clear(d_, 0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 0, 0);
      D3DDevice_Present(d_);
      return;
    }
    // Background layer: its surface resolved into the glow and warp textures.
    D3DSurface* background = Target(kBackgroundWidth, kBackgroundHeight).surface;
    D3DDevice_SetRenderTarget(d_, 0, background);
    D3DDevice_Clear(d_, 0, nullptr, D3DCLEAR_TARGET, 0, 0, 0);
    Resolve(background_texture_);
    Resolve(background_warp_texture_);

    // Scene: the line quads, additive, through the view transform.
    D3DSurface* scene = Target(kWidth, kHeight).surface;
    D3DDevice_SetRenderTarget(d_, 0, scene);
    D3DDevice_Clear(d_, 0, nullptr, D3DCLEAR_TARGET, 0, 0, 0);
    line_.Bind(d_);
    const float view[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    D3DDevice_SetVertexShaderConstantF(d_, 0, view, 4);
    D3DDevice_SetRenderState_ViewportEnable(d_, 0);
    D3DDevice_SetBlendState(d_, 0, kAdditive);
    for (size_t i = 0; i < chunks_.size(); ++i) {
      D3DDevice_SetStreamSource(d_, 0, chunks_[i], 0, sizeof(LineVertex));
      D3DDevice_DrawVertices(d_, D3DPT_QUADLIST, 0, chunk_vertices_[i]);
    }
    Resolve(scene_texture_);
    // Overlay: its own clear of the scene surface and resolve.
    D3DDevice_Clear(d_, 0, nullptr, D3DCLEAR_TARGET, 0, 0, 0);
    Resolve(overlay_texture_);

    // Post chains.
    D3DTexture* background_bloom = Chain(background_texture_, kBackgroundWidth,
                                         kBackgroundHeight, false);
    Pass(kBackgroundWidth, kBackgroundHeight, {background_texture_, background_bloom});
    Resolve(background_texture_);
    Pass(kBackgroundWidth, kBackgroundHeight, {background_texture_, background_warp_texture_});
    ResolveInto(kBackgroundWidth, kBackgroundHeight);
    D3DTexture* scene_bloom = Gather(Chain(scene_texture_, kWidth, kHeight, true));
    D3DTexture* overlay_bloom = Gather(Chain(overlay_texture_, kWidth, kHeight, true));

    // Composite into the back buffer, then the present.
    D3DDevice_SetRenderTarget(d_, 0, d_->state->back_buffer);
    DrawPass(kWidth, kHeight, {scene_texture_, scene_bloom, overlay_texture_, overlay_bloom},
             mix_);
    D3DDevice_Present(d_);
  }

 private:
  struct SizedTarget {
    D3DSurface* surface = nullptr;
    D3DTexture* textures[2] = {nullptr, nullptr};
    int next = 0;  // ping-pong: a pass never resolves into the texture it reads
  };

  D3DTexture* MakeTexture(uint32_t w, uint32_t h) {
    D3DTexture* t = D3DDevice_CreateTexture(d_, w, h, 1, 1, 0, D3DFMT_A16B16G16R16, 0, 17);
    if (t == nullptr) error_ = "texture creation failed";
    return t;
  }

  // One surface and two textures per size, made at first use (the first frame).
  SizedTarget& Target(uint32_t w, uint32_t h) {
    auto [it, added] = targets_.try_emplace({w, h});
    if (added) {
      it->second.surface = D3DDevice_CreateSurface(d_, w, h, D3DFMT_A2B10G10R10F_EDRAM, 0,
                                                   nullptr);
      it->second.textures[0] = MakeTexture(w, h);
      it->second.textures[1] = MakeTexture(w, h);
    }
    return it->second;
  }

  void Resolve(D3DTexture* texture) {
    D3DDevice_Resolve(d_, kResolveBiasMinus5, nullptr, texture, nullptr, 0, 0, nullptr, 0, 0,
                      nullptr);
  }
  D3DTexture* ResolveInto(uint32_t w, uint32_t h) {
    SizedTarget& t = Target(w, h);
    D3DTexture* texture = t.textures[t.next];
    t.next ^= 1;
    Resolve(texture);
    return texture;
  }

  // A full-target rectangle with `program`, sampling `sources` on samplers 0.., into the bound
  // target of w x h.
  void DrawPass(uint32_t w, uint32_t h, std::initializer_list<D3DTexture*> sources,
                const Program& program) {
    program.Bind(d_);
    D3DDevice_SetRenderState_ViewportEnable(d_, 0);
    D3DDevice_SetBlendState(d_, 0, kOpaque);
    uint32_t sampler = 0;
    for (D3DTexture* t : sources) D3DDevice_SetTexture(d_, sampler++, t);
    const float taps[4] = {1.0f / static_cast<float>(w), 0.0f, 1.0f, 0.0f};
    D3DDevice_SetPixelShaderConstantF(d_, 0, taps, 1);
    const auto fw = static_cast<float>(w);
    const auto fh = static_cast<float>(h);
    auto* v = static_cast<PassVertex*>(
        D3DDevice_BeginVertices(d_, D3DPT_RECTLIST, 3, sizeof(PassVertex)));
    if (v == nullptr) return;
    v[0] = {0, 0, 0, 0};
    v[1] = {fw, 0, 1, 0};
    v[2] = {fw, fh, 1, 1};
    D3DDevice_EndVertices(d_);
  }
  // A pass into the w x h surface (bound here).
  void Pass(uint32_t w, uint32_t h, std::initializer_list<D3DTexture*> sources) {
    D3DDevice_SetRenderTarget(d_, 0, Target(w, h).surface);
    DrawPass(w, h, sources, sources.size() > 1 ? mix_ : blur_);
  }

  // The chain's passes from `source`, each resolved; returns the last texture. Keeps its level
  // textures for the gather.
  D3DTexture* Chain(D3DTexture* source, uint32_t w, uint32_t h, bool extra) {
    levels_.clear();
    D3DTexture* from = source;
    for (const auto& [pw, ph] : ChainPasses(w, h, extra)) {
      Pass(pw, ph, {from});
      from = ResolveInto(pw, ph);
      if (levels_.empty() || levels_.back().first != pw) levels_.emplace_back(pw, from);
      levels_.back().second = from;
    }
    return from;
  }
  // Gathers the chain's levels at the size of level 0's main step (levels_ ends with the five
  // main steps).
  D3DTexture* Gather(D3DTexture* last) {
    D3DTexture* level0 = levels_[levels_.size() - 5].second;
    Pass(level0->width, level0->height,
         {level0, levels_[levels_.size() - 4].second, levels_[levels_.size() - 3].second, last});
    return ResolveInto(level0->width, level0->height);
  }

  // 50,000 quads along random segments 8-64 px long and 2-10 px wide, glow colours.
  void FillLines() {
    std::mt19937 rng(12345);
    std::uniform_real_distribution<float> ux(0.0f, static_cast<float>(kWidth));
    std::uniform_real_distribution<float> uy(0.0f, static_cast<float>(kHeight));
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    uint32_t left = kLineQuads * 4;
    while (left > 0) {
      const uint32_t n = std::min(left, kChunkVertices);
      D3DVertexBuffer* vb = D3DDevice_CreateVertexBuffer(d_, n * sizeof(LineVertex), 0, 0);
      auto* v = static_cast<LineVertex*>(D3DVertexBuffer_Lock(vb, 0, 0, 0));
      for (uint32_t q = 0; q < n / 4; ++q) {
        const float x = ux(rng), y = uy(rng);
        const float angle = unit(rng) * 6.2831853f;
        const float length = 8.0f + unit(rng) * 56.0f;
        const float half_width = 1.0f + unit(rng) * 4.0f;
        const float dx = std::cos(angle) * length, dy = std::sin(angle) * length;
        const float nx = -std::sin(angle) * half_width, ny = std::cos(angle) * half_width;
        const float r = unit(rng) * 0.3f, g = unit(rng) * 0.3f, b = unit(rng) * 0.3f;
        v[q * 4 + 0] = {x + nx, y + ny, 0, 1, r, g, b, 1};
        v[q * 4 + 1] = {x + dx + nx, y + dy + ny, 0, 1, r, g, b, 1};
        v[q * 4 + 2] = {x + dx - nx, y + dy - ny, 0, 1, r, g, b, 1};
        v[q * 4 + 3] = {x - nx, y - ny, 0, 1, r, g, b, 1};
      }
      D3DVertexBuffer_Unlock(vb);
      chunks_.push_back(vb);
      chunk_vertices_.push_back(n);
      left -= n;
    }
  }

  bool light_;
  std::unique_ptr<DeviceHarness> harness_;
  D3DDevice* d_ = nullptr;
  std::string error_;
  Program line_, blur_, mix_;
  std::vector<D3DVertexBuffer*> chunks_;
  std::vector<uint32_t> chunk_vertices_;
  std::map<std::pair<uint32_t, uint32_t>, SizedTarget> targets_;
  std::vector<std::pair<uint32_t, D3DTexture*>> levels_;  // chain step width, its last texture
  D3DTexture* scene_texture_ = nullptr;
  D3DTexture* overlay_texture_ = nullptr;
  D3DTexture* background_texture_ = nullptr;
  D3DTexture* background_warp_texture_ = nullptr;
};

double Percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0.0;
  std::sort(values.begin(), values.end());
  const auto at = static_cast<size_t>(std::ceil(p * static_cast<double>(values.size()))) - 1;
  return values[std::min(at, values.size() - 1)];
}

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Frame time with pacing off: from the frame's first call until the GPU has finished it (the
// present included). Reports the median and p99 over the timed frames.
void BM_SyntheticFrame(benchmark::State& state) {
  cvars::frame_pacing = false;
  FrameScene scene(false);
  if (!scene.error().empty()) {
    state.SkipWithError(scene.error().c_str());
    return;
  }
  for (int i = 0; i < 3; ++i) scene.Frame();  // targets, uploads and programs settle
  glFinish();
  std::vector<double> frame_ms;
  for (auto _ : state) {
    const auto start = Clock::now();
    scene.Frame();
    glFinish();
    const double ms = Ms(Clock::now() - start);
    frame_ms.push_back(ms);
    state.SetIterationTime(ms / 1000.0);
  }
  state.counters["median_ms"] = Percentile(frame_ms, 0.5);
  state.counters["p99_ms"] = Percentile(frame_ms, 0.99);
  state.counters["max_ms"] = Percentile(frame_ms, 1.0);
}
BENCHMARK(BM_SyntheticFrame)->Iterations(200)->UseManualTime()->Unit(benchmark::kMillisecond);

// Present intervals with pacing on at the mode's 60 Hz, on the real clock: 1000 frames, the
// light frame (arg 0: the pacer alone) or the synthetic frame (arg 1). Jitter is the standard
// deviation of the intervals and the p99 of their distance from the period; a deadline counts as
// missed when an interval runs past 1.5 periods (the frame showed at least one refresh late).
void BM_PacedPresentIntervals(benchmark::State& state) {
  cvars::frame_pacing = true;
  FrameScene scene(state.range(0) == 0);
  if (!scene.error().empty()) {
    state.SkipWithError(scene.error().c_str());
    return;
  }
  const double period_ms = 1000.0 / scene.device()->state->refresh_hz;
  scene.Frame();
  std::vector<double> intervals;
  auto last = Clock::now();
  for (auto _ : state) {
    scene.Frame();
    const auto now = Clock::now();
    intervals.push_back(Ms(now - last));
    last = now;
  }
  cvars::frame_pacing = false;
  double sum = 0.0, sum_sq = 0.0;
  std::vector<double> off_period;
  uint32_t missed = 0;
  for (double ms : intervals) {
    sum += ms;
    sum_sq += ms * ms;
    off_period.push_back(std::fabs(ms - period_ms));
    if (ms > 1.5 * period_ms) ++missed;
  }
  const auto n = static_cast<double>(intervals.size());
  state.counters["period_ms"] = period_ms;
  state.counters["mean_ms"] = sum / n;
  state.counters["jitter_sd_ms"] = std::sqrt(std::max(0.0, sum_sq / n - (sum / n) * (sum / n)));
  state.counters["jitter_p99_ms"] = Percentile(off_period, 0.99);
  state.counters["missed_per_1000"] = 1000.0 * missed / n;
}
BENCHMARK(BM_PacedPresentIntervals)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1000)
    ->Unit(benchmark::kMillisecond);

}  // namespace

// The look check: a demo scene at 1280 x 720 (gradient quads, a rectangle list, point sprites, a
// float blur and a PNG picture) presented and read back from the front buffer, checked at probe
// pixels and written as PNG for a look review (upright, not mirrored).
#include <cmath>
#include <filesystem>
#include <fstream>

#include <png.h>

#include "runtime/cvar/runtime_flags.h"
#include "runtime/gpu/device_backend.h"
#include "runtime/kernel/files.h"
#include "tests/gpu/gpu_test_support.h"
#include "tests/gpu/picture_fixtures.h"
#include "tests/support/e2e.h"

namespace prismora::test::gpu {
namespace {

constexpr uint32_t kW = 1280, kH = 720;

// Blurs s0 horizontally with five taps one texel apart (the bloom passes' shape).
const D3DShaderCode kBlurPs{"demo_blur_ps", R"(
in vec2 v_uv;
void main() {
  float dx = 1.0 / float(textureSize(s0, 0).x);
  vec4 sum = vec4(0.0);
  for (int i = -2; i <= 2; ++i) sum += texture(s0, v_uv + vec2(float(i) * dx * 8.0, 0.0));
  out_colour = sum / 5.0;
}
)"};

struct Rgb {
  int r, g, b;
};

TEST(GlDemoScene, PresentedFrameMatchesTheProbesUprightAndNotMirrored) {
  const bool pacing = cvars::frame_pacing;
  cvars::frame_pacing = false;
  TempDir data;
  const auto old_root = zev::kernel::GameDataRoot();
  zev::kernel::SetGameDataRoot(data.path());
  {
    std::filesystem::create_directories(data / "Media");
    const auto png = MakePng(PngKind::kRgba);
    std::ofstream(data / "Media" / "Splash.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  }
  auto h = MakeHarness(HarnessBackend::kGl, kW, kH);
  ASSERT_NE(h, nullptr);
  D3DDevice* d = h->device();
  TestProgram colour(d, kLineElements, kColourVs, kColourPs);
  TestProgram textured(d, kQuadElements, kTexturedVs, kTexturedPs);
  TestProgram blur(d, kQuadElements, kTexturedVs, kBlurPs);
  TestProgram sprite(d, kLineElements, kColourVs, kSpritePs);
  ASSERT_TRUE(colour.ok() && textured.ok() && blur.ok() && sprite.ok());
  SetIdentity(d);
  D3DDevice_SetRenderState_ViewportEnable(d, 0);

  // Float layer: a bright bar (value 8) resolved with bias -5 into a +5 texture.
  D3DSurface* layer = D3DDevice_CreateSurface(d, 320, 180, D3DFMT_A2B10G10R10F_EDRAM, 0, nullptr);
  D3DTexture* layer_tex = D3DDevice_CreateTexture(d, 320, 180, 1, 1, 0, D3DFMT_A16B16G16R16, 0, 17);
  ASSERT_TRUE(layer && layer_tex);
  layer_tex->exp_bias = 5;
  D3DDevice_SetRenderTarget(d, 0, layer);
  D3DDevice_Clear(d, 0, nullptr, D3DCLEAR_TARGET, 0, 0, 0);
  colour.Bind(d);
  D3DDevice_SetBlendState(d, 0, 0x00010001);
  DrawInline(d, D3DPT_QUADLIST, PixelQuad(150, 80, 170, 100, 8, 4, 0));
  D3DDevice_Resolve(d, 0xEC000000u, nullptr, layer_tex, nullptr, 0, 0, nullptr, 0, 0, nullptr);

  // Back buffer.
  D3DDevice_SetRenderTarget(d, 0, d->state->back_buffer);
  D3DDevice_Clear(d, 0, nullptr, D3DCLEAR_TARGET, 0xFF101018, 0, 0);
  // Gradient quad at the top left: red on its left end, blue on its right end.
  std::vector<LineVertex> gradient = {{40, 40, 0, 1, 1, 0, 0, 1},
                                      {600, 40, 0, 1, 0, 0, 1, 1},
                                      {600, 200, 0, 1, 0, 0, 1, 1},
                                      {40, 200, 0, 1, 1, 0, 0, 1}};
  DrawInline(d, D3DPT_QUADLIST, gradient);
  // Rectangle list at the bottom left: green.
  DrawInline(d, D3DPT_RECTLIST,
             std::vector<LineVertex>{{40, 480, 0, 1, 0, 1, 0, 1},
                                     {400, 480, 0, 1, 0, 1, 0, 1},
                                     {400, 680, 0, 1, 0, 1, 0, 1}});
  // The float blur, added over the whole frame (the bar sits at the frame's centre).
  blur.Bind(d);
  D3DDevice_SetTexture(d, 0, layer_tex);
  D3DDevice_SetSamplerState_AddressU(d, 0, D3DTADDRESS_BORDER);
  D3DDevice_SetSamplerState_AddressV(d, 0, D3DTADDRESS_BORDER);
  D3DDevice_SetBlendState(d, 0, 0x01010101);
  DrawInline(d, D3DPT_QUADLIST,
             std::vector<QuadVertex>{{0, 0, 0, 0}, {kW, 0, 1, 0}, {kW, kH, 1, 1}, {0, kH, 0, 1}});
  D3DDevice_SetSamplerState_AddressU(d, 0, D3DTADDRESS_WRAP);
  D3DDevice_SetSamplerState_AddressV(d, 0, D3DTADDRESS_WRAP);
  // Point sprites along the top right: a glow spot of the one-channel format.
  D3DTexture* spot = D3DDevice_CreateTexture(d, 31, 31, 1, 1, 0, D3DFMT_L8, 0, 17);
  ASSERT_NE(spot, nullptr);
  D3DLOCKED_RECT lr{};
  ASSERT_EQ(D3DTexture_LockRect(spot, 0, &lr, nullptr, 0), D3D_OK);
  for (int y = 0; y < 31; ++y) {
    for (int x = 0; x < 31; ++x) {
      const double r2 = (x - 15) * (x - 15) + (y - 15) * (y - 15);
      static_cast<uint8_t*>(lr.pBits)[y * lr.Pitch + x] =
          static_cast<uint8_t>(std::lround(255 * std::exp(-r2 / 40.0)));
    }
  }
  D3DTexture_UnlockRect(spot, 0);
  sprite.Bind(d);
  D3DDevice_SetTexture(d, 0, spot);
  D3DDevice_SetRenderState_PointSpriteEnable(d, 1);
  D3DDevice_SetRenderState_PointSize(d, 32);
  std::vector<LineVertex> points;
  for (int i = 0; i < 8; ++i) points.push_back({760.0f + i * 60.0f, 80, 0, 1, 1, 1, 1, 1});
  DrawInline(d, D3DPT_POINTLIST, points);
  D3DDevice_SetRenderState_PointSpriteEnable(d, 0);
  // The picture at the bottom right, drawn 16 times its size with point sampling.
  D3DTexture* picture = nullptr;
  ASSERT_EQ(D3DXCreateTextureFromFileEx(d, "game:\\Media\\Splash.PNG", 16, 8, 1, 0,
                                        D3DFMT_A8R8G8B8, 0, 1, 1, 0, nullptr, nullptr, &picture),
            D3D_OK);
  textured.Bind(d);
  D3DDevice_SetTexture(d, 0, picture);
  D3DDevice_SetSamplerState_MagFilter(d, 0, D3DTEXF_POINT);
  D3DDevice_SetSamplerState_MinFilter(d, 0, D3DTEXF_POINT);
  D3DDevice_SetBlendState(d, 0, 0x00010001);
  DrawInline(d, D3DPT_QUADLIST, std::vector<QuadVertex>{{960, 480, 0, 0}, {1216, 480, 1, 0},
                                                        {1216, 608, 1, 1}, {960, 608, 0, 1}});
  D3DDevice_SetTexture(d, 0, nullptr);
  D3DDevice_Present(d);

  D3DTexture* front = D3DDevice_GetFrontBuffer(d);
  ASSERT_NE(front, nullptr);
  auto at = [&](uint32_t x, uint32_t y) {
    const uint8_t* p = front->data + static_cast<size_t>(y) * front->pitch + x * 4;
    return Rgb{p[2], p[1], p[0]};
  };
  struct Probe {
    const char* what;
    uint32_t x, y;
    Rgb want;
    int tolerance;
  } probes[] = {
      {"gradient's red end (top left)", 45, 120, {250, 0, 5}, 8},
      {"gradient's blue end", 595, 120, {5, 0, 250}, 8},
      {"green rectangle (bottom left)", 220, 580, {0, 255, 0}, 2},
      {"rectangle's implied fourth corner", 45, 675, {0, 255, 0}, 2},
      {"background", 700, 300, {16, 16, 24}, 2},
      {"sprite centre", 760, 80, {255, 255, 255}, 4},
      {"picture's top-left block is red", 1000, 500, {255, 0, 0}, 0},
      {"picture's top-right block is green", 1180, 500, {0, 255, 0}, 0},
      {"picture's bottom-left block is blue", 1000, 590, {0, 0, 255}, 0},
      {"blurred bar at the centre", 640, 360, {255, 255, 24}, 4},
  };
  for (const auto& p : probes) {
    const Rgb got = at(p.x, p.y);
    EXPECT_NEAR(got.r, p.want.r, p.tolerance) << p.what;
    EXPECT_NEAR(got.g, p.want.g, p.tolerance) << p.what;
    EXPECT_NEAR(got.b, p.want.b, p.tolerance) << p.what;
  }
  // For the look review: the frame as a PNG beside the test binary.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = kW;
  image.height = kH;
  image.format = PNG_FORMAT_BGRA;
  const auto out = std::filesystem::path(PRISMORA_BIN_DIR) / "gpu_demo_scene.png";
  EXPECT_TRUE(png_image_write_to_file(&image, out.string().c_str(), 0, front->data,
                                      static_cast<png_int_32>(front->pitch), nullptr));
  D3DResource_Release(front);
  D3DResource_Release(picture);
  D3DResource_Release(spot);
  D3DResource_Release(layer_tex);
  D3DResource_Release(layer);
  h.reset();
  zev::kernel::SetGameDataRoot(old_root);
  cvars::frame_pacing = pacing;
}

}  // namespace
}  // namespace prismora::test::gpu

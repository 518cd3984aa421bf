// Blend presets, sampler modes, the float resolve path and the constant registers on the OpenGL
// device, each checked against a CPU formula on RGBA16F targets.
#include <cmath>
#include <cstdint>

#include "runtime/gpu/device_backend.h"
#include "tests/gpu/gpu_test_support.h"

namespace prismora::test::gpu {
namespace {

// Draws small quads and points, reads the float target back and compares its pixels with values
// computed on the CPU. A test gets its render target from Target, draws into it and passes it to
// Read. Factor and Blend model the blend word, while the sampler test carries its own model of
// addressing and filtering. Render state lasts from draw to draw, so each test sets the blend word
// itself, and TearDown rebinds the back buffer before it releases the surfaces and then the
// harness that holds the device.
class GlStateTables : public ::testing::Test {
 protected:
  void SetUp() override {
    harness_ = MakeHarness(HarnessBackend::kGl, 32, 18);
    ASSERT_NE(harness_, nullptr);
    d_ = harness_->device();
  }
  void TearDown() override {
    D3DDevice_SetRenderTarget(d_, 0, d_->state->back_buffer);
    for (auto* s : surfaces_) D3DResource_Release(s);
    harness_.reset();
  }
  // With the viewport off, vertex positions are pixel coordinates of the new target. The surface
  // stays bound for the following draws and is released by TearDown, so a test must not release
  // it.
  D3DSurface* Target(uint32_t w, uint32_t h) {
    D3DSurface* s = D3DDevice_CreateSurface(d_, w, h, D3DFMT_A2B10G10R10F_EDRAM, 0, nullptr);
    EXPECT_NE(s, nullptr);
    surfaces_.push_back(s);
    D3DDevice_SetRenderTarget(d_, 0, s);
    D3DDevice_SetRenderState_ViewportEnable(d_, 0);
    return s;
  }
  std::vector<float> Read(D3DSurface* s) {
    std::vector<float> px;
    EXPECT_TRUE(zev::gpu::ReadTarget(d_, s, &px));
    return px;
  }

  std::unique_ptr<DeviceHarness> harness_;
  D3DDevice* d_ = nullptr;
  std::vector<D3DSurface*> surfaces_;
};

// CPU model of one blend term.
float Factor(uint32_t code, const float src[4], const float dst[4], int c) {
  switch (code) {
    case 0: return 0.0f;
    case 1: return 1.0f;
    case 4: return src[c];
    case 6: return src[3];
    case 7: return 1.0f - src[3];
    default: ADD_FAILURE() << "factor " << code; return 0.0f;
  }
  (void)dst;
}
// Both terms are weighed before the operation, also for the minimum. With the "min" preset red is
// min(0.5, 0.25 * (1 - 0.25)) = 0.1875, where a minimum that ignores the factors, as OpenGL's
// GL_MIN does, would give 0.25.
float Blend(uint32_t op, uint32_t fs, uint32_t fd, const float src[4], const float dst[4], int c) {
  const float s = src[c] * Factor(fs, src, dst, c);
  const float d = dst[c] * Factor(fd, src, dst, c);
  switch (op) {
    case 0: return s + d;
    case 2: return std::min(s, d);  // the smaller weighed term
    case 4: return d - s;
    default: ADD_FAILURE() << "op " << op; return 0.0f;
  }
}

TEST_F(GlStateTables, BlendPresetsMatchTheFormula) {
  TestProgram colour(d_, kLineElements, kColourVs, kColourPs);
  ASSERT_TRUE(colour.ok());
  colour.Bind(d_);
  SetIdentity(d_);
  // Source and destination differ in every channel, so mixing them up shows. Red comes to 0.3125
  // for alpha, 0.125 for multiply and -0.25 for reverse_subtract, which a target that clamps at
  // zero could not hold.
  const float src[4] = {0.5f, 0.25f, 1.0f, 0.25f};
  const float dst[4] = {0.25f, 0.5f, 0.75f, 0.5f};
  struct Case {
    const char* name;
    uint32_t word;
  } cases[] = {{"opaque", 0x00010001},       {"additive_alpha", 0x01010106},
               {"additive", 0x01010101},     {"alpha", 0x01010706},
               {"multiply", 0x00010400},     {"reverse_subtract", 0x01800181},
               {"min", 0x01000741}};
  D3DSurface* t = Target(4, 4);
  for (const auto& c : cases) {
    // Opaque drawing first lays dst over the whole target, so no case starts from the result of
    // the one before.
    D3DDevice_SetBlendState(d_, 0, 0x00010001);
    DrawInline(d_, D3DPT_QUADLIST, PixelQuad(0, 0, 4, 4, dst[0], dst[1], dst[2], dst[3]));
    D3DDevice_SetBlendState(d_, 0, c.word);
    DrawInline(d_, D3DPT_QUADLIST, PixelQuad(0, 0, 4, 4, src[0], src[1], src[2], src[3]));
    const auto px = Read(t);
    const uint32_t w = c.word;
    for (int ch = 0; ch < 4; ++ch) {
      const bool alpha = ch == 3;
      // The low half of the word rules colour and the high half alpha: source factor in bits 0-4,
      // operation in bits 5-7, destination factor from bit 8. In 0x00010400 colour has factors 0
      // and 4, which is dst * src, and alpha has 1 and 0, which keeps the source alpha.
      const float want = alpha ? Blend((w >> 21) & 7, (w >> 16) & 0x1F, w >> 24, src, dst, ch)
                               : Blend((w >> 5) & 7, w & 0x1F, (w >> 8) & 0xFF, src, dst, ch);
      EXPECT_NEAR(Px(px, 4, 2, 2, ch), want, 1e-3) << c.name << " channel " << ch;
    }
  }
}

TEST_F(GlStateTables, SamplerModesMatchTheFormulaOnTwoTexels) {
  TestProgram textured(d_, kQuadElements, kTexturedVs, kTexturedPs);
  ASSERT_TRUE(textured.ok());
  textured.Bind(d_);
  D3DDevice_SetBlendState(d_, 0, 0x00010001);
  // Left texel white, right texel black (opaque).
  D3DTexture* tex = D3DDevice_CreateTexture(d_, 2, 1, 1, 1, 0, D3DFMT_A8R8G8B8, 0, 17);
  ASSERT_NE(tex, nullptr);
  D3DLOCKED_RECT lr{};
  ASSERT_EQ(D3DTexture_LockRect(tex, 0, &lr, nullptr, 0), D3D_OK);
  static_cast<uint32_t*>(lr.pBits)[0] = 0xFFFFFFFFu;
  static_cast<uint32_t*>(lr.pBits)[1] = 0xFF000000u;
  D3DTexture_UnlockRect(tex, 0);
  D3DDevice_SetTexture(d_, 0, tex);
  const float texel[2] = {1.0f, 0.0f};

  struct Case {
    const char* name;
    uint32_t filter;
    uint32_t address;
  } cases[] = {{"point wrap", D3DTEXF_POINT, D3DTADDRESS_WRAP},
               {"point clamp", D3DTEXF_POINT, D3DTADDRESS_CLAMP},
               {"point border", D3DTEXF_POINT, D3DTADDRESS_BORDER},
               {"linear wrap", D3DTEXF_LINEAR, D3DTADDRESS_WRAP},
               {"linear clamp", D3DTEXF_LINEAR, D3DTADDRESS_CLAMP},
               {"linear border", D3DTEXF_LINEAR, D3DTADDRESS_BORDER}};
  D3DSurface* t = Target(8, 1);
  for (const auto& c : cases) {
    // Texel i under the address mode (alpha of a border texel is 0 as well).
    auto fetch = [&](int i, int ch) -> float {
      // In C++ the remainder of a negative number is negative, so 2 is added before the second
      // one: texel -1 gives -1, then 1.
      if (c.address == D3DTADDRESS_WRAP) i = ((i % 2) + 2) % 2;
      if (c.address == D3DTADDRESS_CLAMP) i = std::clamp(i, 0, 1);
      if (i < 0 || i > 1) return 0.0f;
      return ch == 3 ? 1.0f : texel[i];
    };
    D3DDevice_SetSamplerState_MagFilter(d_, 0, c.filter);
    D3DDevice_SetSamplerState_MinFilter(d_, 0, c.filter);
    D3DDevice_SetSamplerState_AddressU(d_, 0, c.address);
    // Border addressing is tried along u only. v stays at the centre of the single row and is
    // clamped, so no border texel above or below can weigh in.
    D3DDevice_SetSamplerState_AddressV(d_, 0, c.address == D3DTADDRESS_WRAP ? c.address
                                                                           : D3DTADDRESS_CLAMP);
    // u runs from -1 to 3 over 8 pixels: centres at -0.75, -0.25, ..., 2.75.
    std::vector<QuadVertex> q = {{0, 0, -1, 0.5f}, {8, 0, 3, 0.5f}, {8, 1, 3, 0.5f},
                                 {0, 1, -1, 0.5f}};
    DrawInline(d_, D3DPT_QUADLIST, q);
    const auto px = Read(t);
    for (uint32_t x = 0; x < 8; ++x) {
      const float u = -1.0f + (static_cast<float>(x) + 0.5f) * 0.5f;
      // Red cannot tell the black texel from the border, since both are 0; alpha can, being 1 for
      // the texel and 0 for the border.
      for (int ch : {0, 3}) {
        float want;
        if (c.filter == D3DTEXF_POINT) {
          // The floor matters because u may be negative: u = -0.25 is -0.5 in texels and belongs
          // to texel -1, while a plain cast would give 0.
          want = fetch(static_cast<int>(std::floor(u * 2.0f)), ch);
        } else {
          // Texel centres lie at halves, so half a texel comes off first: u = 0.25 gives tx = 0,
          // which is texel 0 with full weight.
          const float tx = u * 2.0f - 0.5f;
          const int i0 = static_cast<int>(std::floor(tx));
          const float f = tx - static_cast<float>(i0);
          want = fetch(i0, ch) * (1.0f - f) + fetch(i0 + 1, ch) * f;
        }
        EXPECT_NEAR(Px(px, 8, x, 0, ch), want, 1.0f / 128) << c.name << " u=" << u << " ch "
                                                            << ch;
      }
    }
  }
  D3DDevice_SetTexture(d_, 0, nullptr);
  D3DResource_Release(tex);
}

TEST_F(GlStateTables, FloatResolveKeepsTheSurfaceRange) {
  TestProgram colour(d_, kLineElements, kColourVs, kColourPs);
  TestProgram textured(d_, kQuadElements, kTexturedVs, kTexturedPs);
  ASSERT_TRUE(colour.ok() && textured.ok());
  colour.Bind(d_);
  SetIdentity(d_);
  D3DDevice_SetBlendState(d_, 0, 0x00010001);
  Target(4, 1);
  const float nan = std::nanf("");
  const float values[4] = {10.0f, 40.0f, -3.0f, nan};
  for (int i = 0; i < 4; ++i) {
    const float v = values[i];
    DrawInline(d_, D3DPT_QUADLIST,
               PixelQuad(static_cast<float>(i), 0, static_cast<float>(i + 1), 1, v, v, v, 1));
  }
  // The layer texture: header plus memory, biased +5; the resolve biases -5.
  D3DTexture texture_header;
  const uint32_t size = XGSetTextureHeader(4, 1, 1, 0, D3DFMT_A16B16G16R16, 5, 1, 0, 0, 0,
                                           &texture_header, nullptr, nullptr);
  ASSERT_GT(size, 0u);
  void* memory = XPhysicalAlloc(size, ~0ull, 0, 0x20000404);
  ASSERT_NE(memory, nullptr);
  XGOffsetResourceAddress(&texture_header, memory);
  texture_header.ref_count = 2;  // lives on the stack: never deleted by a release
  // The call is passed no source surface, so it works on the bound target and must come before the
  // next Target call. The biases of the resolve and the header cancel, and 10 comes back as 10.
  D3DDevice_Resolve(d_, 0xEC000000u, nullptr, &texture_header, nullptr, 0, 0, nullptr, 0, 0,
                    nullptr);
  // Sample it back into a second float target.
  D3DSurface* back = Target(4, 1);
  textured.Bind(d_);
  D3DDevice_SetTexture(d_, 0, &texture_header);
  D3DDevice_SetSamplerState_MagFilter(d_, 0, D3DTEXF_POINT);
  D3DDevice_SetSamplerState_MinFilter(d_, 0, D3DTEXF_POINT);
  std::vector<QuadVertex> q = {{0, 0, 0, 0}, {4, 0, 1, 0}, {4, 1, 1, 1}, {0, 1, 0, 1}};
  DrawInline(d_, D3DPT_QUADLIST, q);
  D3DDevice_SetTexture(d_, 0, nullptr);
  const auto px = Read(back);
  const float want[4] = {10.0f, 31.875f, 0.0f, 0.0f};
  const char* what[4] = {"10", "40 (range limit)", "-3", "NaN"};
  for (uint32_t x = 0; x < 4; ++x) {
    EXPECT_NEAR(Px(px, 4, x, 0, 0), want[x], 0.01f) << what[x];
  }
  // No release cleans up this header, so its backend is dropped by hand, while the device still
  // exists and before the memory under it is freed.
  texture_header.backend.reset();
  XPhysicalFree(memory);
}

TEST_F(GlStateTables, ConstantsSurviveProgramChangesInAllRegisters) {
  // Every register i of both stages holds (i, i / 2, -i, 2i), set before any program is bound.
  std::vector<float> regs(256 * 4);
  for (int i = 0; i < 256; ++i) {
    const float f = static_cast<float>(i);
    // From register 1 on the four channels differ, so a swapped register or channel shows:
    // register 3 holds (3, 1.5, -3, 6). The largest value, 510, and all the halves fit a 16-bit
    // float exactly, which lets the check below use equality.
    regs[i * 4 + 0] = f, regs[i * 4 + 1] = f * 0.5f, regs[i * 4 + 2] = -f, regs[i * 4 + 3] = 2 * f;
  }
  D3DDevice_SetVertexShaderConstantF(d_, 0, regs.data(), 256);
  D3DDevice_SetPixelShaderConstantF(d_, 0, regs.data(), 256);
  D3DSurface* t = Target(256, 2);
  D3DDevice_SetBlendState(d_, 0, 0x00010001);
  // A first program draws, then two others read every register.
  TestProgram first(d_, kLineElements, kColourVs, kColourPs);
  // SetIdentity must not be called here, as it would overwrite vertex registers 0 to 3. Where this
  // draw lands does not matter, because both rows are drawn over below.
  first.Bind(d_);
  DrawInline(d_, D3DPT_QUADLIST, PixelQuad(0, 0, 1, 1, 0, 0, 0));
  const D3DShaderCode pixel_vs{"read_pixel_registers_vs", R"(
void main() { zev_set_position(vec4(in_position.xy, 0.0, 1.0)); }
)"};
  const D3DShaderCode pixel_ps{"read_pixel_registers_ps", R"(
void main() { out_colour = pc[int(gl_FragCoord.x)]; }
)"};
  const D3DShaderCode vertex_vs{"read_vertex_registers_vs", R"(
flat out vec4 v_reg;
void main() {
  v_reg = vc[int(in_position.x)];
  zev_set_position(vec4(in_position.xy, 0.0, 1.0));
}
)"};
  const D3DShaderCode vertex_ps{"read_vertex_registers_ps", R"(
flat in vec4 v_reg;
void main() { out_colour = v_reg; }
)"};
  TestProgram read_pixel(d_, kLineElements, pixel_vs, pixel_ps);
  TestProgram read_vertex(d_, kLineElements, vertex_vs, vertex_ps);
  ASSERT_TRUE(read_pixel.ok() && read_vertex.ok());
  read_pixel.Bind(d_);
  // Row 0 reads the pixel registers: gl_FragCoord.x is 3.5 in pixel 3, and the cast to int makes
  // it register 3.
  DrawInline(d_, D3DPT_QUADLIST, PixelQuad(0, 0, 256, 1, 0, 0, 0));
  read_vertex.Bind(d_);
  std::vector<LineVertex> points;
  // Row 1 reads the vertex registers, one point per pixel. Position i + 0.5 hits the pixel centre
  // and still truncates to i as an index; flat passes the register on without interpolation.
  for (int i = 0; i < 256; ++i) points.push_back({i + 0.5f, 1.5f, 0, 1, 0, 0, 0, 0});
  DrawInline(d_, D3DPT_POINTLIST, points);
  const auto px = Read(t);
  for (uint32_t stage = 0; stage < 2; ++stage) {
    for (uint32_t i = 0; i < 256; ++i) {
      for (int ch = 0; ch < 4; ++ch) {
        ASSERT_EQ(Px(px, 256, i, stage, ch), regs[i * 4 + ch])
            << (stage == 0 ? "pixel" : "vertex") << " register " << i << " channel " << ch;
      }
    }
  }
}

}  // namespace
}  // namespace prismora::test::gpu

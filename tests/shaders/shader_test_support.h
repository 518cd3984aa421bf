// A GL device on a tiny float target with the 26 programs created, half-float fixture textures
// and read-back, for checking each program against a C++ reference of its formula.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/gpu/device.h"
#include "runtime/gpu/device_backend.h"
#include "runtime/gpu/gl/gl_device_harness.h"
#include "render/shaders/shader_program.h"

namespace prismora::test::shaders {

using zev::gpu::gl::DeviceHarness;
using zev::gpu::gl::HarnessBackend;

// Renders a program into a small float target and compares the pixels with an image computed in
// C++. A test calls UseTarget, binds its input images, constants and program, draws, then passes
// the result of Read to ExpectImage. UseTarget has to come before DrawScreenQuad and Read, which
// rely on the target and size it stores. Inputs are converted to half floats on upload, and the
// comparison allows for the precision lost on the way. The fixture keeps every texture it creates
// until TearDown, which unbinds before it releases.
struct Rgba {
  float r = 0, g = 0, b = 0, a = 0;
};

// A w x h image of RGBA floats, row 0 on top.
struct Image {
  uint32_t w = 0, h = 0;
  std::vector<Rgba> px;
  Image(uint32_t width, uint32_t height) : w(width), h(height), px(size_t{width} * height) {}
  // Coordinates are not checked: callers stay inside the image or go through clamped(). Widening
  // to size_t comes before the multiplication so that the index is not computed in 32 bits.
  Rgba& at(uint32_t x, uint32_t y) { return px[size_t{y} * w + x]; }
  const Rgba& at(uint32_t x, uint32_t y) const { return px[size_t{y} * w + x]; }
  // Clamp-to-edge tap, as the tests' samplers address.
  const Rgba& clamped(int x, int y) const {
    // Signed coordinates let a reference formula ask for neighbours beyond the edge: in an image 4
    // wide, x = -1 reads column 0 and x = 4 reads column 3. The image must not be empty, as there
    // would be no edge texel to return.
    x = x < 0 ? 0 : (x >= static_cast<int>(w) ? static_cast<int>(w) - 1 : x);
    y = y < 0 ? 0 : (y >= static_cast<int>(h) ? static_cast<int>(h) - 1 : y);
    return at(static_cast<uint32_t>(x), static_cast<uint32_t>(y));
  }
};

// Exact for the values the fixtures use (multiples of 1/64 below 1024, and 0).
inline uint16_t ToHalf(float f) {
  const uint32_t bits = std::bit_cast<uint32_t>(f);
  const uint32_t sign = (bits >> 16) & 0x8000u;
  // Zero is handled apart because its exponent field of 0 would become -112 below. The sign is
  // kept, so -0 gives 0x8000.
  if ((bits & 0x7FFFFFFFu) == 0) return static_cast<uint16_t>(sign);
  // Moves the exponent from the single-precision bias of 127 to the half-precision bias of 15. For
  // 2.5, which is 1.25 * 2^1, the field 128 becomes 16.
  const int exponent = static_cast<int>((bits >> 23) & 0xFF) - 127 + 15;
  // Keeps the top 10 of the 23 mantissa bits and drops the rest without rounding. For 2.5 that
  // leaves 0x100, so the result is 0x4100.
  const uint32_t mantissa = (bits >> 13) & 0x3FFu;
  // Holds for normal half floats, with an exponent from 1 to 30; values outside that range are
  // neither clamped nor turned into denormals or infinity.
  return static_cast<uint16_t>(sign | (static_cast<uint32_t>(exponent) << 10) | mantissa);
}

// Deterministic fixture values: multiples of 1/64 in [0, range).
inline Image PatternImage(uint32_t w, uint32_t h, uint32_t seed, float range = 4.0f) {
  Image img(w, h);
  uint32_t state = seed * 2654435761u + 12345u;
  auto next = [&] {
    state = state * 1664525u + 1013904223u;
    // With the default range of 4 the remainder runs from 0 to 255, giving 0 to 3.984375. The low
    // 8 bits of the state are dropped because they repeat with short periods in a generator of
    // this kind. A range below 1/64 would make the divisor zero.
    return static_cast<float>((state >> 8) % static_cast<uint32_t>(range * 64.0f)) / 64.0f;
  };
  // Elements of a braced list are evaluated left to right, so r, g, b and a take successive values
  // in the same order on every compiler.
  for (auto& p : img.px) p = {next(), next(), next(), next()};
  return img;
}

inline Image UniformImage(uint32_t w, uint32_t h, Rgba value) {
  Image img(w, h);
  for (auto& p : img.px) p = value;
  return img;
}

class ShaderFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    harness_ = DeviceHarness::Create(HarnessBackend::kGl, 16, 16, &error);
    ASSERT_NE(harness_, nullptr) << error;
    d_ = harness_->device();
    // A fatal failure in SetUp makes googletest skip the test body, so tests can use the table
    // without checking it.
    ASSERT_TRUE(title::shader_programs_create_all(d_));
  }
  void TearDown() override {
    // Empties the sampler slots before the textures are released, so that none of these six still
    // names one. BindImage should therefore be used with samplers 0 to 5.
    for (uint32_t s = 0; s < 6; ++s) D3DDevice_SetTexture(d_, s, nullptr);
    for (D3DTexture* t : textures_) D3DResource_Release(t);
    if (target_ != nullptr) {
      // The back buffer takes the place of the test's target before that target is released.
      D3DDevice_SetRenderTarget(d_, 0, d_->state->back_buffer);
      D3DResource_Release(target_);
    }
    // The programs go while the device they were created on still exists; the harness, which
    // supplied the device, goes last.
    title::shader_programs_release_all();
    harness_.reset();
  }

  // A cleared w x h float target bound as target 0, opaque blending, pixel coordinates.
  void UseTarget(uint32_t w, uint32_t h) {
    // Meant to be called once in a test, since `target_` holds one surface and TearDown releases
    // just that one.
    target_ = D3DDevice_CreateSurface(d_, w, h, D3DFMT_A2B10G10R10F_EDRAM, 0, nullptr);
    ASSERT_NE(target_, nullptr);
    target_w_ = w;
    target_h_ = h;
    D3DDevice_SetRenderTarget(d_, 0, target_);
    D3DDevice_Clear(d_, 0, nullptr, D3DCLEAR_TARGET, 0, 0, 0);
    D3DDevice_SetRenderState_ViewportEnable(d_, 0);
    D3DDevice_SetBlendState(d_, 0, 0x00010001);
  }

  // Binds `img` as a high-range texture on `sampler`, point-sampled, clamped at the edges.
  void BindImage(uint32_t sampler, const Image& img) {
    D3DTexture* tex = D3DDevice_CreateTexture(d_, img.w, img.h, 1, 1, 0, D3DFMT_A16B16G16R16, 0, 0);
    ASSERT_NE(tex, nullptr);
    // Stored before the lock is tried, so TearDown releases the texture even if the assertion
    // below ends this function early.
    textures_.push_back(tex);
    D3DLOCKED_RECT lr{};
    ASSERT_EQ(D3DTexture_LockRect(tex, 0, &lr, nullptr, 0), D3D_OK);
    for (uint32_t y = 0; y < img.h; ++y) {
      // Rows are stepped by the pitch in bytes, which may be larger than the 8 bytes per texel
      // times the width. The offset is therefore added to a byte pointer before the cast to
      // half-float words.
      auto* row = reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(lr.pBits) + y * lr.Pitch);
      for (uint32_t x = 0; x < img.w; ++x) {
        const Rgba& p = img.at(x, y);
        row[x * 4 + 0] = ToHalf(p.r);
        row[x * 4 + 1] = ToHalf(p.g);
        row[x * 4 + 2] = ToHalf(p.b);
        row[x * 4 + 3] = ToHalf(p.a);
      }
    }
    D3DTexture_UnlockRect(tex, 0);
    D3DDevice_SetTexture(d_, sampler, tex);
    D3DDevice_SetSamplerState_MagFilter(d_, sampler, D3DTEXF_POINT);
    D3DDevice_SetSamplerState_MinFilter(d_, sampler, D3DTEXF_POINT);
    D3DDevice_SetSamplerState_AddressU(d_, sampler, D3DTADDRESS_CLAMP);
    D3DDevice_SetSamplerState_AddressV(d_, sampler, D3DTADDRESS_CLAMP);
  }

  void Bind(uint32_t program) { title::shader_program_bind_index(d_, program); }
  void SetPs(uint32_t reg, Rgba v) {
    const float f[4] = {v.r, v.g, v.b, v.a};
    D3DDevice_SetPixelShaderConstantF(d_, reg, f, 1);
  }
  // worldViewProjection: clip component i = dot(row i, position).
  void SetTransform(const float rows[16]) { D3DDevice_SetVertexShaderConstantF(d_, 0, rows, 4); }

  // The screen quad over the whole target, uv 0..1.
  void DrawScreenQuad() {
    const float w = static_cast<float>(target_w_);
    const float h = static_cast<float>(target_h_);
    // Each corner is x, y, u, v, which makes 16 bytes. A rectangle list takes three corners and
    // the fourth follows from them: on a 4 x 2 target they are (0,0), (4,0) and (4,2), which
    // leaves (0,2) with uv (0,1).
    const float v[] = {0, 0, 0, 0, w, 0, 1, 0, w, h, 1, 1};
    Inline(D3DPT_RECTLIST, v, 3, 16);
  }

  // Draws vertices straight from memory. The stride must agree with the vertex layout of the
  // program bound at the time.
  void Inline(uint32_t type, const void* vertices, uint32_t count, uint32_t stride) {
    void* p = D3DDevice_BeginVertices(d_, type, count, stride);
    ASSERT_NE(p, nullptr);
    std::memcpy(p, vertices, size_t{count} * stride);
    D3DDevice_EndVertices(d_);
  }

  Image Read() {
    std::vector<float> rgba;
    EXPECT_TRUE(zev::gpu::ReadTarget(d_, target_, &rgba));
    Image img(target_w_, target_h_);
    // Needs all four floats of a pixel to be present: pixel 2 uses floats 8 to 11, so at least 12
    // must have arrived. After a short read-back the remaining pixels stay zero and the image
    // keeps the target's size.
    for (size_t i = 0; i < img.px.size() && i * 4 + 3 < rgba.size(); ++i) {
      img.px[i] = {rgba[i * 4], rgba[i * 4 + 1], rgba[i * 4 + 2], rgba[i * 4 + 3]};
    }
    return img;
  }

  std::unique_ptr<DeviceHarness> harness_;
  // Obtained from `harness_` and not to be used once that has been reset.
  D3DDevice* d_ = nullptr;
  D3DSurface* target_ = nullptr;
  uint32_t target_w_ = 0, target_h_ = 0;
  // Textures made by BindImage, each with a reference that TearDown gives back.
  std::vector<D3DTexture*> textures_;
};

// Half-float targets keep 11 significant bits.
inline bool Near(float got, float want, float tolerance = 2e-3f) {
  // The tolerance is absolute up to a magnitude of 1 and relative above it: 0.002 for a wanted
  // 0.5, 0.008 for a wanted 4. A NaN on either side makes the comparison false, so it counts as a
  // mismatch.
  return std::fabs(got - want) <= tolerance * std::fmax(1.0f, std::fabs(want));
}

// Compares the read-back against a reference, channel by channel (alpha when `with_alpha`).
inline void ExpectImage(const Image& got, const Image& want, bool with_alpha, const char* what) {
  ASSERT_EQ(got.w, want.w);
  int failures = 0;
  for (uint32_t y = 0; y < want.h; ++y) {
    for (uint32_t x = 0; x < want.w; ++x) {
      const Rgba& g = got.at(x, y);
      const Rgba& w = want.at(x, y);
      const bool ok = Near(g.r, w.r) && Near(g.g, w.g) && Near(g.b, w.b) &&
                      (!with_alpha || Near(g.a, w.a));
      // The counter advances only on a mismatch, and the first four are printed. One is enough to
      // fail the test, and a wholly wrong image does not flood the output.
      if (!ok && failures++ < 4) {
        ADD_FAILURE() << what << " at (" << x << ", " << y << "): got (" << g.r << ", " << g.g
                      << ", " << g.b << ", " << g.a << "), want (" << w.r << ", " << w.g << ", "
                      << w.b << ", " << w.a << ")";
      }
    }
  }
}

}  // namespace prismora::test::shaders

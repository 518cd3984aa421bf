// Blend words, the full-screen quad's calls and state, the numeric helpers and the glow spot.
#include <cmath>
#include <cstdio>
#include <numbers>
#include <type_traits>
#include <vector>

#include "runtime/gpu/device_backend.h"
#include "tests/render/render_test_support.h"
#include "render/batch/blend_presets.h"
#include "render/batch/fullscreen_quad.h"
#include "render/batch/glow_spot.h"

namespace prismora::test::render {

// The fields take their codes' types: a factor in an operation's place does not compile.
static_assert(!std::is_invocable_v<decltype(title::blend_state_set), uint32_t, uint32_t, uint32_t,
                                   uint32_t, uint32_t, uint32_t, uint32_t>);
static_assert(!std::is_invocable_v<decltype(title::blend_state_set), uint32_t, D3DBLEND, D3DBLEND,
                                   D3DBLEND, D3DBLEND, D3DBLENDOP, D3DBLEND>);
namespace {

// The blend call the device received last, as its call log shows it (the log line comes before
// the device checks the word, so words no pass uses show too).
std::string LastBlendCall(const zev::gpu::record::Recording& recording) {
  for (auto it = recording.lines.rbegin(); it != recording.lines.rend(); ++it) {
    if (it->find("SetBlendState") != std::string::npos) return *it;
  }
  return {};
}

std::string BlendCall(uint32_t target, uint32_t word) {
  char text[64];
  std::snprintf(text, sizeof(text), "D3DDevice_SetBlendState %u 0x%08X", target, word);
  return text;
}

TEST_F(RecordedRendererTest, PresetsSetTheirWordOnTargetZero) {
  struct Case {
    void (*preset)();
    uint32_t word;
  };
  const Case cases[] = {{title::blend_opaque, 0x00010001},
                        {title::blend_additive_alpha, 0x01010106},
                        {title::blend_additive, 0x01010101},
                        {title::blend_alpha, 0x01010706},
                        {title::blend_multiply, 0x00010400},
                        {title::blend_reverse_subtract, 0x01800181},
                        {title::blend_min, 0x01000741}};
  for (const Case& c : cases) {
    c.preset();
    EXPECT_EQ(LastBlendCall(recording()), BlendCall(0, c.word));
  }
}

TEST_F(RecordedRendererTest, BlendStateSetPacksAndMasksItsFields) {
  using F = D3DBLEND;
  using Op = D3DBLENDOP;
  // Codes past a field's width, as a caller could still pass them.
  const auto factor = [](uint32_t code) { return static_cast<D3DBLEND>(code); };
  const auto op = [](uint32_t code) { return static_cast<D3DBLENDOP>(code); };
  struct Case {
    uint32_t target;
    D3DBLEND cs;
    D3DBLENDOP co;
    D3DBLEND cd, as;
    D3DBLENDOP ao;
    D3DBLEND ad;
    uint32_t word;
  };
  const Case cases[] = {
      {0, F::kOne, Op::kAdd, F::kOne, F::kOne, Op::kAdd, F::kOne, 0x01010101},  // additive
      {0, F::kOne, Op::kMin, F::kInvSrcAlpha, F::kZero, Op::kAdd, F::kOne, 0x01000741},  // min
      {0, F::kOne, Op::kRevSubtract, F::kOne, F::kOne, Op::kRevSubtract, F::kOne,
       0x01810181},  // reverse subtract, both
      {0, F::kOne, Op::kAdd, factor(0x101), F::kOne, Op::kAdd, F::kZero,
       0x00010101},  // destination masked to 8 bits
      {0, F::kOne, op(9), F::kOne, F::kOne, Op::kAdd, F::kOne,
       0x01010121},  // operation masked to 3 bits
      {0, factor(0x21), Op::kAdd, F::kOne, factor(0x26), Op::kAdd, factor(0x1FF),
       0xFF060101},  // sources masked to 5, alpha dst shifted
  };
  for (const Case& c : cases) {
    title::blend_state_set(c.target, c.cs, c.co, c.cd, c.as, c.ao, c.ad);
    EXPECT_EQ(LastBlendCall(recording()), BlendCall(c.target, c.word));
  }
  // A valid word reaches the named target only.
  title::blend_state_set(0, F::kOne, Op::kAdd, F::kZero, F::kOne, Op::kAdd, F::kZero);
  title::blend_state_set(1, F::kOne, Op::kAdd, F::kOne, F::kOne, Op::kAdd, F::kOne);
  EXPECT_EQ(device()->state->blend[1], 0x01010101u);
  EXPECT_EQ(device()->state->blend[0], 0x00010001u);
}

// The quad covers the target: three corners of a rectangle list, texture coordinates over the
// whole source, border addressing while it draws; afterwards sampler 0 is linear and wraps.
TEST_F(RecordedRendererTest, FullscreenQuadCoversTheTargetAndRestoresSamplerZero) {
  BoundProgram program(device(), kScreenDecl);
  for (uint8_t point : {uint8_t{0}, uint8_t{1}}) {
    SCOPED_TRACE(int(point));
    recording().draws.clear();
    title::draw_fullscreen_quad(point, 40, 22);
    ASSERT_EQ(recording().draws.size(), 1u);
    const auto& d = recording().draws[0];
    EXPECT_EQ(d.primitive_type, D3DPT_RECTLIST);
    EXPECT_TRUE(d.is_inline);
    EXPECT_FALSE(d.viewport_enable);
    ASSERT_EQ(d.vertex_count, 3u);
    const float expected[3][4] = {{0, 0, 0, 0}, {40, 0, 1, 0}, {40, 22, 1, 1}};
    for (uint32_t v = 0; v < 3; ++v) {
      for (uint32_t k = 0; k < 4; ++k) EXPECT_EQ(d.Float(v, k * 4), expected[v][k]);
    }
    const auto& s0 = device()->state->samplers[0];
    EXPECT_EQ(s0.mag_filter, D3DTEXF_LINEAR);
    EXPECT_EQ(s0.min_filter, D3DTEXF_LINEAR);
    EXPECT_EQ(s0.address_u, D3DTADDRESS_WRAP);
    EXPECT_EQ(s0.address_v, D3DTADDRESS_WRAP);
    EXPECT_EQ(s0.border_colour, 0u);
    EXPECT_TRUE(device()->state->half_pixel_offset);
    EXPECT_FALSE(device()->state->viewport_enable);
  }
  // The sampler state while it draws, from the call log.
  std::vector<std::string> sampler_calls;
  for (const auto& line : recording().lines) {
    if (line.find("SetSamplerState") != std::string::npos) sampler_calls.push_back(line);
  }
  auto has = [](const std::string& line, const char* a, const char* b) {
    return line.find(a) != std::string::npos && line.find(b) != std::string::npos;
  };
  bool saw_border = false, saw_point = false;
  for (const auto& line : sampler_calls) {
    saw_border |= has(line, "AddressU", " 6");
    saw_point |= has(line, "MagFilter", " 0");
  }
  EXPECT_TRUE(saw_border) << ::testing::PrintToString(sampler_calls);
  EXPECT_TRUE(saw_point) << ::testing::PrintToString(sampler_calls);
}

TEST_F(RecordedRendererTest, DegenerateQuadIsStillSubmitted) {
  BoundProgram program(device(), kScreenDecl);
  title::draw_fullscreen_quad(0, 0, 0);
  EXPECT_EQ(recording().draws.size(), 1u);
}

TEST(RenderHelpers, GaussianPowAndIntensity) {
  EXPECT_NEAR(title::gaussian_weight(0, 0, 1), 1.0 / std::sqrt(2 * std::numbers::pi), 1e-12);
  EXPECT_NEAR(title::gaussian_weight(1, 0, 1) / title::gaussian_weight(0, 0, 1), std::exp(-0.5),
              1e-12);
  EXPECT_EQ(title::gaussian_weight(0, 3, 0.5), title::gaussian_weight(3, 0, 0.5));
  EXPECT_EQ(title::pow_float(2.0f, 10.0f), 1024.0f);
  title::Vec4 c{};
  title::intensity_colour(c, 2.0f);
  EXPECT_EQ(c.x, 2.0f * title::kTextHalf);
  EXPECT_EQ(c.y, 2.0f * title::kFreeLookBoost);
  EXPECT_EQ(c.z, 2.0f);
  EXPECT_EQ(c.w, 0.0f);
}

using Spot = std::vector<uint8_t>;
constexpr int kN = static_cast<int>(title::kGlowSpotSize);

Spot FillSpot(float step, float scale, double sigma) {
  Spot s(kN * 40, 0xAA);  // pitch 40: the bytes past each row stay untouched
  title::glow_spot_fill(s.data(), 40, step, scale, sigma);
  return s;
}

TEST(GlowSpot, SymmetricWithItsPeakAtTheCentreAndDarkEdges) {
  const Spot s = FillSpot(title::kGlowSpotStep, title::kGlowSpotScale, title::kGlowSpotSigma);
  auto at = [&](int i, int j) { return int(s[i * 40 + j]); };
  const int peak = at(kN / 2, kN / 2);
  EXPECT_GE(peak, 240);
  for (int i = 0; i < kN; ++i) {
    for (int j = 0; j < kN; ++j) {
      EXPECT_EQ(at(i, j), at(kN - 1 - i, j));
      EXPECT_EQ(at(i, j), at(i, kN - 1 - j));
      EXPECT_EQ(at(i, j), at(j, i));
      EXPECT_LE(at(i, j), peak);
    }
    EXPECT_EQ(at(0, i), 0) << "edge";
    EXPECT_EQ(s[i * 40 + kN], 0xAA) << "row padding";
  }
  EXPECT_GT(at(kN / 2, kN / 2 + 3), at(kN / 2, kN / 2 + 6)) << "falls off from the centre";
}

TEST(GlowSpot, SaturatesInsteadOfWrapping) {
  // A narrow, tall Gaussian: far above 255 at the centre.
  for (double sigma : {0.05, 1e-4}) {
    const Spot s = FillSpot(title::kGlowSpotStep, title::kGlowSpotScale, sigma);
    EXPECT_EQ(s[(kN / 2) * 40 + kN / 2], 255) << sigma;
    EXPECT_EQ(s[0], 0) << sigma;
    EXPECT_EQ(s[(kN / 2) * 40 + kN / 2 - 5], 0) << sigma;
  }
  // A flat one is bright everywhere and still capped, even beyond the integer range.
  for (double sigma : {0.01, 1e-9}) {
    const Spot flat = FillSpot(title::kGlowSpotStep, 0.0f, sigma);
    for (int i = 0; i < kN; ++i) EXPECT_EQ(flat[i * 40 + i], 255) << sigma;
  }
}

TEST_F(RecordedRendererTest, GlowSpotTextureIsCreatedAndFilled) {
  ASSERT_TRUE(title::glow_spot_texture_create());
  D3DTexture* t = title::glow_spot_texture;
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->width, title::kGlowSpotSize);
  EXPECT_EQ(t->format, D3DFMT_L8);
  EXPECT_EQ(t->data[15 * t->pitch + 15], FillSpot(title::kGlowSpotStep, title::kGlowSpotScale,
                                                  title::kGlowSpotSigma)[15 * 40 + 15]);
  void* memory = t->data;
  D3DResource_Release(t);
  XPhysicalFree(memory);
  title::glow_spot_texture = nullptr;
}

}  // namespace
}  // namespace prismora::test::render

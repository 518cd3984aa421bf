// The screen-quad programs read back on small targets against a C++ reference of each formula.
#include <algorithm>
#include <cmath>
#include <functional>

#include "tests/shaders/shader_test_support.h"

namespace prismora::test::shaders {
namespace {

using namespace title;

// Enough for programs that reach at most two texels from their pixel. The blur reaches seven and
// has a larger size of its own.
constexpr uint32_t kSize = 8;

float Sat(float v) { return std::clamp(v, 0.0f, 1.0f); }

Rgba Add(Rgba a, Rgba b) { return {a.r + b.r, a.g + b.g, a.b + b.b, a.a + b.a}; }
Rgba Scale(Rgba a, float k) { return {a.r * k, a.g * k, a.b * k, a.a * k}; }
Rgba Abs(Rgba a) { return {std::fabs(a.r), std::fabs(a.g), std::fabs(a.b), std::fabs(a.a)}; }
Rgba Sub(Rgba a, Rgba b) { return {a.r - b.r, a.g - b.g, a.b - b.b, a.a - b.a}; }

// Passes signed coordinates so that a reference can ask for x - 1 at x = 0 and get -1, which the
// image's clamped lookup turns into the edge texel; unsigned arithmetic would wrap to a huge
// number.
Image Map(uint32_t w, uint32_t h, const std::function<Rgba(int, int)>& f) {
  Image out(w, h);
  for (uint32_t y = 0; y < h; ++y) {
    for (uint32_t x = 0; x < w; ++x) out.at(x, y) = f(static_cast<int>(x), static_cast<int>(y));
  }
  return out;
}

class ScreenPrograms : public ShaderFixture {};

TEST_F(ScreenPrograms, CopyReproducesItsTexture) {
  UseTarget(kSize, kSize);
  const Image src = PatternImage(kSize, kSize, 1);
  BindImage(0, src);
  Bind(texture_copy_program);
  DrawScreenQuad();
  ExpectImage(Read(), src, true, "copy");
}

// Reference of the composite for one pixel, from its four inputs and registers.
Rgba CompositeRef(Rgba bg_img, Rgba bg_bloom, Rgba fg_img, Rgba fg_bloom, Rgba c0, Rgba c1,
                  float exposure, Rgba shadow) {
  // Each layer is its image times the register's first component plus its bloom times the second.
  // The sums are not clamped here, since the later steps saturate at different points.
  const float bg[3] = {bg_img.r * c0.r + bg_bloom.r * c0.g, bg_img.g * c0.r + bg_bloom.g * c0.g,
                       bg_img.b * c0.r + bg_bloom.b * c0.g};
  const float fg[3] = {fg_img.r * c1.r + fg_bloom.r * c1.g, fg_img.g * c1.r + fg_bloom.g * c1.g,
                       fg_img.b * c1.r + fg_bloom.b * c1.g};
  // The strongest foreground channel decides how much the pixel counts as covered.
  const float m = Sat(std::max({fg[0], fg[1], fg[2]}));
  // The shadow factor drops as coverage grows: with shadow (0.5, 0.25) and m = 0.5 it is 0.25 *
  // 0.5 + 0.25 = 0.375. It is cubed below, which leaves about 0.05 of the background.
  const float s = Sat((1 - m) * (1 - m) * shadow.r + shadow.g);
  // How far the result moves from the plain sum to the shadowed one. An empty foreground gives 0,
  // so the background then stays unshadowed whatever the shadow register holds.
  const float k = Sat(shadow.b * (Sat(fg[0]) + Sat(fg[1]) + Sat(fg[2])));
  float out[3];
  for (int i = 0; i < 3; ++i) {
    const float plain = Sat(fg[i] + bg[i]);
    const float shadowed = Sat(bg[i] * s * s * s + fg[i]);
    // Blends the two saturated sums and applies the exposure as a power last. Both sums and k lie
    // in 0 to 1, so the base is never negative and the power is defined.
    out[i] = std::pow(plain + k * (shadowed - plain), exposure);
  }
  return {out[0], out[1], out[2], 1};
}

// The cases isolate parts of the formula: no foreground makes k zero, a factor of 64 drives k to 1
// once the saturated foreground channels add up to 1/64, and shadow (0, 1) makes the shadow factor
// 1. The last case has no such shortcut and also applies a power other than 1.
TEST_F(ScreenPrograms, CompositeFollowsItsFormula) {
  struct Case {
    const char* what;
    bool empty_foreground;
    Rgba bg_contrast, fg_contrast;
    float exposure;
    Rgba shadow;
  } cases[] = {
      {"empty foreground: saturate(Bg)", true, {0.5f, 0.25f, 0, 0}, {1, 1, 0, 0}, 1.0f,
       {0.75f, 0.125f, 2.0f, 0}},
      {"k = 1: the shadowed colour", false, {0.5f, 0.25f, 0, 0}, {1, 0.5f, 0, 0}, 1.0f,
       {0.75f, 0.125f, 64.0f, 0}},
      {"shadow (0, 1): the plain sum", false, {0.5f, 0.25f, 0, 0}, {1, 0.5f, 0, 0}, 1.0f,
       {0.0f, 1.0f, 0.5f, 0}},
      {"exposure 0.5 and partial k", false, {0.375f, 0.125f, 0, 0}, {0.25f, 0.125f, 0, 0}, 0.5f,
       {0.5f, 0.25f, 0.25f, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    UseTarget(kSize, kSize);
    const Image bg_img = PatternImage(kSize, kSize, 11, 2.0f);
    const Image bg_bloom = PatternImage(kSize, kSize, 12, 2.0f);
    const Image fg_img = c.empty_foreground ? UniformImage(kSize, kSize, {})
                                            : PatternImage(kSize, kSize, 13, 2.0f);
    const Image fg_bloom = c.empty_foreground ? UniformImage(kSize, kSize, {})
                                              : PatternImage(kSize, kSize, 14, 2.0f);
    BindImage(0, bg_img);
    BindImage(1, bg_bloom);
    BindImage(2, fg_img);
    BindImage(3, fg_bloom);
    SetPs(0, c.bg_contrast);
    SetPs(1, c.fg_contrast);
    SetPs(2, {c.exposure, 0, 0, 0});
    SetPs(3, c.shadow);
    Bind(composite_program);
    DrawScreenQuad();
    const Image got = Read();
    ExpectImage(got,
                Map(kSize, kSize,
                    [&](int x, int y) {
                      return CompositeRef(bg_img.clamped(x, y), bg_bloom.clamped(x, y),
                                          fg_img.clamped(x, y), fg_bloom.clamped(x, y),
                                          c.bg_contrast, c.fg_contrast, c.exposure, c.shadow);
                    }),
                false, c.what);
    if (c.empty_foreground) {
      // Independent of the reference: the background alone, saturated.
      const Rgba g = got.at(3, 5);
      // Uses the case's contrast values 0.5 and 0.25 as plain numbers. With k = 0 and exposure 1
      // nothing else of the formula is left.
      const Rgba i = bg_img.at(3, 5), b = bg_bloom.at(3, 5);
      EXPECT_TRUE(Near(g.r, Sat(i.r * 0.5f + b.r * 0.25f)));
      EXPECT_TRUE(Near(g.g, Sat(i.g * 0.5f + b.g * 0.25f)));
    }
    // Exact comparison works because both values are stored literals, and it picks the plain sum
    // case. There the shadow factor is 1, so both blended colours agree and k has no effect, which
    // allows a check without the reference.
    if (c.shadow.r == 0 && c.shadow.g == 1) {
      const Rgba g = got.at(2, 2);
      const Rgba bi = bg_img.at(2, 2), bb = bg_bloom.at(2, 2);
      const Rgba fi = fg_img.at(2, 2), fb = fg_bloom.at(2, 2);
      EXPECT_TRUE(Near(g.b, Sat(bi.b * 0.5f + bb.b * 0.25f + fi.b + fb.b * 0.5f)));
    }
    // The back buffer is put in place first so that the device no longer draws to the target when
    // its reference is dropped. Clearing the pointer keeps the released target from being used
    // again before the next case sets up its own.
    D3DDevice_SetRenderTarget(d_, 0, d_->state->back_buffer);
    D3DResource_Release(target_);
    target_ = nullptr;
  }
}

// Each weight is half the one before, so all eight differ and a swapped or missing tap can be told
// from the result. They add up to about 0.746 over the fifteen taps, so the blur is expected to
// apply them as given, without normalising.
const Rgba kBlurA{0.25f, 0.125f, 0.0625f, 0.03125f};
const Rgba kBlurB{0.015625f, 0.0078125f, 0.00390625f, 0.001953125f};

// Reads fifteen texels along one axis: the centre once with the first weight, then a pair at each
// distance from 1 to 7 sharing a weight. The axis arguments are a unit step, (1, 0) or (0, 1).
// Near a border the outer taps repeat the edge texel.
Rgba BlurRef(const Image& src, int x, int y, int ax, int ay) {
  const float w[8] = {kBlurA.r, kBlurA.g, kBlurA.b, kBlurA.a,
                      kBlurB.r, kBlurB.g, kBlurB.b, kBlurB.a};
  Rgba sum = Scale(src.clamped(x, y), w[0]);
  for (int d = 1; d < 8; ++d) {
    const Rgba pair = Add(src.clamped(x - d * ax, y - d * ay), src.clamped(x + d * ax, y + d * ay));
    sum = Add(sum, Scale(pair, w[d]));
  }
  return sum;
}

// A single lit texel spreads into the weights themselves, so the first draw shows each tap's
// distance and weight directly. The second draw uses a full pattern, which also exercises the
// borders that the impulse leaves black.
TEST_F(ScreenPrograms, BlurImpulseShowsTheWeightsOnItsOwnAxisOnly) {
  struct Case {
    const char* what;
    uint32_t program;
    int ax, ay;
  } cases[] = {{"horizontal", blur_horizontal_program, 1, 0},
               {"vertical", blur_vertical_program, 0, 1}};
  constexpr uint32_t kBlurSize = 16;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    UseTarget(kBlurSize, kBlurSize);
    Image impulse = UniformImage(kBlurSize, kBlurSize, {});
    // At (8, 8) in a 16 x 16 image the seven taps on each side reach 1 to 15 and stay inside,
    // while pixel 0, at distance 8, must be black. Red is 1 and shows the weight itself; green
    // must be twice that.
    impulse.at(8, 8) = {1, 2, 0.5f, 1};
    BindImage(0, impulse);
    SetPs(0, kBlurA);
    SetPs(1, kBlurB);
    Bind(c.program);
    DrawScreenQuad();
    const Image got = Read();
    const float w[8] = {kBlurA.r, kBlurA.g, kBlurA.b, kBlurA.a,
                        kBlurB.r, kBlurB.g, kBlurB.b, kBlurB.a};
    for (uint32_t y = 0; y < kBlurSize; ++y) {
      for (uint32_t x = 0; x < kBlurSize; ++x) {
        const int along = c.ax != 0 ? static_cast<int>(x) - 8 : static_cast<int>(y) - 8;
        const int across = c.ax != 0 ? static_cast<int>(y) - 8 : static_cast<int>(x) - 8;
        // The distance test comes before the lookup and also keeps the index inside the eight
        // weights.
        const float want = (across == 0 && std::abs(along) < 8) ? w[std::abs(along)] : 0.0f;
        EXPECT_TRUE(Near(got.at(x, y).r, want)) << x << "," << y << " got " << got.at(x, y).r;
        EXPECT_TRUE(Near(got.at(x, y).g, 2 * want)) << x << "," << y;
      }
    }
    // A pattern, edges clamped.
    const Image src = PatternImage(kBlurSize, kBlurSize, 3);
    // Only the texture changes; the weights and the program set for the first draw are still in
    // force.
    BindImage(0, src);
    DrawScreenQuad();
    ExpectImage(Read(), Map(kBlurSize, kBlurSize, [&](int x, int y) {
                  return BlurRef(src, x, y, c.ax, c.ay);
                }), true, c.what);
    D3DDevice_SetRenderTarget(d_, 0, d_->state->back_buffer);
    D3DResource_Release(target_);
    target_ = nullptr;
  }
}

// Averages the texel and its four diagonal neighbours with equal weights of 0.2. The direct
// neighbours left, right, above and below take no part.
Rgba DownsampleRef(const Image& s, int x, int y) {
  return Scale(Add(Add(Add(s.clamped(x, y), s.clamped(x + 1, y + 1)),
                       Add(s.clamped(x + 1, y - 1), s.clamped(x - 1, y - 1))),
                   s.clamped(x - 1, y + 1)),
               0.2f);
}

// The weights add up to 76: four corners of 1, twelve other border taps of 2, eight inner taps of
// 4 and a centre of 16. Dividing by that sum keeps a uniform image unchanged, so a changed weight
// needs a new divisor.
Rgba DownsampleWideRef(const Image& s, int x, int y) {
  static const float kW[5][5] = {{1, 2, 2, 2, 1}, {2, 4, 4, 4, 2}, {2, 4, 16, 4, 2},
                                 {2, 4, 4, 4, 2}, {1, 2, 2, 2, 1}};
  Rgba sum;
  for (int dy = -2; dy <= 2; ++dy) {
    for (int dx = -2; dx <= 2; ++dx) {
      sum = Add(sum, Scale(s.clamped(x + dx, y + dy), kW[dy + 2][dx + 2]));
    }
  }
  return Scale(sum, 1.0f / 76.0f);
}

// The uniform image comes first because it depends only on the weights adding up to 1; its level
// of 3 also shows that nothing clamps at 1. The pattern then checks where the taps lie.
TEST_F(ScreenPrograms, DownsamplesKeepUniformTexturesUniformAndMatchTheirTaps) {
  struct Case {
    const char* what;
    uint32_t program;
    Rgba (*ref)(const Image&, int, int);
  } cases[] = {{"five diagonal taps", downsample_program, DownsampleRef},
               {"5 x 5 weighted taps", downsample_wide_program, DownsampleWideRef}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    UseTarget(kSize, kSize);
    const Rgba level{0.75f, 1.5f, 3.0f, 1.0f};
    BindImage(0, UniformImage(kSize, kSize, level));
    Bind(c.program);
    DrawScreenQuad();
    ExpectImage(Read(), UniformImage(kSize, kSize, level), true, "uniform");
    const Image src = PatternImage(kSize, kSize, 4);
    BindImage(0, src);
    DrawScreenQuad();
    ExpectImage(Read(), Map(kSize, kSize, [&](int x, int y) { return c.ref(src, x, y); }), true,
                c.what);
    D3DDevice_SetRenderTarget(d_, 0, d_->state->back_buffer);
    D3DResource_Release(target_);
    target_ = nullptr;
  }
}

// All six textures are bound in every case, even when the program should use two or five, so a
// program that read one too many would give a wrong sum.
TEST_F(ScreenPrograms, TextureSumsWeighEachTexture) {
  struct Case {
    const char* what;
    uint32_t program;
    uint32_t textures;
  } cases[] = {{"two-texture mix", two_texture_mix_program, 2},
               {"five-texture sum", five_texture_sum_program, 5},
               {"six-texture sum", six_texture_sum_program, 6}};
  // Register use: the mix reads c0.xy; the sums c0.xyz and c1.xy(z). The .w of each register is
  // set to a value that would show if it were read.
  const Rgba c0{0.5f, 0.25f, 0.125f, 100.0f};
  const Rgba c1{2.0f, 0.0625f, 1.5f, 100.0f};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    UseTarget(kSize, kSize);
    std::vector<Image> src;
    for (uint32_t i = 0; i < 6; ++i) {
      src.push_back(PatternImage(kSize, kSize, 20 + i));
      BindImage(i, src.back());
    }
    SetPs(0, c0);
    SetPs(1, c1);
    Bind(c.program);
    DrawScreenQuad();
    const float weights_sum[6] = {c0.r, c0.g, c0.b, c1.r, c1.g, c1.b};
    // Only the first two weights matter here, and the sum below stops after the case's number of
    // textures, so the zeros are not read.
    const float weights_mix[6] = {c0.r, c0.g, 0, 0, 0, 0};
    const float* w = c.textures == 2 ? weights_mix : weights_sum;
    ExpectImage(Read(), Map(kSize, kSize, [&](int x, int y) {
                  Rgba sum;
                  for (uint32_t i = 0; i < c.textures; ++i) {
                    sum = Add(sum, Scale(src[i].clamped(x, y), w[i]));
                  }
                  return sum;
                }), true, c.what);
    D3DDevice_SetRenderTarget(d_, 0, d_->state->back_buffer);
    D3DResource_Release(target_);
    target_ = nullptr;
  }
}

// Registers 3, 4 and 5 weigh the blue channels of textures 2, 3 and 4. The sum is divided by 32,
// raised to the exposure, capped per channel and subtracted from 1. A level of 8 gives 0.25^0.5 =
// 0.5, so red, capped at 0.25, becomes 0.75 and the other channels 0.5.
TEST_F(ScreenPrograms, InvertedLevelMixUsesTheThirdChannelOfThreeTextures) {
  UseTarget(kSize, kSize);
  const Image t2 = PatternImage(kSize, kSize, 31, 16.0f);
  const Image t3 = PatternImage(kSize, kSize, 32, 16.0f);
  const Image t4 = PatternImage(kSize, kSize, 33, 16.0f);
  BindImage(2, t2);
  BindImage(3, t3);
  BindImage(4, t4);
  const float exposure = 0.5f;
  // Four different caps show that each channel uses its own. The one for alpha lies above 1, so a
  // bright level there would go below zero and needs the final clamp.
  const Rgba cap{0.25f, 0.5f, 0.75f, 2.0f};
  SetPs(0, {exposure, 0, 0, 0});
  SetPs(3, {1.0f, 0, 0, 0});
  SetPs(4, {0.5f, 0, 0, 0});
  SetPs(5, {-0.25f, 0, 0, 0});
  SetPs(6, cap);
  Bind(inverted_level_mix_program);
  DrawScreenQuad();
  ExpectImage(Read(), Map(kSize, kSize, [&](int x, int y) {
                const float level = -0.25f * t4.at(x, y).b + 0.5f * t3.at(x, y).b +
                                    1.0f * t2.at(x, y).b;
                // One weight is negative, so the level can be too, and a negative base with a
                // fractional exponent has no real result; the clamp to 0 comes before the power
                // for that reason.
                const float v = std::pow(std::max(level, 0.0f) * 0.03125f, exposure);
                return Rgba{std::max(1 - std::min(v, cap.r), 0.0f),
                            std::max(1 - std::min(v, cap.g), 0.0f),
                            std::max(1 - std::min(v, cap.b), 0.0f),
                            std::max(1 - std::min(v, cap.a), 0.0f)};
              }), true, "inverted level mix");
}

// Brightness is about the mean of the three colour channels, and the part above the threshold of 1
// sets the gain, so hue is kept. For (2, 2, 2) the brightness is 1.998, the gain 0.998 / 1.998,
// about 0.5, and after the scale of 1.5 each channel comes out near 1.5. Alpha is scaled by the
// same factor.
TEST_F(ScreenPrograms, BrightPassScalesByBrightnessAboveThreshold) {
  UseTarget(kSize, kSize);
  Image src = PatternImage(kSize, kSize, 41);
  src.at(0, 0) = {};  // black: no brightness to divide by, stays black
  BindImage(0, src);
  SetPs(0, {1.0f, 0, 0, 0});
  SetPs(1, {1.5f, 0, 0, 0});
  Bind(bright_pass_program);
  DrawScreenQuad();
  const Image got = Read();
  ExpectImage(got, Map(kSize, kSize, [&](int x, int y) {
                const Rgba c = src.at(x, y);
                const float level = 0.333f * (c.r + c.g + c.b);
                // A black texel would divide zero by zero, so the reference gives it no gain at
                // all.
                const float gain = level > 0 ? std::max(level - 1.0f, 0.0f) / level : 0.0f;
                return Scale(c, gain * 1.5f);
              }), true, "bright pass");
  // A division by zero in the program could leave a NaN, which compares unequal to everything and
  // so fails here.
  EXPECT_EQ(got.at(0, 0).r, 0.0f);
}

// Adds the absolute differences across the pixel horizontally and vertically, channel by channel,
// and multiplies by 4. A horizontal ramp of 0.1 per texel gives 0.2 * 4 = 0.8 inside. On the first
// column the left neighbour clamps to the pixel itself, so the same ramp gives 0.4.
TEST_F(ScreenPrograms, EdgeDetectSumsCentralDifferences) {
  UseTarget(kSize, kSize);
  const Image src = PatternImage(kSize, kSize, 51);
  BindImage(0, src);
  Bind(edge_detect_program);
  DrawScreenQuad();
  ExpectImage(Read(), Map(kSize, kSize, [&](int x, int y) {
                return Scale(Add(Abs(Sub(src.clamped(x + 1, y), src.clamped(x - 1, y))),
                                 Abs(Sub(src.clamped(x, y + 1), src.clamped(x, y - 1)))),
                             4.0f);
              }), true, "edge detect");
}

}  // namespace
}  // namespace prismora::test::shaders

// The bloom pyramids: their step sizes and formats, the blur and level weights, the passes on the
// recording device, and on the GL device that the gather is linear in the light it gathers.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "tests/render/frame_test_support.h"
#include "tests/support/log_capture.h"
#include "render/batch/fullscreen_quad.h"
#include "render/frame/post_passes.h"

namespace prismora::test::render {
namespace {

using zev::gpu::gl::HarnessBackend;

// One step of a level as the tests expect it, compared field by field with what ChainSteps reads
// out of a real chain.
struct StepSize {
  const char* step;  // "extra", "first" or "main"
  int32_t level;
  int32_t w, h;
};

// The extra step appears only when hd and extra_step are both on. The cases switch off one of the
// two at a time, and in both of those the level starts straight at "first".
struct ChainCase {
  const char* label;
  int32_t width, height;
  bool hd;
  uint8_t extra_step;
  std::vector<StepSize> steps;
};

// Flattens a chain into the order its steps run: extra, first, main, then the next level. A main
// step is listed for each level whether or not it was built, so count must not exceed the levels
// the chain holds.
std::vector<StepSize> ChainSteps(const title::PostChain& chain, int32_t count) {
  std::vector<StepSize> out;
  for (int32_t k = 0; k < count; ++k) {
    const title::PostLevel& l = chain.levels[k];
    if (l.has_extra) out.push_back({"extra", k, l.extra.width, l.extra.height});
    if (l.has_first) out.push_back({"first", k, l.first.width, l.first.height});
    out.push_back({"main", k, l.main.width, l.main.height});
  }
  return out;
}

// Brings up a 64 x 36 renderer on the recording backend. A test that leaves a chain of its own
// alive puts its address in made_, and TearDown releases those chains before the renderer goes
// down.
class BloomRecorded : public ::testing::Test {
 protected:
  void SetUp() override { renderer_.Up(HarnessBackend::kRecord, 64, 36, true); }
  void TearDown() override {
    for (title::PostChain* c : made_) ReleaseChain(*c);
    renderer_.Down();
  }
  // Steps a level does not have leave a null surface, which is skipped. Emptying the chain
  // afterwards matters because the tests keep theirs in static storage: a stale pointer there
  // would be released a second time.
  void ReleaseChain(title::PostChain& chain) {
    for (title::PostLevel& l : chain.levels) {
      for (title::RenderTargetPair* p : {&l.extra, &l.first, &l.main}) {
        if (p->surface != nullptr) D3DResource_Release(p->surface);
        ReleasePhysical(p->texture);
      }
    }
    chain = {};
  }
  FrameRenderer renderer_;
  std::vector<title::PostChain*> made_;
};

TEST_F(BloomRecorded, ChainStepsHalveDownToOneTexel) {
  // Each size is half the one before, rounded down, and a new level continues from the main size
  // of the previous one. So 1280 x 720 goes 640 x 360, 320 x 180, 160 x 90 within level 0, then 80
  // x 45 and 40 x 22, the odd 45 losing its half. In the 5 x 3 case the height would reach 0 after
  // 1, so 1 is the floor for both sides.
  const ChainCase cases[] = {
      {"1280x720 HD with the extra step",
       1280, 720, true, 1,
       {{"extra", 0, 640, 360}, {"first", 0, 320, 180}, {"main", 0, 160, 90},
        {"main", 1, 80, 45}, {"main", 2, 40, 22}, {"main", 3, 20, 11}, {"main", 4, 10, 5}}},
      {"1280x720 not HD: no extra step",
       1280, 720, false, 1,
       {{"first", 0, 640, 360}, {"main", 0, 320, 180}, {"main", 1, 160, 90},
        {"main", 2, 80, 45}, {"main", 3, 40, 22}, {"main", 4, 20, 11}}},
      {"HD chain built without the extra step (background)",
       600, 400, true, 0,
       {{"first", 0, 300, 200}, {"main", 0, 150, 100}, {"main", 1, 75, 50},
        {"main", 2, 37, 25}, {"main", 3, 18, 12}, {"main", 4, 9, 6}}},
      {"5x3 reaches 1x1 and stays there",
       5, 3, false, 1,
       {{"first", 0, 2, 1}, {"main", 0, 1, 1}, {"main", 1, 1, 1},
        {"main", 2, 1, 1}, {"main", 3, 1, 1}, {"main", 4, 1, 1}}},
  };
  for (const ChainCase& c : cases) {
    SCOPED_TRACE(c.label);
    // Set before the chain is created, because the expected steps depend on it: the first two
    // cases pass the same size and the same extra_step and differ only in this global.
    title::video_is_hd = c.hd ? 1 : 0;
    static title::PostChain chain;
    ASSERT_TRUE(title::post_chain_create(chain, title::kPostChainLevels, c.width, c.height,
                                         D3DFMT_A2B10G10R10F_EDRAM, D3DFMT_A16B16G16R16, 5,
                                         c.extra_step, "test_chain"));
    const std::vector<StepSize> got = ChainSteps(chain, title::kPostChainLevels);
    // The count is asserted, not just expected, because the loop below uses positions in got to
    // index c.steps and would run past its end if a surplus step came back.
    ASSERT_EQ(got.size(), c.steps.size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_STREQ(got[i].step, c.steps[i].step) << "step " << i;
      EXPECT_EQ(got[i].level, c.steps[i].level) << "step " << i;
      EXPECT_EQ(got[i].w, c.steps[i].w) << "step " << i;
      EXPECT_EQ(got[i].h, c.steps[i].h) << "step " << i;
    }
    // Each step's surface and texture have the step's size; the extra step's texture keeps the
    // 2:10:10:10 format whatever the chain's, the others take the chain's.
    for (const title::PostLevel& l : chain.levels) {
      for (const title::RenderTargetPair* p : {&l.extra, &l.first, &l.main}) {
        // Only level 0 has an extra or a first step in these cases, so the later levels hold empty
        // pairs for them.
        if (p->texture == nullptr) continue;
        EXPECT_EQ(p->surface->width, static_cast<uint32_t>(p->width));
        EXPECT_EQ(p->texture->height, static_cast<uint32_t>(p->height));
        EXPECT_EQ(p->texture->exp_bias, 5);
        EXPECT_EQ(p->texture->format,
                  p == &l.extra ? D3DFMT_A2B10G10R10_AS_16 : D3DFMT_A16B16G16R16);
      }
    }
    // The next case creates into this same static chain, so it has to be released and emptied
    // here.
    ReleaseChain(chain);
  }
}

TEST_F(BloomRecorded, ChainCountsOutsideTheChainAreBounded) {
  static title::PostChain chain;
  // This test never releases the chain itself, so TearDown does it. The second create can reuse
  // the chain because the first, with a count of 0, put nothing in it.
  made_.push_back(&chain);
  // No level for a count of 0 or below; a count past five fills the five levels only.
  ASSERT_TRUE(title::post_chain_create(chain, 0, 64, 64, D3DFMT_A2B10G10R10F_EDRAM,
                                       D3DFMT_A16B16G16R16, 5, 1, "test_chain"));
  EXPECT_EQ(chain.levels[0].main.texture, nullptr);
  ASSERT_TRUE(title::post_chain_create(chain, 9, 64, 64, D3DFMT_A2B10G10R10F_EDRAM,
                                       D3DFMT_A16B16G16R16, 5, 0, "test_chain"));
  // From 64 the first step gives 32, then the five main steps give 16, 8, 4, 2 and 1, so a width
  // of 1 at index 4 shows that the last level was built and halved like the rest.
  EXPECT_EQ(chain.levels[4].main.width, 1);
}

TEST_F(BloomRecorded, TargetsFollowTheBackBufferAndAFailureIsNamed) {
  EXPECT_EQ(title::target_width, 64);
  EXPECT_EQ(title::target_height, 36);
  EXPECT_EQ(title::scene_texture->width, 64u);
  EXPECT_EQ(title::background_texture->width, static_cast<uint32_t>(title::background_width));
  EXPECT_EQ(title::background_texture->format, D3DFMT_A16B16G16R16);
  EXPECT_EQ(title::overlay_texture->format, D3DFMT_A2B10G10R10_AS_16);

  // A NaN back-buffer size truncates to INT32_MIN: no target can be made, and start-up is told.
  title::render_targets_destroy();
  title::backbuffer_width = std::numeric_limits<float>::quiet_NaN();
  // The capture has to exist before the create call for the failure message to land in it.
  ScopedLogCapture log;
  EXPECT_FALSE(title::render_targets_create());
  // The truncated size is kept in target_width even though creation reports failure.
  EXPECT_EQ(title::target_width, std::numeric_limits<int32_t>::min());
  EXPECT_FALSE(log.Matching({"scene_surface", "could not be created"}).empty()) << log.All();
}

TEST_F(BloomRecorded, MakingTheTargetsDrawsNothing) {
  // Their storage is made when they are first drawn to; the device hands them out zeroed.
  title::render_targets_destroy();
  // Cleared after the destroy and before the create, so the loop below sees only the calls made
  // while creating.
  renderer_.recording().lines.clear();
  ASSERT_TRUE(title::render_targets_create());
  for (const std::string& line : renderer_.recording().lines) {
    // rfind with position 0 can match only at the start of the line, so this says that the line
    // does not begin with the call's name.
    EXPECT_NE(line.rfind("D3DDevice_Clear", 0), 0u) << line;
    EXPECT_NE(line.rfind("D3DDevice_Resolve", 0), 0u) << line;
  }
}

// The kernel is stored as half of itself: w[0] is the centre and w[1] to w[7] each stand for two
// taps, one on either side. That makes 1 + 2 x 7 = 15 taps, which is why both sums below double
// everything but the centre.
TEST(BlurWeights, SymmetricKernelSumsToTheGain) {
  struct Case {
    float sigma, gain;
  } cases[] = {{1.0f, 1.0f}, {2.0f, 1.0f}, {2.0f, 0.5f}, {3.5f, 2.0f}, {0.6f, 1.5f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "sigma " << c.sigma << " gain " << c.gain);
    const title::BlurWeights w = title::blur_weights_compute(c.sigma, c.gain);
    double taps = w.w[0];
    double gaussians = title::gaussian_weight(0, title::kCoreExtension, c.sigma);
    for (int k = 1; k < 8; ++k) {
      // Strictly less holds even for the narrowest sigma, 0.6: tap 7 is about exp(-49 / 0.72), or
      // 3e-30 of the centre, which a float can still represent.
      EXPECT_LT(w.w[k], w.w[k - 1]) << "tap " << k << " must fall off";
      EXPECT_GE(w.w[k], 0.0f);
      taps += 2.0 * w.w[k];
      gaussians += 2.0 * title::gaussian_weight(k, title::kCoreExtension, c.sigma);
    }
    // The 15 taps carry the gain, less the share kCoreExtension takes of the normalising total.
    EXPECT_NEAR(taps, c.gain * gaussians / (gaussians + title::kCoreExtension), 1e-5);
    // The check above would pass however large kCoreExtension was, since it is on both sides. This
    // one limits what it may cost to less than 15 percent of the gain.
    EXPECT_GT(taps, 0.85 * c.gain);
  }
}

TEST(BlurWeights, DegenerateSigmaAndGainStayFinite) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* label;
    float sigma, gain;
  } cases[] = {{"zero sigma", 0.0f, 1.0f},   {"NaN sigma", nan, 1.0f},
               {"negative sigma", -2.0f, 1.0f}, {"zero gain", 1.0f, 0.0f},
               {"NaN gain", 1.0f, nan},      {"both NaN", nan, nan}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const title::BlurWeights w = title::blur_weights_compute(c.sigma, c.gain);
    for (float v : w.w) EXPECT_TRUE(std::isfinite(v));
    // This holds for a gain of 0 too, where simply scaling by the gain would make the centre 0 and
    // the blurred image black. Such inputs therefore need a fallback in blur_weights_compute.
    EXPECT_GT(w.w[0], 0.0f) << "the centre tap keeps the image";
  }
  float levels[title::kPostChainLevels];
  // The level weights are reciprocal powers, so a gain of 0 would give infinity and a NaN falloff
  // would spread to every level unless both are caught.
  title::gather_weights_compute(0.0f, nan, levels);
  for (float v : levels) EXPECT_TRUE(std::isfinite(v));
}

TEST(GatherWeights, FalloffAndGainPowersPerLevel) {
  // Each weight is one over a power of gain times a power of falloff. Falloff 2 at level 2 gives 1
  // / 2^2.5 = 0.1767767, and gain 2 at level 0 gives 1 / 2^2 = 0.25. Each case keeps one input at
  // 1, whose powers are all 1, so the two sets of exponents are checked apart.
  struct Case {
    float gain, falloff;
    float want[5];
  } cases[] = {
      {1.0f, 1.0f, {1, 1, 1, 1, 1}},
      // falloff exponents 1, 2, 2.5, 3, 3.5
      {1.0f, 2.0f, {0.5f, 0.25f, 0.1767767f, 0.125f, 0.0883883f}},
      // gain exponents 2, 3, 4, 5, 6
      {2.0f, 1.0f, {0.25f, 0.125f, 0.0625f, 0.03125f, 0.015625f}},
  };
  for (const Case& c : cases) {
    float got[title::kPostChainLevels];
    title::gather_weights_compute(c.gain, c.falloff, got);
    for (int k = 0; k < title::kPostChainLevels; ++k) {
      EXPECT_NEAR(got[k], c.want[k], 1e-6f) << "gain " << c.gain << " falloff " << c.falloff
                                            << " level " << k;
    }
  }
}

TEST_F(BloomRecorded, PassesDrawAndResolveWhatTheyShould) {
  auto& rec = renderer_.recording();
  title::PostChain& chain = title::scene_bloom_chain;

  // One HD level 0: extra, first and main downsamples, then the two blurs of main.
  rec.draws.clear();
  title::postfx_pass(title::scene_texture, chain.levels[0], title::kResolveExpBias, 1.0f, 1.0f);
  ASSERT_EQ(rec.draws.size(), 5u);
  const char* want_ps[] = {"downsample_ps", "downsample_ps", "downsample_ps",
                           "blur_horizontal_ps", "blur_vertical_ps"};
  // The main surface comes three times because its downsample and both blurs draw into it, one
  // after the other.
  const uint32_t want_target[] = {chain.levels[0].extra.surface->id,
                                  chain.levels[0].first.surface->id,
                                  chain.levels[0].main.surface->id,
                                  chain.levels[0].main.surface->id,
                                  chain.levels[0].main.surface->id};
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(rec.draws[i].pixel_shader, want_ps[i]) << i;
    EXPECT_EQ(rec.draws[i].render_target_id, want_target[i]) << i;
  }
  const title::BlurWeights w = title::blur_weights_compute(1.0f, 1.0f);
  // Draw 3 is the horizontal blur. Its eight weights fill the constants from the first one on, and
  // they must match exactly because the same function with the same sigma and gain produces both
  // sides.
  for (int k = 0; k < 8; ++k) EXPECT_EQ(rec.draws[3].pixel_constants[k], w.w[k]);

  // The wide downsample replaces the narrow one in every step.
  title::bloom_wide_downsample.value = 1;
  rec.draws.clear();
  title::postfx_pass(title::scene_texture, chain.levels[0], title::kResolveExpBias, 1.0f, 1.0f);
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(rec.draws[i].pixel_shader, "downsample_wide_ps");
  title::bloom_wide_downsample.value = 0;

  // A gather of five levels draws once into level 0 and resolves it; of any other count it
  // only resolves.
  for (int32_t count : {5, 4, 0, 6}) {
    SCOPED_TRACE(testing::Message() << "count " << count);
    rec.draws.clear();
    rec.lines.clear();
    // The recording's resolve count keeps running across passes, so only the difference belongs to
    // this gather.
    const uint32_t resolves = rec.resolves;
    title::post_chain_gather(chain, count, title::kResolveExpBias, 1.0f, 1.5f);
    EXPECT_EQ(rec.resolves - resolves, 1u);
    // Looking at the last line also fixes the order: the resolve must follow the draw, or the
    // texture would miss the gathered sum.
    EXPECT_EQ(rec.lines.back(), "D3DDevice_Resolve 0xEC000000 tex#" +
                                    std::to_string(chain.levels[0].main.texture->id) + " 0");
    if (count == 5) {
      ASSERT_EQ(rec.draws.size(), 1u);
      EXPECT_EQ(rec.draws[0].pixel_shader, "five_texture_sum_ps");
      EXPECT_EQ(rec.draws[0].render_target_id, chain.levels[0].main.surface->id);
      for (uint32_t k = 0; k < 5; ++k) {
        EXPECT_EQ(rec.draws[0].texture_ids[k], chain.levels[k].main.texture->id);
      }
    } else {
      EXPECT_TRUE(rec.draws.empty());
    }
  }

  // The background combine does nothing at all for a count other than five.
  rec.lines.clear();
  title::background_bloom_combine(title::background_width, title::background_height,
                                  title::background_texture, title::background_bloom_chain, 4,
                                  1.0f, 1.0f, 1.0f, 1.0f);
  // Not even a state call may be logged, which is stricter than checking for no draws.
  EXPECT_TRUE(rec.lines.empty());
  rec.draws.clear();
  title::background_bloom_combine(title::background_width, title::background_height,
                                  title::background_texture, title::background_bloom_chain, 5,
                                  0.5f, 2.0f, 1.0f, 1.0f);
  ASSERT_EQ(rec.draws.size(), 1u);
  EXPECT_EQ(rec.draws[0].pixel_shader, "six_texture_sum_ps");
  // c0 = (base weight, w0, w1, 0), c1 = (w2, w3, w4, 0); with gain and falloff 1 each level
  // weight is base x bloom = 1.
  const float want[8] = {0.5f, 1, 1, 0, 1, 1, 1, 0};
  // Base weight 0.5 with bloom 2 tells the two apart: the base image keeps 0.5, while each level
  // gets 0.5 x 2 = 1.
  for (int i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(rec.draws[0].pixel_constants[i], want[i]) << i;
}

// The sum of a channel over a surface.
double ChannelSum(const std::vector<float>& rgba, int channel) {
  double sum = 0;
  // Texels are four floats in a row, so starting at the channel and stepping by 4 stays on that
  // channel.
  for (size_t i = channel; i < rgba.size(); i += 4) sum += rgba[i];
  return sum;
}

TEST(BloomGl, GatheredBloomIsLinearInTheLight) {
  FrameRenderer renderer;
  renderer.Up(HarnessBackend::kGl, 128, 72, false);
  D3DDevice* d = renderer.device();
  // A 4 x 4 block of `value` in the scene image (drawn into the scene surface and resolved, as
  // the frame does), its chain run and gathered.
  auto gathered = [&](float value) {
    D3DDevice_SetRenderTarget(d, 0, title::scene_surface);
    // Both runs use the same renderer, so the surface starts from zero and the sum holds only the
    // light of this run's block.
    D3DDevice_Clear(d, 0, nullptr, D3DCLEAR_TARGET, 0, 0, 0);
    // The previous run's passes may have left another blend preset set. Opaque makes the block
    // replace what is there, so it holds exactly the given value.
    title::blend_opaque();
    title::shader_program_bind_index(d, title::solid_colour_program);
    const float colour[4] = {value, value, value, 1};
    D3DDevice_SetPixelShaderConstantF(d, 0, colour, 1);
    // With the viewport transform off and identity rows in the first four vertex constants, the
    // block's positions reach the target as plain pixels.
    D3DDevice_SetRenderState_ViewportEnable(d, 0);
    const float rows[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    D3DDevice_SetVertexShaderConstantF(d, 0, rows, 4);
    // Mesh vertices (position, normal) in pixels: the rectangle (60, 34)-(64, 38).
    const float block[] = {60, 34, 0, 0, 0, 0, 64, 34, 0, 0, 0, 0, 64, 38, 0, 0, 0, 0};
    // A vertex is six floats, hence the stride of 24, and the three of them make up the 72 bytes
    // copied below. A rectangle list takes three corners and derives the fourth.
    void* p = D3DDevice_BeginVertices(d, D3DPT_RECTLIST, 3, 24);
    EXPECT_NE(p, nullptr);
    if (p != nullptr) {
      std::memcpy(p, block, sizeof block);
      D3DDevice_EndVertices(d);
    }
    D3DDevice_Resolve(d, 0xEC000000u, nullptr, title::scene_texture, nullptr, 0, 0, nullptr, 0,
                      0, nullptr);
    // The run fills the main textures of all five levels, which the gather then sums, so the order
    // cannot be swapped.
    title::post_chain_run(title::scene_texture, title::scene_bloom_chain, 5,
                          title::kResolveExpBias, 1.0f, 1.0f);
    title::post_chain_gather(title::scene_bloom_chain, 5, title::kResolveExpBias, 1.0f, 1.5f);
    // The gather draws its sum into level 0's main surface, so that is the one to read.
    return ReadSurface(d, title::scene_bloom_chain.levels[0].main.surface);
  };
  const std::vector<float> one = gathered(1.0f);
  const std::vector<float> eight = gathered(8.0f);
  const double sum_one = ChannelSum(one, 0);
  ASSERT_GT(sum_one, 0.0) << "a lit block must gather some bloom";
  // Eight times the light must give eight times the bloom, within 5 percent. A clamp at 1 anywhere
  // along the chain would hold the bright run down and pull the ratio well below 8.
  EXPECT_NEAR(ChannelSum(eight, 0) / sum_one, 8.0, 0.4);
  for (float v : eight) EXPECT_TRUE(std::isfinite(v));
}

TEST(BloomGl, EveryTargetAndTextureReadsZeroBeforeAnythingDrawsIntoIt) {
  // The background layer reads its own texture back before anything wrote it.
  FrameRenderer renderer;
  renderer.Up(HarnessBackend::kGl, 64, 36, true);
  D3DDevice* d = renderer.device();
  // The reads come straight after start-up, with no pass run in between, so they show the contents
  // as the device handed them out.
  std::vector<std::pair<std::string, std::vector<float>>> read = {
      {"scene_surface", ReadSurface(d, title::scene_surface)},
      {"background_surface", ReadSurface(d, title::background_surface)},
      {"scene_texture", ReadTexture(d, title::scene_texture)},
      {"overlay_texture", ReadTexture(d, title::overlay_texture)},
      {"background_texture", ReadTexture(d, title::background_texture)},
      {"background_warp_texture", ReadTexture(d, title::background_warp_texture)},
  };
  for (title::PostChain* chain :
       {&title::scene_bloom_chain, &title::overlay_bloom_chain, &title::background_bloom_chain}) {
    for (title::PostLevel& level : chain->levels) {
      for (title::RenderTargetPair* pair : {&level.extra, &level.first, &level.main}) {
        if (pair->surface == nullptr) continue;
        read.emplace_back("chain surface", ReadSurface(d, pair->surface));
        read.emplace_back("chain texture", ReadTexture(d, pair->texture));
      }
    }
  }
  for (const auto& [name, texels] : read) {
    // An empty read would skip the loop below and pass without checking anything.
    ASSERT_FALSE(texels.empty()) << name;
    for (float v : texels) ASSERT_EQ(v, 0.0f) << name;
  }
}

}  // namespace
}  // namespace prismora::test::render

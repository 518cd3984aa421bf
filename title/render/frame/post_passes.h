// The post passes of the bloom pyramids: one level's downsample and 15-tap Gaussian blur, the
// gather of a scene or overlay pyramid into its level 0, and the background combine. Each draws
// full-screen quads with the opaque preset and resolves with the given exponent bias.
//
// Sigma, gain and falloff are tunables: a zero, negative or NaN value is raised to a small
// positive minimum where it is used, so no pass divides by zero or uploads NaN. Debug builds
// check every pixel constant these passes upload.
#pragma once

#include <cstdint>

#include "runtime/gpu/device.h"
#include "render/frame/render_targets.h"

namespace title {

// The exponent bias of every resolve of the frame: the copies scale by 1/32 into the +5 textures.
inline constexpr int32_t kResolveExpBias = -kTargetExpBias;

// The 15-tap kernel: weight 0 for the centre, weight k for each texel k apart (k = 1..7).
struct BlurWeights {
  float w[8];
};
// m gaussian_weight(j, kCoreExtension, sigma) for j = 0..7, with m = gain / (kCoreExtension +
// the 15 Gaussian values from -7 to 7): the taps sum to the gain, apart from kCoreExtension's
// share of the total. Sigma below kBlurSigmaMinimum (or NaN) is raised to it; a gain below
// kBloomParamMinimum (or NaN) to that.
BlurWeights blur_weights_compute(float sigma, float gain);
// Computes the weights and loads them into pixel registers c0 (weights 0-3) and c1 (4-7).
void blur_weights_set(float sigma, float gain);

// The level weights of a gather: (kLevelHigh / falloff^a_k) / gain^b_k for k = 0..4 in single
// precision; a falloff or gain below kBloomParamMinimum (or NaN) is raised to it.
void gather_weights_compute(float gain, float falloff, float out[kPostChainLevels]);

// Renders one pyramid level from `source`: its downsample steps (extra, first, main, those the
// level has) each from the previous result, then the horizontal and vertical blur of `main` in
// place. Leaves the level's main surface bound.
void postfx_pass(D3DTexture* source, PostLevel& level, int32_t exp_bias, float sigma, float gain);
// postfx_pass on level 0 from `source`, then on each further level from the level before.
void post_chain_run(D3DTexture* source, PostChain& chain, int32_t count, int32_t exp_bias,
                    float sigma, float gain);
// Sums the five levels into level 0's main texture with the gather weights. With a count other
// than 5 it only resolves level 0's surface into its texture.
void post_chain_gather(PostChain& chain, int32_t count, int32_t exp_bias, float gain,
                       float falloff);
// Draws base_weight x base + the weighted levels into whatever target is bound (no resolve).
// Does nothing for a count other than 5.
void background_bloom_combine(int32_t width, int32_t height, D3DTexture* base, PostChain& chain,
                              int32_t count, float base_weight, float bloom_weight, float gain,
                              float falloff);

// A pixel-constant upload; debug builds log a non-finite value first.
void pixel_constants_set(uint32_t start_register, const float* data, uint32_t vector_count);
// `value` when it is at least `minimum`, else `minimum` (NaN included).
float at_least(float value, float minimum);

}  // namespace title

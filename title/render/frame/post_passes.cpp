/*
 * Builds a chain of blurred copies of an image and adds them up into bloom. post_chain_run() feeds
 * each level's blurred result to the next through postfx_pass(); post_chain_gather() then sums the
 * levels into level 0, or background_bloom_combine() adds them to a base image. A chain has to be
 * run first, because both sums read the textures the run resolves. The passes share the device's
 * bound target, program and pixel constants c0 and c1, so each sets its own constants before
 * drawing.
 */
#include "render/frame/post_passes.h"

#include <bit>
#include <cmath>
#include <cstdint>

#include "runtime/kernel/log.h"
#include "render/batch/blend_presets.h"
#include "render/frame/frame_globals.h"
#include "render/batch/fullscreen_quad.h"
#include "render/device/render_log.h"
#include "render/device/render_tunables.h"
#include "render/shaders/shader_program.h"

namespace title {

namespace {

// Exponents of the level weights: falloff a_k and gain b_k.
constexpr double kFalloffExponents[kPostChainLevels] = {kBloomExpA, kGaussVarianceFactor,
                                                        kBloomExpC, kBloomExpD, kBloomExpE};
// Shares kGaussVarianceFactor and kBloomExpD with the falloff table, so changing either constant
// shifts weights through both.
constexpr double kGainExponents[kPostChainLevels] = {kGaussVarianceFactor, kBloomExpD, kBloomExpF,
                                                     kBloomExpG, kBloomExpH};

// Linear filtering and zero outside the texture: the smaller levels are magnified, and taps past
// their edges must add nothing.
void bind_level_sampler(uint32_t sampler, D3DTexture* texture) {
  D3DDevice* device = graphics_device;
  D3DDevice_SetTexture(device, sampler, texture);
  D3DDevice_SetSamplerState_MagFilter(device, sampler, D3DTEXF_LINEAR);
  D3DDevice_SetSamplerState_MinFilter(device, sampler, D3DTEXF_LINEAR);
  D3DDevice_SetSamplerState_AddressU(device, sampler, D3DTADDRESS_BORDER);
  D3DDevice_SetSamplerState_AddressV(device, sampler, D3DTADDRESS_BORDER);
  D3DDevice_SetSamplerState_BorderColor(device, sampler, 0);
}

// Sets no render target: it relies on postfx_pass() having left the surface of `main` bound. It
// samples the resolved texture while drawing to that surface, then resolves over the same texture
// for the next step.
void blur_step(uint32_t program, const RenderTargetPair& main, int32_t exp_bias, float sigma,
               float gain) {
  shader_program_bind_index(graphics_device, program);
  blur_weights_set(sigma, gain);
  D3DDevice_SetTexture(graphics_device, 0, main.texture);
  draw_fullscreen_quad(1, main.width, main.height);
  resolve_into(main.texture, exp_bias);
}

}  // namespace

// A NaN value fails the comparison and so yields the minimum as well.
float at_least(float value, float minimum) { return value >= minimum ? value : minimum; }

void pixel_constants_set(uint32_t start_register, const float* data, uint32_t vector_count) {
#ifndef NDEBUG
  // Debug builds report only the first bad component, and the upload still goes ahead. With start
  // register 0, component 5 is reported as c1, since 5 / 4 is 1.
  for (uint32_t i = 0; i < vector_count * 4; ++i) {
    if (!std::isfinite(data[i])) {
      TITLE_LOG_ERROR(render_log_category(), "non-finite pixel constant c%u uploaded",
                      static_cast<unsigned>(start_register + i / 4));
      break;
    }
  }
#endif
  D3DDevice_SetPixelShaderConstantF(graphics_device, start_register, data, vector_count);
}

BlurWeights blur_weights_compute(float sigma, float gain) {
  const double s = at_least(sigma, kBlurSigmaMinimum);
  const double g = at_least(gain, kBloomParamMinimum);
  // The sum starts from kCoreExtension, not zero, so the divisor is that constant plus all fifteen
  // taps.
  double total = kCoreExtension;
  for (int i = -7; i <= 7; ++i) total += gaussian_weight(i, kCoreExtension, s);
  const double m = g / total;
  BlurWeights weights{};
  // Only the centre and one side are stored, because a Gaussian is the same at j and -j. The eight
  // floats fill exactly two registers.
  for (int j = 0; j < 8; ++j) {
    weights.w[j] = static_cast<float>(m * gaussian_weight(j, kCoreExtension, s));
  }
  return weights;
}

void blur_weights_set(float sigma, float gain) {
  // Every blur step of a chain sets the same sigma and gain, some twenty steps a frame over the
  // two chains: the weights (23 double exponentials) of the last two pairs are kept and reused
  // while both are the same to the bit.
  struct KeptWeights {
    uint32_t sigma_bits, gain_bits;
    // Without this mark, a zeroed entry would match a sigma and gain of 0 and upload zero weights.
    bool filled;
    BlurWeights weights;
  };
  static KeptWeights kept[2] = {};
  static uint32_t next = 0;
  const uint32_t sigma_bits = std::bit_cast<uint32_t>(sigma);
  const uint32_t gain_bits = std::bit_cast<uint32_t>(gain);
  for (const KeptWeights& k : kept) {
    if (k.filled && k.sigma_bits == sigma_bits && k.gain_bits == gain_bits) {
      // A hit saves the computation but not the upload, because the gather and combine passes
      // overwrite c0 and c1.
      pixel_constants_set(0, k.weights.w, 2);
      return;
    }
  }
  KeptWeights& k = kept[next];
  // Slots are replaced in turn, whichever was hit last: a third distinct pair goes into slot 0, a
  // fourth into slot 1.
  next = (next + 1) % 2;
  k = {sigma_bits, gain_bits, true, blur_weights_compute(sigma, gain)};
  pixel_constants_set(0, k.weights.w, 2);
}

// Computes out[k] = 1 / (f^a_k * g^b_k) from the floored falloff f and gain g. The floors are
// applied before either is raised to a power and divided by.
void gather_weights_compute(float gain, float falloff, float out[kPostChainLevels]) {
  const float g = at_least(gain, kBloomParamMinimum);
  const float f = at_least(falloff, kBloomParamMinimum);
  for (int k = 0; k < kPostChainLevels; ++k) {
    out[k] = (kLevelHigh / pow_float(f, static_cast<float>(kFalloffExponents[k]))) /
             pow_float(g, static_cast<float>(kGainExponents[k]));
  }
}

void postfx_pass(D3DTexture* source, PostLevel& level, int32_t exp_bias, float sigma, float gain) {
  D3DDevice* device = graphics_device;
  blend_opaque();
  const uint32_t downsample =
      bloom_wide_downsample.value != 0 ? downsample_wide_program : downsample_program;
  // Downsampling runs extra, first, main, skipping the steps a level lacks. Main has to come last,
  // because the blur steps draw into whichever surface was bound last.
  RenderTargetPair* steps[] = {level.has_extra ? &level.extra : nullptr,
                               level.has_first ? &level.first : nullptr, &level.main};
  D3DTexture* s = source;
  for (RenderTargetPair* step : steps) {
    if (step == nullptr) continue;
    D3DDevice_SetRenderTarget(device, 0, step->surface);
    shader_program_bind_index(device, downsample);
    D3DDevice_SetTexture(device, 0, s);
    draw_fullscreen_quad(0, step->width, step->height);
    resolve_into(step->texture, exp_bias);
    s = step->texture;
  }
  // Each blur step applies the gain, so a level multiplies it in twice: a gain of 1.5 scales the
  // image by about 2.25.
  blur_step(blur_horizontal_program, level.main, exp_bias, sigma, gain);
  blur_step(blur_vertical_program, level.main, exp_bias, sigma, gain);
}

// A count above the chain's length is clamped, and zero or less does nothing. Gain accumulates
// down the chain, since each level starts from the previous level's blurred output.
void post_chain_run(D3DTexture* source, PostChain& chain, int32_t count, int32_t exp_bias,
                    float sigma, float gain) {
  if (count > kPostChainLevels) count = kPostChainLevels;
  D3DTexture* s = source;
  for (int32_t k = 0; k < count; ++k) {
    postfx_pass(s, chain.levels[k], exp_bias, sigma, gain);
    s = chain.levels[k].main.texture;
  }
}

void post_chain_gather(PostChain& chain, int32_t count, int32_t exp_bias, float gain,
                       float falloff) {
  D3DDevice* device = graphics_device;
  const RenderTargetPair& target = chain.levels[0].main;
  D3DDevice_SetRenderTarget(device, 0, target.surface);
  // Only a full chain is summed. With any other count nothing is drawn, yet level 0's surface is
  // still bound and resolved.
  if (count == kPostChainLevels) {
    blend_opaque();
    shader_program_bind_index(device, five_texture_sum_program);
    float w[kPostChainLevels];
    gather_weights_compute(gain, falloff, w);
    const float constants[8] = {w[0], w[1], w[2], kLevelLow, w[3], w[4], kLevelLow, kLevelLow};
    pixel_constants_set(0, constants, 2);
    for (uint32_t k = 0; k < kPostChainLevels; ++k) {
      bind_level_sampler(k, chain.levels[k].main.texture);
    }
    // Level 0 is the target's own size and is point-sampled; the others are magnified.
    draw_fullscreen_quad(1, target.width, target.height);
  }
  resolve_into(target.texture, exp_bias);
}

// Draws into whatever target the caller has bound and does not resolve it. Any count other than a
// full chain returns before device state is touched.
void background_bloom_combine(int32_t width, int32_t height, D3DTexture* base, PostChain& chain,
                              int32_t count, float base_weight, float bloom_weight, float gain,
                              float falloff) {
  if (count != kPostChainLevels) return;
  D3DDevice* device = graphics_device;
  blend_opaque();
  shader_program_bind_index(device, six_texture_sum_program);
  const float g = at_least(gain, kBloomParamMinimum);
  const float f = at_least(falloff, kBloomParamMinimum);
  float w[kPostChainLevels];
  for (int k = 0; k < kPostChainLevels; ++k) {
    // The base weight scales the bloom too: with a base weight of 0.5, a bloom weight of 0.4 and
    // both powers equal to 1, each level gets 0.2.
    w[k] = ((kLevelHigh / pow_float(f, static_cast<float>(kFalloffExponents[k]))) * base_weight) *
           bloom_weight / pow_float(g, static_cast<float>(kGainExponents[k]));
  }
  // The base image takes the first slot, which moves the level weights along by one compared with
  // post_chain_gather(), just as the level textures move to samplers 1 to 5.
  const float constants[8] = {base_weight, w[0], w[1], kLevelLow, w[2], w[3], w[4], kLevelLow};
  pixel_constants_set(0, constants, 2);
  D3DDevice_SetTexture(device, 0, base);
  for (uint32_t k = 0; k < kPostChainLevels; ++k) {
    bind_level_sampler(k + 1, chain.levels[k].main.texture);
  }
  draw_fullscreen_quad(1, width, height);
}

}  // namespace title

// The block routines every sample player shares: resampling a decoded block to 256 output
// frames by linear interpolation, converting big-endian 16-bit PCM to floats, and the
// one-pole, one-zero smoothing filter. The resampling and conversion routines exist as a scalar
// and a 4-lane vector implementation; two switches (`pcm_convert_select_ab` for resampling,
// `pcm_convert_select_cd` for conversion) pick one on every call. The two agree within one
// unit in the last place.
#pragma once

#include <cstdint>

namespace title {

inline constexpr uint32_t kResampleFrames = 256;
// The unit ratio: a block at this ratio is copied, not resampled.
inline constexpr float kUnitRatio = 1.0f;
// Turns the span (source frames per output block) into the step per output frame.
inline constexpr float kSpanScale = 1.0f / 256.0f;
static_assert(kSpanScale * kResampleFrames == 1.0f, "span scale must be 1/256");
// Multiplies a signed 16-bit sample into a float sample.
inline constexpr float kPcmScale = 1.0f / 32768.0f;

// Guard output (the filtered guard sample of the last call), previous input, previous output.
struct SmoothState {
  float guard;
  float previous_input;
  float previous_output;
};
struct SmoothPairState {
  float guard_a, guard_b;
  float previous_input_a, previous_input_b;
  float previous_output_a, previous_output_b;
};

// Reads 256 frames out of source at evenly spaced positions over span source frames. A ratio
// equal to the unit ratio copies the first 256 source frames. The source must hold
// index(255) + 2 frames.
void sample_block_resample(uint32_t span, const float* source, float* destination, float ratio);
void sample_block_resample_pair(uint32_t span, const float* source_a, const float* source_b,
                                float* destination_a, float* destination_b, float ratio);
void sample_block_resample_scalar(uint32_t span, const float* source, float* destination,
                                  float ratio);
void sample_block_resample_vector(uint32_t span, const float* source, float* destination,
                                  float ratio);

// count big-endian 16-bit samples to floats; the stereo form splits interleaved frames.
void pcm_convert_dispatch_c(uint32_t count, const uint8_t* source, float* destination);
void pcm_convert_dispatch_d(uint32_t count, const uint8_t* source, float* left, float* right);
void pcm_block_convert_scalar(uint32_t count, const uint8_t* source, float* destination);
void pcm_block_convert(uint32_t count, const uint8_t* source, float* destination);
void pcm_block_deinterleave_scalar(uint32_t count, const uint8_t* source, float* left,
                                   float* right);
void pcm_block_deinterleave(uint32_t count, const uint8_t* source, float* left, float* right);

// y[n] = a (x[n] + x[n-1]) + b y[n-1] in place over count samples, then the guard sample at
// buffer[count] filtered without advancing the state.
void sample_block_smooth(uint32_t count, SmoothState* state, float* buffer, float a, float b);
void sample_block_smooth_pair(uint32_t count, SmoothPairState* state, float* buffer_a,
                              float* buffer_b, float a, float b);

}  // namespace title

/*
 * Converts PCM to floats, resamples blocks by linear interpolation and smooths them in place. The
 * dispatching entry points read a tunable per call and run a scalar or a four-lane loop; the
 * single-channel resamplers share the pair's loops by passing a null second channel. Only the
 * smoothing carries anything between calls, in the caller's state struct, so each stream needs its
 * own state and its blocks in order. The interpolation reads one frame beyond its last index, and
 * the smoothing reads and rewrites one guard sample at buffer[count].
 */
#include "audio/graph/sample_blocks.h"

#include <cmath>
#include <cstring>

#include "audio/base/audio_diag.h"
#include "audio/base/sample_globals.h"
#include "runtime/base/big_endian.h"

namespace title {

namespace {

using Vec4 = float __attribute__((vector_size(16)));
using Int4 = int32_t __attribute__((vector_size(16)));

// The vector bodies convert with 2^-15; equal to the scalar scale, so the paths agree.
constexpr float kVectorPcmScale = 1.0f / 32768.0f;
static_assert(kVectorPcmScale == kPcmScale);
// Most frames one mono conversion takes (the players' work buffers hold no more).
constexpr uint32_t kMaxConvertSamples = 1024;

// A big-endian 16-bit PCM sample, not yet scaled.
float Pcm16(const uint8_t* p) {
  // The int16_t cast restores the sign: 0x8000 becomes -32768, which scales to -1.0, and 0x7FFF
  // becomes 32767, just under 1.0 once scaled.
  return static_cast<float>(static_cast<int16_t>(zev::load_be16(p)));
}

// Truncation toward zero into a 32-bit index, saturating as the format's conversion does.
int32_t IndexOf(float q) {
  // The negated test also catches NaN, which fails every ordered comparison; casting NaN or 2^31
  // to int32_t would be undefined. The bound is 2^31 because a float cannot hold 2147483647
  // exactly.
  if (!(q < 2147483648.0f)) return q != q ? 0 : 2147483647;
  return static_cast<int32_t>(q);
}

// Interpolates at p = i * span / 256, with one index and fraction for both channels so they stay
// aligned; a null b leaves out_b untouched. With span 384, frame 3 lands on 4.5 and yields the
// midpoint of a[4] and a[5]; frame 255 lands on 382.5 and reads up to a[383]. A zero fraction
// still reads a[index + 1].
void ResampleScalarInto(uint32_t span, const float* a, const float* b, float* out_a,
                        float* out_b) {
  const float spanf = static_cast<float>(span);
  for (uint32_t i = 0; i < kResampleFrames; ++i) {
    const float p = (static_cast<float>(i) * spanf) * kSpanScale;
    const float q = std::trunc(p);
    const int32_t index = IndexOf(q);
    const float frac = p - q;
    out_a[i] = std::fma(a[index + 1] - a[index], frac, a[index]);
    if (b) out_b[i] = std::fma(b[index + 1] - b[index], frac, b[index]);
  }
}

// Four lanes at a time: positions from the lane index vector, the product and the sum rounded
// separately (not fused).
void ResampleVectorInto(uint32_t span, const float* a, const float* b, float* out_a,
                        float* out_b) {
  // The scale is a power of two, so folding it into the step costs no precision: positions and
  // fractions match the scalar loop, and only the interpolation below rounds differently.
  const float step = static_cast<float>(span) * kSpanScale;
  const Vec4 lanes = {0.0f, 1.0f, 2.0f, 3.0f};
  const Vec4 advance = {4.0f, 4.0f, 4.0f, 4.0f};
  Vec4 frame = lanes;
  for (uint32_t i = 0; i < kResampleFrames; i += 4, frame += advance) {
    const Vec4 p = frame * step;
    Vec4 q;
    Int4 index;
    for (int l = 0; l < 4; ++l) {
      q[l] = std::trunc(p[l]);
      index[l] = IndexOf(q[l]);
    }
    const Vec4 frac = p - q;
    Vec4 s0, s1;
    for (int l = 0; l < 4; ++l) {
      s0[l] = a[index[l]];
      s1[l] = a[index[l] + 1];
    }
    Vec4 product = (s1 - s0) * frac;
    // The sum is an expression apart from the product, since a compiler may contract the two into
    // a fused operation when they share one.
    std::memcpy(out_a + i, &(product += s0), sizeof product);
    if (!b) continue;
    for (int l = 0; l < 4; ++l) {
      s0[l] = b[index[l]];
      s1[l] = b[index[l] + 1];
    }
    product = (s1 - s0) * frac;
    std::memcpy(out_b + i, &(product += s0), sizeof product);
  }
}

}  // namespace

void sample_block_resample_scalar(uint32_t span, const float* source, float* destination,
                                  float ratio) {
  // The comparison is exact, so a ratio merely close to 1 is interpolated. The copy ignores span,
  // and memcpy requires buffers that do not overlap.
  if (ratio == kUnitRatio) {
    std::memcpy(destination, source, kResampleFrames * sizeof(float));
    return;
  }
  ResampleScalarInto(span, source, nullptr, destination, nullptr);
}

void sample_block_resample_vector(uint32_t span, const float* source, float* destination,
                                  float ratio) {
  if (ratio == kUnitRatio) {
    std::memcpy(destination, source, kResampleFrames * sizeof(float));
    return;
  }
  ResampleVectorInto(span, source, nullptr, destination, nullptr);
}

void sample_block_resample(uint32_t span, const float* source, float* destination, float ratio) {
  if (tunable_flag_value(pcm_convert_select_ab)) {
    sample_block_resample_vector(span, source, destination, ratio);
  } else {
    sample_block_resample_scalar(span, source, destination, ratio);
  }
}

// One ratio test and one switch reading serve both channels, so they cannot take different paths
// within a block.
void sample_block_resample_pair(uint32_t span, const float* source_a, const float* source_b,
                                float* destination_a, float* destination_b, float ratio) {
  if (ratio == kUnitRatio) {
    std::memcpy(destination_b, source_b, kResampleFrames * sizeof(float));
    std::memcpy(destination_a, source_a, kResampleFrames * sizeof(float));
    return;
  }
  if (tunable_flag_value(pcm_convert_select_ab)) {
    ResampleVectorInto(span, source_a, source_b, destination_a, destination_b);
  } else {
    ResampleScalarInto(span, source_a, source_b, destination_a, destination_b);
  }
}

void pcm_block_convert_scalar(uint32_t count, const uint8_t* source, float* destination) {
  for (uint32_t i = 0; i < count; ++i) destination[i] = Pcm16(source + 2 * i) * kPcmScale;
}

void pcm_block_convert(uint32_t count, const uint8_t* source, float* destination) {
  AUDIO_ASSERT(count <= kMaxConvertSamples, "PCM conversion of more than 1024 samples");
  uint32_t i = 0;
  for (; i + 4 <= count; i += 4) {
    Vec4 v = {Pcm16(source + 2 * i), Pcm16(source + 2 * i + 2), Pcm16(source + 2 * i + 4),
              Pcm16(source + 2 * i + 6)};
    v *= kVectorPcmScale;
    std::memcpy(destination + i, &v, sizeof v);
  }
  // Takes the 0 to 3 samples left over: with count 10, the vector loop converts 8 and this one 2.
  // Its scale must equal the vector one, or the level would shift inside a block.
  for (; i < count; ++i) destination[i] = Pcm16(source + 2 * i) * kPcmScale;
}

void pcm_block_deinterleave_scalar(uint32_t count, const uint8_t* source, float* left,
                                   float* right) {
  for (uint32_t i = 0; i < count; ++i) {
    left[i] = Pcm16(source + 4 * i) * kPcmScale;
    right[i] = Pcm16(source + 4 * i + 2) * kPcmScale;
  }
}

void pcm_block_deinterleave(uint32_t count, const uint8_t* source, float* left, float* right) {
  uint32_t i = 0;
  for (; i + 4 <= count; i += 4) {
    Vec4 l, r;
    for (int k = 0; k < 4; ++k) {
      // A frame is 4 bytes, left sample first: frame 3 has its left sample at byte 12 and its
      // right at byte 14.
      l[k] = Pcm16(source + 4 * (i + k));
      r[k] = Pcm16(source + 4 * (i + k) + 2);
    }
    l *= kVectorPcmScale;
    r *= kVectorPcmScale;
    std::memcpy(left + i, &l, sizeof l);
    std::memcpy(right + i, &r, sizeof r);
  }
  for (; i < count; ++i) {
    left[i] = Pcm16(source + 4 * i) * kPcmScale;
    right[i] = Pcm16(source + 4 * i + 2) * kPcmScale;
  }
}

void pcm_convert_dispatch_c(uint32_t count, const uint8_t* source, float* destination) {
  if (tunable_flag_value(pcm_convert_select_cd)) {
    pcm_block_convert(count, source, destination);
  } else {
    pcm_block_convert_scalar(count, source, destination);
  }
}

void pcm_convert_dispatch_d(uint32_t count, const uint8_t* source, float* left, float* right) {
  if (tunable_flag_value(pcm_convert_select_cd)) {
    pcm_block_deinterleave(count, source, left, right);
  } else {
    pcm_block_deinterleave_scalar(count, source, left, right);
  }
}

namespace {

// Runs the filter from the saved state, then writes back the last raw input and last output. With
// a = 0.25, b = 0.5, zero state and two samples plus guard all 1, the outputs are 0.25, 0.625 and
// a guard of 0.8125. The buffer must hold count + 1 samples; a count of 0 filters only the guard.
void SmoothOne(uint32_t count, float* guard, float* xp_io, float* yp_io, float* buffer, float a,
               float b) {
  float xp = *xp_io, yp = *yp_io;
  for (uint32_t n = 0; n < count; ++n) {
    // Kept before the store overwrites it: the next step needs the raw input, not the filtered
    // one.
    const float x = buffer[n];
    const float y = std::fma(x + xp, a, yp * b);
    buffer[n] = y;
    xp = x;
    yp = y;
  }
  *xp_io = xp;
  *yp_io = yp;
  // xp and yp stay as saved, so if the next block opens with this same raw sample and the same
  // coefficients, it gets the same output.
  const float g = std::fma(xp + buffer[count], a, yp * b);
  buffer[count] = g;
  *guard = g;
}

}  // namespace

void sample_block_smooth(uint32_t count, SmoothState* state, float* buffer, float a, float b) {
  SmoothOne(count, &state->guard, &state->previous_input, &state->previous_output, buffer, a, b);
}

void sample_block_smooth_pair(uint32_t count, SmoothPairState* state, float* buffer_a,
                              float* buffer_b, float a, float b) {
  SmoothOne(count, &state->guard_a, &state->previous_input_a, &state->previous_output_a, buffer_a,
            a, b);
  SmoothOne(count, &state->guard_b, &state->previous_input_b, &state->previous_output_b, buffer_b,
            a, b);
}

}  // namespace title

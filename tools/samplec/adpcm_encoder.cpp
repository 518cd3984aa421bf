/*
 * Encodes audio as ADPCM by trial. For each block of each channel, EncodeAdpcm goes through the
 * predictors, has ScaleFor estimate a fitting scale, and lets TryBlock encode the whole block at
 * that scale and its neighbours. TryBlock picks codes with NearestCode and measures the error on
 * the decoder's real output. The winner's decoder history starts the channel's next block, so
 * blocks have to be encoded in playing order.
 */
#include "tools/samplec/adpcm_encoder.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "audio/base/adpcm_format.h"

namespace prismora::samplec {

namespace {

using title::kAdpcmBlockBytes;
using title::kAdpcmBlockSamples;
using title::kAdpcmCodeTable;
using title::kAdpcmPredictorTable;
using title::kAdpcmPredictors;
using title::kAdpcmScaleTable;

// Keeps the low four bits, the code's two's complement form: 7 stays 7, -3 becomes 13 and -8
// becomes 8.
uint8_t Nibble(int code) { return static_cast<uint8_t>(code & 15); }

// The code whose decoded value lies nearest the target: the rounded quotient and its two
// neighbours, each tried with the decoder's arithmetic through `decode`.
template <typename Decode>
int NearestCode(float target, float predicted, float scale, Decode decode) {
  const int guess = static_cast<int>(std::lround((target - predicted) / scale));
  int best = 0;
  float best_error = std::numeric_limits<float>::infinity();
  // Float rounding inside `decode` can bring a neighbour closer than the rounded guess. Guesses
  // out of range clamp, so 12 tries code 7 three times; on a tie the lower code stays.
  for (int c = guess - 1; c <= guess + 1; ++c) {
    const int code = std::clamp(c, -8, 7);
    const float error = std::fabs(decode(Nibble(code)) - target);
    if (error < best_error) {
      best_error = error;
      best = code;
    }
  }
  return best;
}

struct Trial {
  uint8_t block[kAdpcmBlockBytes];
  float history[2];
  double error;
};

Trial TryBlock(const float* target, uint32_t p, uint32_t s, const float history[2]) {
  Trial t{};
  t.block[0] = static_cast<uint8_t>((p << 4) | s);
  const title::AdpcmPredictor& pred = kAdpcmPredictorTable[p];
  const float scale = kAdpcmScaleTable[s];
  float s1 = history[0], s2 = history[1];
  for (uint32_t k = 0; k < kAdpcmBlockSamples / 2; ++k) {
    const float a = target[2 * k], b = target[2 * k + 1];
    // Low nibble: u = c1 s1 + (code x scale + c2 s2).
    const float c2s2 = pred.c2 * s2;
    const int lo = NearestCode(a, std::fma(pred.c1, s1, c2s2), scale, [&](uint8_t n) {
      return std::fma(pred.c1, s1, std::fma(kAdpcmCodeTable[n], scale, c2s2));
    });
    // The second sample is predicted from the first as decoded, so the low code must be final
    // before the high one is searched.
    const float u = std::fma(pred.c1, s1, std::fma(kAdpcmCodeTable[Nibble(lo)], scale, c2s2));
    const float base = std::fma(pred.c2, s1, pred.c1 * u);
    const int hi = NearestCode(b, base, scale, [&](uint8_t n) {
      return base + kAdpcmCodeTable[n] * scale;
    });
    const uint8_t byte = static_cast<uint8_t>(Nibble(lo) | (Nibble(hi) << 4));
    float first = 0.0f, second = 0.0f;
    title::adpcm_decode_byte(byte, pred, scale, &s1, &s2, &first, &second);
    t.block[1 + k] = byte;
    t.error += double(first - a) * (first - a) + double(second - b) * (second - b);
  }
  t.history[0] = s1;
  t.history[1] = s2;
  return t;
}

// The smallest scale whose largest code covers the residual of predicting the block from its
// own samples.
uint32_t ScaleFor(const float* target, uint32_t p, const float history[2]) {
  const title::AdpcmPredictor& pred = kAdpcmPredictorTable[p];
  float s1 = history[0], s2 = history[1], largest = 0.0f;
  for (uint32_t i = 0; i < kAdpcmBlockSamples; ++i) {
    largest = std::max(largest, std::fabs(target[i] - (pred.c1 * s1 + pred.c2 * s2)));
    s2 = s1;
    s1 = target[i];
  }
  for (uint32_t s = 0; s < 16; ++s) {
    // 7 is the largest positive code, so passing this test covers a residual of either sign; -8
    // only adds room below.
    if (7.0f * kAdpcmScaleTable[s] >= largest) return s;
  }
  return 15;
}

}  // namespace

std::vector<uint8_t> EncodeAdpcm(const Pcm& pcm) {
  const uint32_t channels = pcm.channels;
  const uint32_t frames = pcm.frames();
  const uint32_t blocks = (frames + kAdpcmBlockSamples - 1) / kAdpcmBlockSamples;
  std::vector<uint8_t> out(title::kAdpcmHeaderBytes);
  const uint32_t start = title::kAdpcmHeaderBytes;
  const uint32_t end = frames * channels;
  // Both header words are little-endian, while the entry description around this data is
  // big-endian.
  for (int i = 0; i < 4; ++i) {
    out[i] = static_cast<uint8_t>(start >> (8 * i));
    out[4 + i] = static_cast<uint8_t>(end >> (8 * i));
  }
  // One pair per channel, newest sample first, so pcm.channels can be at most 2. Both start from
  // silence.
  float history[2][2] = {};
  float target[kAdpcmBlockSamples];
  for (uint32_t b = 0; b < blocks; ++b) {
    for (uint32_t ch = 0; ch < channels; ++ch) {
      for (uint32_t i = 0; i < kAdpcmBlockSamples; ++i) {
        const uint32_t f = b * kAdpcmBlockSamples + i;
        // Silence fills up the last block: 65 frames make 2 blocks, the second with 1 real sample
        // and 63 zeros.
        target[i] = f < frames ? std::clamp(pcm.samples[size_t{f} * channels + ch], -1.0f, 1.0f)
                               : 0.0f;
      }
      Trial best{};
      best.error = std::numeric_limits<double>::infinity();
      for (uint32_t p = 0; p < kAdpcmPredictors; ++p) {
        // The scales around the one that spans the block's open-loop residual: the search
        // skips scales that could only do worse.
        const uint32_t centre = ScaleFor(target, p, history[ch]);
        // The window shrinks at the ends of the table: centre 0 tries scales 0 to 2, centre 15
        // tries 13 to 15.
        const uint32_t first = centre >= 2 ? centre - 2 : 0;
        const uint32_t last = std::min(centre + 2, 15u);
        for (uint32_t s = first; s <= last; ++s) {
          const Trial t = TryBlock(target, p, s, history[ch]);
          if (t.error < best.error) best = t;
        }
      }
      out.insert(out.end(), best.block, best.block + kAdpcmBlockBytes);
      history[ch][0] = best.history[0];
      history[ch][1] = best.history[1];
    }
  }
  return out;
}

}  // namespace prismora::samplec

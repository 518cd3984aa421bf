// The 4-bit ADPCM sample format: its layout, its three tables and the arithmetic that decodes
// one pair of codes. The engine's decoder and the sample compiler's encoder both use these, so
// what the compiler chose is what the engine plays, bit for bit.
//
// Data: an 8-byte header {u32 little-endian offset of the first block, u32 little-endian length
// in samples (both channels counted for stereo)}, then 33-byte blocks: a header byte (bits 7..4
// predictor index 0..4, bits 3..0 scale index) and 32 bytes of codes, sample 2k from the low
// nibble of byte 1 + k and 2k + 1 from its high nibble. Stereo data alternate a block of each
// channel (66 bytes a pair, 64 frames).
#pragma once

#include <cmath>
#include <cstdint>

namespace title {

inline constexpr uint32_t kAdpcmHeaderBytes = 8;
inline constexpr uint32_t kAdpcmBlockBytes = 33;
inline constexpr uint32_t kAdpcmBlockSamples = 64;
inline constexpr uint32_t kAdpcmPredictors = 5;

struct AdpcmPredictor {
  float c1;  // weight of the channel's latest sample
  float c2;  // weight of the one before it
};

inline constexpr AdpcmPredictor kAdpcmPredictorTable[kAdpcmPredictors] = {
    {0.0f, 0.0f}, {0.9375f, 0.0f}, {1.90625f, -0.9375f}, {1.796875f, -0.8125f},
    {1.53125f, -0.859375f}};

inline constexpr float kAdpcmCodeTable[16] = {0.0f,  1.0f,  2.0f,  3.0f,  4.0f,  5.0f,
                                              6.0f,  7.0f,  -8.0f, -7.0f, -6.0f, -5.0f,
                                              -4.0f, -3.0f, -2.0f, -1.0f};

// 2^(0.75 s - 11): steps of 3/4 octave from about -66 dB to +1.5 dB of full scale.
inline constexpr float kAdpcmScaleTable[16] = {
    0.00048828125f, 0.000821187918f, 0.00138106791f, 0.00232267007f,
    0.00390625f,    0.00656950334f,  0.0110485433f,  0.0185813606f,
    0.03125f,       0.0525560267f,   0.0883883461f,  0.148650885f,
    0.25f,          0.420448214f,    0.707106769f,   1.18920708f};

// The predictor index of a block header, or kAdpcmPredictors when it lies outside the table.
inline uint32_t adpcm_header_predictor(uint8_t header) { return header >> 4; }

// Decodes one code byte: low nibble first. s1 is the channel's latest sample, s2 the one
// before it; both move on by two samples.
inline void adpcm_decode_byte(uint8_t byte, const AdpcmPredictor& p, float scale, float* s1,
                              float* s2, float* first, float* second) {
  const float e = std::fma(kAdpcmCodeTable[byte & 15], scale, p.c2 * *s2);
  const float u = std::fma(p.c1, *s1, e);
  const float o = kAdpcmCodeTable[byte >> 4] * scale;
  const float v = std::fma(p.c2, *s1, p.c1 * u) + o;
  *first = u;
  *second = v;
  *s2 = u;
  *s1 = v;
}

// Decodes one block into 64 samples with the channel's history {latest, before}.
inline void adpcm_decode_block(const uint8_t* block, float history[2], float* out) {
  const uint8_t h = block[0];
  uint32_t p = adpcm_header_predictor(h);
  if (p >= kAdpcmPredictors) p = 0;  // refused at load; a stray one decodes without prediction
  const AdpcmPredictor& pred = kAdpcmPredictorTable[p];
  const float scale = kAdpcmScaleTable[h & 15];
  float s1 = history[0], s2 = history[1];
  for (uint32_t k = 0; k < kAdpcmBlockSamples / 2; ++k) {
    adpcm_decode_byte(block[1 + k], pred, scale, &s1, &s2, &out[2 * k], &out[2 * k + 1]);
  }
  history[0] = s1;
  history[1] = s2;
}

inline uint32_t load_le32(const uint8_t* p) {
  return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

}  // namespace title

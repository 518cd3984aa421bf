// Shared pieces of the kernel tests: aligned kernel storage, blocks, a context, and the
// measurement of a kernel's gain at one frequency from rendered sines.
#pragma once

#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "audio/kernels/dsp_kernel.h"

namespace title::kernels::test {

constexpr double kPi = 3.14159265358979323846;
constexpr double kRate = 48000.0;
constexpr uint32_t kN = kBlockSamples;

// Storage for one kernel, 16-byte aligned and filled with a pattern first, so a constructor
// that leaves a field unwritten shows it.
struct KernelStorage {
  alignas(16) uint8_t bytes[2048];
  KernelStorage() { std::memset(bytes, 0xA5, sizeof bytes); }
  void* get() { return bytes; }
};

inline std::vector<float> Block(uint32_t channels, float value = 0.0f) {
  return std::vector<float>(size_t{channels} * kN, value);
}

inline KernelContext Context(int32_t stamp = 1) {
  KernelContext c;
  c.stamp = stamp;
  return c;
}

// Runs pass over a sine of amplitude 0.25 at frequency k * rate / (measure x 256) on one channel:
// `warm` blocks to settle, then `measure` blocks projected on sine and cosine. The window holds
// a whole number of periods, so the projection is exact for a pure tone. Returns out / in.
inline double MeasureGain(const std::function<void(float*)>& pass, uint32_t k, int warm = 24,
                          int measure = 64) {
  const double hz = k * kRate / (measure * double{kN});
  std::vector<float> block(kN);
  double in_s = 0, in_c = 0, out_s = 0, out_c = 0;
  uint64_t n = 0;
  for (int b = 0; b < warm + measure; ++b) {
    const uint64_t start = n;
    for (uint32_t i = 0; i < kN; ++i, ++n) {
      block[i] = static_cast<float>(0.25 * std::sin(2 * kPi * hz * static_cast<double>(n) / kRate));
    }
    std::vector<float> input = block;
    pass(block.data());
    if (b < warm) continue;
    for (uint32_t i = 0; i < kN; ++i) {
      const double phase = 2 * kPi * hz * static_cast<double>(start + i) / kRate;
      in_s += input[i] * std::sin(phase);
      in_c += input[i] * std::cos(phase);
      out_s += block[i] * std::sin(phase);
      out_c += block[i] * std::cos(phase);
    }
  }
  return std::hypot(out_s, out_c) / std::hypot(in_s, in_c);
}

inline double Db(double gain) { return 20.0 * std::log10(gain); }

// |H| at hz of a second-order section b / a (double precision).
inline double BiquadMagnitude(const double b[3], const double a[3], double hz) {
  const std::complex<double> z1 = std::polar(1.0, -2 * kPi * hz / kRate);
  const std::complex<double> z2 = z1 * z1;
  return std::abs((b[0] + b[1] * z1 + b[2] * z2) / (a[0] + a[1] * z1 + a[2] * z2));
}

// Bins of the 20 log-spaced test frequencies (58 Hz to 16 kHz for a 64-block window).
inline std::vector<uint32_t> LogBins() {
  std::vector<uint32_t> bins;
  for (int i = 0; i < 20; ++i) {
    bins.push_back(static_cast<uint32_t>(std::lround(20.0 * std::pow(5461.0 / 20.0, i / 19.0))));
  }
  return bins;
}

inline double BinHz(uint32_t k, int measure = 64) { return k * kRate / (measure * double{kN}); }

}  // namespace title::kernels::test

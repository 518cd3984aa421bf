// Measures of rendered sample blocks shared by the listen checks: one channel of a stretch of a
// stereo render, level, peak, zero crossings and the signal-to-noise ratio of one block against
// another.
#pragma once

#include <cmath>
#include <cstddef>
#include <vector>

namespace prismora::test {

// The rate of every render the listen checks measure.
inline constexpr double kListenRate = 48000.0;

// One channel (0 left, 1 right) of interleaved stereo frames from `from` for `seconds`, cut short
// where the frames end.
inline std::vector<float> StereoChannel(const std::vector<float>& frames, int channel, double from,
                                        double seconds) {
  std::vector<float> out;
  const auto first = static_cast<size_t>(from * kListenRate);
  const auto last = static_cast<size_t>((from + seconds) * kListenRate);
  for (size_t i = first; i < last && 2 * i + 1 < frames.size(); ++i) {
    out.push_back(frames[2 * i + static_cast<size_t>(channel)]);
  }
  return out;
}

// Root mean square level of a block (0 for an empty one).
inline double Rms(const std::vector<float>& x) {
  if (x.empty()) return 0.0;
  double e = 0.0;
  for (float s : x) e += double{s} * s;
  return std::sqrt(e / static_cast<double>(x.size()));
}

// The largest magnitude in a block.
inline double Peak(const std::vector<float>& x) {
  double p = 0.0;
  for (float s : x) p = std::fmax(p, std::fabs(double{s}));
  return p;
}

// How often the sign changes between neighbouring samples.
inline int Crossings(const std::vector<float>& x) {
  int n = 0;
  for (size_t i = 1; i < x.size(); ++i) n += (x[i - 1] < 0.0f) != (x[i] < 0.0f);
  return n;
}

// Signal-to-noise ratio in dB of a decoded signal against its source, over the samples both have.
inline double SnrDb(const std::vector<float>& source, const std::vector<float>& decoded,
                    size_t from = 0) {
  double signal = 0.0, noise = 0.0;
  for (size_t i = from; i < source.size() && i < decoded.size(); ++i) {
    signal += double{source[i]} * source[i];
    const double d = double{decoded[i]} - source[i];
    noise += d * d;
  }
  return 10.0 * std::log10(signal / std::fmax(noise, 1e-30));
}

}  // namespace prismora::test

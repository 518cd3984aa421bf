// Interleaved stereo sound at 48 kHz as the listen checks measure it: RMS over a stretch and one
// channel of a stretch, and the side-over-middle energy that says how much of the field it uses.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace prismora::test {

struct StereoFrames {
  static constexpr double kRate = 48000.0;
  std::vector<float> frames;  // interleaved stereo

  double Rms(double from, double seconds) const {
    double e = 0.0;
    size_t n = 0;
    for (size_t i = static_cast<size_t>(from * kRate);
         i < static_cast<size_t>((from + seconds) * kRate) && 2 * i + 1 < frames.size(); ++i) {
      e += double{frames[2 * i]} * frames[2 * i] + double{frames[2 * i + 1]} * frames[2 * i + 1];
      n += 2;
    }
    return n ? std::sqrt(e / static_cast<double>(n)) : 0.0;
  }
  // Left channel, for comparing two stretches of one render or two renders.
  std::vector<float> Left(double from, double seconds) const {
    std::vector<float> out;
    for (size_t i = static_cast<size_t>(std::lround(from * kRate));
         i < static_cast<size_t>(std::lround((from + seconds) * kRate)); ++i) {
      out.push_back(frames[2 * i]);
    }
    return out;
  }
  // The side (L - R) energy over the middle (L + R) energy, in dB.
  double SideOverMidDb() const {
    double mid = 0.0, side = 0.0;
    for (size_t i = 0; i + 1 < frames.size(); i += 2) {
      const double l = frames[i], r = frames[i + 1];
      mid += (l + r) * (l + r);
      side += (l - r) * (l - r);
    }
    return 10.0 * std::log10(std::max(side, 1e-30) / std::max(mid, 1e-30));
  }
};

}  // namespace prismora::test

#include "tests/audio_banks/loudness.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

namespace prismora::test::loudness {

namespace {

struct Biquad {
  double b0, b1, b2, a1, a2;
  // Filters a stretch in place, from rest. One call a stretch, its state in locals: the test
  // sources build unoptimised, where a call a sample was most of a bank suite's loudness reading.
  void Run(std::vector<double>* samples) const {
    double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
    for (double *p = samples->data(), *end = p + samples->size(); p != end; ++p) {
      const double x = *p;
      const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
      x2 = x1;
      x1 = x;
      y2 = y1;
      y1 = y;
      *p = y;
    }
  }
};

// One channel of interleaved stereo.
std::vector<double> Channel(const std::vector<float>& stereo, size_t channel) {
  std::vector<double> out(stereo.size() / 2);
  const float* in = stereo.data() + channel;
  for (double *p = out.data(), *end = p + out.size(); p != end; ++p, in += 2) *p = *in;
  return out;
}

// The K-weighting's two stages at 48 kHz: the head's high shelf, then the RLB high-pass.
std::vector<double> KWeighted(const std::vector<float>& stereo, size_t channel) {
  const Biquad shelf{1.53512485958697, -2.69169618940638, 1.19839281085285, -1.69065929318241,
               0.73248077421585};
  const Biquad rlb{1.0, -2.0, 1.0, -1.99004745483398, 0.99007225036621};
  std::vector<double> out = Channel(stereo, channel);
  shelf.Run(&out);
  rlb.Run(&out);
  return out;
}

// Butterworth high-pass section of quality q (bilinear transform).
Biquad HighPassSection(double hz, double q) {
  const double w = 2.0 * std::numbers::pi * hz / kRate;
  const double alpha = std::sin(w) / (2.0 * q), c = std::cos(w), a0 = 1.0 + alpha;
  return {(1.0 + c) / 2.0 / a0, -(1.0 + c) / a0, (1.0 + c) / 2.0 / a0, -2.0 * c / a0,
          (1.0 - alpha) / a0};
}

Biquad LowPassSection(double hz, double q) {
  const double w = 2.0 * std::numbers::pi * hz / kRate;
  const double alpha = std::sin(w) / (2.0 * q), c = std::cos(w), a0 = 1.0 + alpha;
  return {(1.0 - c) / 2.0 / a0, (1.0 - c) / a0, (1.0 - c) / 2.0 / a0, -2.0 * c / a0,
          (1.0 - alpha) / a0};
}

// The Butterworth fourth order's two sections.
constexpr double kQ1 = 0.54119610, kQ2 = 1.30656296;

// Blocks above the absolute gate, then above `relative` LU under their own mean: the mean
// power of what passes both.
double GatedMean(const std::vector<double>& powers, double relative) {
  double sum = 0.0;
  size_t n = 0;
  for (double p : powers) {
    if (Lufs(p) > -70.0) sum += p, ++n;
  }
  if (n == 0) return 0.0;
  const double gate = Lufs(sum / static_cast<double>(n)) + relative;
  sum = 0.0;
  n = 0;
  for (double p : powers) {
    if (Lufs(p) > -70.0 && Lufs(p) > gate) sum += p, ++n;
  }
  return n ? sum / static_cast<double>(n) : 0.0;
}

std::vector<double> Loudnesses(const std::vector<double>& powers) {
  std::vector<double> out;
  out.reserve(powers.size());
  for (double p : powers) out.push_back(Lufs(p));
  return out;
}

// The tables of one window's transform: its twiddles, its Hann window and its bit reversal.
struct SpectrumTables {
  std::vector<double> cosine, sine;  // of 2 pi k / kSpectrumSize, k below half the size
  std::vector<double> hann;
  std::vector<size_t> reversed;
  SpectrumTables() : cosine(kSpectrumSize / 2), sine(kSpectrumSize / 2), hann(kSpectrumSize),
                     reversed(kSpectrumSize) {
    const double n = static_cast<double>(kSpectrumSize);
    for (size_t k = 0; k < kSpectrumSize / 2; ++k) {
      cosine[k] = std::cos(2.0 * std::numbers::pi * static_cast<double>(k) / n);
      sine[k] = std::sin(2.0 * std::numbers::pi * static_cast<double>(k) / n);
    }
    for (size_t i = 0; i < kSpectrumSize; ++i) {
      hann[i] = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) / n);
    }
    for (size_t i = 1, j = 0; i < kSpectrumSize; ++i) {
      size_t bit = kSpectrumSize >> 1;
      for (; j & bit; bit >>= 1) j ^= bit;
      j ^= bit;
      reversed[i] = j;
    }
  }
};

const SpectrumTables& Tables() {
  static const SpectrumTables tables;
  return tables;
}

// An in-place radix-2 transform of one window, in plain doubles: the test sources build
// unoptimised, where every std::complex operation is a call and the spectra of the bank renders
// took most of their suite's time.
void Fft(double* re, double* im) {
  const SpectrumTables& tables = Tables();
  const size_t n = kSpectrumSize;
  for (size_t i = 1; i < n; ++i) {
    const size_t j = tables.reversed[i];
    if (i < j) {
      std::swap(re[i], re[j]);
      std::swap(im[i], im[j]);
    }
  }
  const double* cosine = tables.cosine.data();
  const double* sine = tables.sine.data();
  for (size_t len = 2; len <= n; len <<= 1) {
    const size_t half = len / 2, stride = n / len;
    for (size_t i = 0; i < n; i += len) {
      for (size_t k = 0; k < half; ++k) {
        // w = exp(-2 pi i k / len)
        const double wr = cosine[k * stride], wi = -sine[k * stride];
        const size_t a = i + k, b = a + half;
        const double vr = re[b] * wr - im[b] * wi, vi = re[b] * wi + im[b] * wr;
        re[b] = re[a] - vr;
        im[b] = im[a] - vi;
        re[a] += vr;
        im[a] += vi;
      }
    }
  }
}

}  // namespace

double Lufs(double power) { return power > 0.0 ? -0.691 + 10.0 * std::log10(power) : kSilence; }

std::vector<double> BlockPowers(const std::vector<float>& stereo, double block_seconds,
                                double step_seconds) {
  const std::vector<double> left = KWeighted(stereo, 0), right = KWeighted(stereo, 1);
  // Running sums of the squares: every block in constant time.
  std::vector<double> sum(left.size() + 1, 0.0);
  for (size_t i = 0; i < left.size(); ++i) sum[i + 1] = sum[i] + left[i] * left[i] + right[i] * right[i];
  const size_t block = static_cast<size_t>(std::lround(block_seconds * kRate));
  const size_t step = static_cast<size_t>(std::lround(step_seconds * kRate));
  std::vector<double> powers;
  for (size_t at = 0; at + block <= left.size(); at += step) {
    powers.push_back((sum[at + block] - sum[at]) / static_cast<double>(block));
  }
  return powers;
}

double Integrated(const std::vector<float>& stereo) {
  return Lufs(GatedMean(BlockPowers(stereo, 0.4, 0.1), -10.0));
}

std::vector<double> Momentary(const std::vector<float>& stereo) {
  return Loudnesses(BlockPowers(stereo, 0.4, 0.1));
}

std::vector<double> ShortTerm(const std::vector<float>& stereo) {
  return Loudnesses(BlockPowers(stereo, 3.0, 0.1));
}

double Range(const std::vector<float>& stereo) {
  const std::vector<double> powers = BlockPowers(stereo, 3.0, 0.1);
  double sum = 0.0;
  size_t n = 0;
  for (double p : powers) {
    if (Lufs(p) > -70.0) sum += p, ++n;
  }
  if (n == 0) return 0.0;
  const double gate = Lufs(sum / static_cast<double>(n)) - 20.0;
  std::vector<double> kept;
  for (double p : powers) {
    if (Lufs(p) > -70.0 && Lufs(p) > gate) kept.push_back(Lufs(p));
  }
  std::sort(kept.begin(), kept.end());
  auto percentile = [&](double q) {
    return kept[static_cast<size_t>(std::lround(q * static_cast<double>(kept.size() - 1)))];
  };
  return percentile(0.95) - percentile(0.10);
}

double TruePeakDb(const std::vector<float>& stereo) {
  // A windowed-sinc interpolator: 4 phases of 12 taps, each phase summing to one.
  constexpr int kPhases = 4, kTaps = 12;
  double h[kPhases][kTaps];
  for (int p = 0; p < kPhases; ++p) {
    double total = 0.0;
    for (int k = 0; k < kTaps; ++k) {
      const double n = static_cast<double>(k * kPhases + p);
      const double t = (n - (kTaps * kPhases) / 2.0) / kPhases;
      const double sinc = t == 0.0 ? 1.0 : std::sin(std::numbers::pi * t) / (std::numbers::pi * t);
      const double window =
          0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * (n + 0.5) / (kTaps * kPhases));
      h[p][k] = sinc * window;
      total += h[p][k];
    }
    for (double& v : h[p]) v /= total;
  }
  double peak = 0.0;
  const size_t frames = stereo.size() / 2;
  for (size_t c = 0; c < 2; ++c) {
    for (size_t m = 0; m < frames; ++m) {
      peak = std::max(peak, std::fabs(double{stereo[2 * m + c]}));
      for (int p = 0; p < kPhases; ++p) {
        double y = 0.0;
        for (int k = 0; k < kTaps && static_cast<size_t>(k) <= m; ++k) {
          y += h[p][k] * stereo[2 * (m - static_cast<size_t>(k)) + c];
        }
        peak = std::max(peak, std::fabs(y));
      }
    }
  }
  return 20.0 * std::log10(std::max(peak, 1e-10));
}

std::vector<float> HighPass(const std::vector<float>& stereo, double hz) {
  std::vector<float> out(stereo.size());
  for (size_t c = 0; c < 2; ++c) {
    std::vector<double> channel = Channel(stereo, c);
    HighPassSection(hz, kQ1).Run(&channel);
    HighPassSection(hz, kQ2).Run(&channel);
    for (size_t i = 0; i < channel.size(); ++i) out[2 * i + c] = static_cast<float>(channel[i]);
  }
  return out;
}

double BandPower(const std::vector<float>& stereo, double low, double high) {
  double e = 0.0;
  for (size_t c = 0; c < 2; ++c) {
    std::vector<double> channel = Channel(stereo, c);
    HighPassSection(low, kQ1).Run(&channel);
    HighPassSection(low, kQ2).Run(&channel);
    LowPassSection(high, kQ1).Run(&channel);
    LowPassSection(high, kQ2).Run(&channel);
    for (double y : channel) e += y * y;
  }
  return stereo.empty() ? 0.0 : e / static_cast<double>(stereo.size());
}

std::vector<double> Spectrum(const std::vector<float>& stereo) {
  const size_t frames = stereo.size() / 2;
  const double* hann = Tables().hann.data();
  std::vector<double> power(kSpectrumSize / 2 + 1, 0.0);
  std::vector<double> re(kSpectrumSize), im(kSpectrumSize);
  // A stretch shorter than one window is zero-padded into it.
  for (size_t at = 0; at == 0 || at + kSpectrumSize <= frames; at += kSpectrumSize / 2) {
    bool silent = true;
    for (size_t i = 0; i < kSpectrumSize; ++i) {
      const size_t j = at + i;
      const double mid = j < frames ? 0.5 * (double{stereo[2 * j]} + stereo[2 * j + 1]) : 0.0;
      re[i] = mid * hann[i];
      im[i] = 0.0;
      silent = silent && mid == 0.0;
    }
    if (silent) continue;  // adds nothing: the silence after a sound costs no transform
    Fft(re.data(), im.data());
    for (size_t k = 0; k < power.size(); ++k) power[k] += re[k] * re[k] + im[k] * im[k];
  }
  return power;
}

double Centroid(const std::vector<double>& spectrum) {
  double weighted = 0.0, total = 0.0;
  for (size_t k = 0; k < spectrum.size(); ++k) {
    weighted += BinHz(k) * spectrum[k];
    total += spectrum[k];
  }
  return total > 0.0 ? weighted / total : 0.0;
}

double BandEnergy(const std::vector<double>& spectrum, double low, double high) {
  double e = 0.0;
  for (size_t k = 0; k < spectrum.size(); ++k) {
    if (BinHz(k) >= low && BinHz(k) < high) e += spectrum[k];
  }
  return e;
}

double ShareAbove(const std::vector<double>& spectrum, double hz) {
  const double total = BandEnergy(spectrum, 0.0, kRate);
  return total > 0.0 ? BandEnergy(spectrum, hz, kRate) / total : 0.0;
}

double StrongestPartialShare(const std::vector<double>& spectrum) {
  const size_t peak = static_cast<size_t>(
      std::max_element(spectrum.begin(), spectrum.end()) - spectrum.begin());
  const double f = BinHz(peak), reach = std::max(0.03 * f, 2.5 * BinHz(1));
  const double total = BandEnergy(spectrum, 0.0, kRate);
  return total > 0.0 ? BandEnergy(spectrum, f - reach, f + reach) / total : 0.0;
}

namespace {

// A narrow peak: the largest bin within `width` either side, standing 10 dB over the median of
// its neighbourhood (a partial, not a sweep's or a noise's plateau).
bool IsNarrowPeak(const std::vector<double>& spectrum, size_t k, size_t width) {
  const size_t lo = k > 32 ? k - 32 : 0, hi = std::min(spectrum.size(), k + 33);
  for (size_t j = k > width ? k - width : 0; j < std::min(spectrum.size(), k + width + 1); ++j) {
    if (spectrum[j] > spectrum[k]) return false;
  }
  std::vector<double> around(spectrum.begin() + static_cast<std::ptrdiff_t>(lo),
                             spectrum.begin() + static_cast<std::ptrdiff_t>(hi));
  std::nth_element(around.begin(), around.begin() + static_cast<std::ptrdiff_t>(around.size() / 2),
                   around.end());
  return spectrum[k] > 10.0 * around[around.size() / 2];
}

}  // namespace

double AliasedPartialDb(const std::vector<double>& spectrum) {
  const double strongest = *std::max_element(spectrum.begin(), spectrum.end());
  if (strongest <= 0.0) return kSilence;
  const double bin = BinHz(1);
  // Every partial from 40 Hz up within 60 dB of the strongest, at its frequency between bins (a
  // parabola through the log powers: close enough to place its 100th harmonic within a bin or
  // two), with its bin.
  std::vector<std::pair<double, size_t>> partials;
  for (size_t k = 1; k + 1 < spectrum.size(); ++k) {
    if (BinHz(k) < 40.0 || spectrum[k] < 1e-6 * strongest || !IsNarrowPeak(spectrum, k, 3)) {
      continue;
    }
    const double a = std::log(spectrum[k - 1]), b = std::log(spectrum[k]),
                 c = std::log(spectrum[k + 1]);
    partials.emplace_back((static_cast<double>(k) + 0.5 * (a - c) / (a - 2.0 * b + c)) * bin, k);
  }
  // A frequency on the harmonic series (the 2nd to the 32nd harmonic) of one of the partials
  // within 40 dB of the strongest: a low tone's own upper partials, not a pile of faint images'
  // chance multiples.
  auto harmonic = [&](double hz) {
    for (const auto& [f, k] : partials) {
      const double n = std::round(hz / f);
      if (n >= 2.0 && n <= 32.0 && spectrum[k] >= 1e-4 * strongest &&
          std::fabs(hz - n * f) < (1.5 + 0.02 * n) * bin) {
        return true;
      }
    }
    return false;
  };
  double worst = 0.0;
  for (const auto& [tone, k] : partials) {
    if (tone < 400.0 || spectrum[k] < 1e-3 * strongest) continue;
    // Harmonics past half the rate fold back once (below the rate) or twice; the 100th of a
    // hard-edged wave is already 40 dB under its fundamental.
    for (int h = 2; h <= 100 && h * tone < 1.5 * kRate; ++h) {
      if (h * tone <= kRate / 2.0) continue;
      const double image = h * tone < kRate ? kRate - h * tone : h * tone - kRate;
      const double reach = (1.0 + 0.01 * h) * bin;
      const size_t from = static_cast<size_t>(std::max(1.0, (image - reach) / bin));
      const size_t to = std::min(spectrum.size() - 1, static_cast<size_t>((image + reach) / bin) + 1);
      // An image is at most as strong as the harmonic folded (1/h of the tone for the hardest
      // edge; 6 dB spare): a stronger peak there is a partial of the sound's own.
      const double most = 4.0 * spectrum[k] / (h * h);
      for (size_t j = from; j <= to; ++j) {
        if (spectrum[j] > worst && spectrum[j] <= most && IsNarrowPeak(spectrum, j, 2) &&
            !harmonic(BinHz(j))) {
          worst = spectrum[j];
        }
      }
    }
  }
  return worst > 0.0 ? 10.0 * std::log10(worst / strongest) : kSilence;
}

double Correlation(const std::vector<float>& a, const std::vector<float>& b) {
  const size_t n = std::min(a.size(), b.size()) / 2;
  double ma = 0.0, mb = 0.0;
  for (size_t i = 0; i < n; ++i) ma += a[2 * i], mb += b[2 * i];
  ma /= static_cast<double>(n);
  mb /= static_cast<double>(n);
  double ab = 0.0, aa = 0.0, bb = 0.0;
  for (size_t i = 0; i < n; ++i) {
    const double x = a[2 * i] - ma, y = b[2 * i] - mb;
    ab += x * y;
    aa += x * x;
    bb += y * y;
  }
  return aa > 0.0 && bb > 0.0 ? ab / std::sqrt(aa * bb) : 0.0;
}

std::vector<float> Slice(const std::vector<float>& stereo, double from, double seconds) {
  const size_t begin = std::min(stereo.size() / 2, static_cast<size_t>(std::lround(from * kRate)));
  const size_t end =
      std::min(stereo.size() / 2, static_cast<size_t>(std::lround((from + seconds) * kRate)));
  return {stereo.begin() + static_cast<std::ptrdiff_t>(2 * begin),
          stereo.begin() + static_cast<std::ptrdiff_t>(2 * end)};
}

}  // namespace prismora::test::loudness

// The listen checks' meter against signals whose readings are known: the broadcast meters'
// reference tones (a 1 kHz stereo sine reads its level in LUFS; quiet stretches fall under the
// relative gate and a near-silent one under the absolute gate; two levels 10 dB apart give a
// range of 10 LU), a tone at a quarter of the rate whose samples miss its crests, and the
// spectrum's shape measures.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

#include "tests/audio_banks/loudness.h"

namespace prismora::test {
namespace {

using namespace loudness;

// Appends `seconds` of a stereo sine of peak level `db` dBFS (both channels alike).
void AddSine(std::vector<float>* out, double hz, double db, double seconds, double phase = 0.0) {
  const double a = std::pow(10.0, db / 20.0);
  const size_t n = static_cast<size_t>(seconds * kRate);
  for (size_t i = 0; i < n; ++i) {
    const float v = static_cast<float>(
        a * std::sin(2.0 * std::numbers::pi * hz * static_cast<double>(i) / kRate + phase));
    out->push_back(v);
    out->push_back(v);
  }
}

std::vector<float> Steps(std::vector<std::pair<double, double>> level_seconds) {
  std::vector<float> out;
  for (auto [db, seconds] : level_seconds) AddSine(&out, 1000.0, db, seconds);
  return out;
}

TEST(Loudness, MetersReadTheReferenceSignals) {
  struct Case {
    const char* what;
    std::vector<float> signal;
    double integrated, range;
  } cases[] = {
      {"a steady tone reads its level", Steps({{-23.0, 20.0}}), -23.0, 0.0},
      // The range's gate sits 20 LU under the mean, so the quiet ends count there.
      {"quiet ends fall under the relative gate", Steps({{-36.0, 5.0}, {-23.0, 30.0}, {-36.0, 5.0}}),
       -23.0, 13.0},
      {"two levels, both above the gates", Steps({{-20.0, 20.0}, {-30.0, 20.0}}), -22.6, 10.0},
      {"near silence falls under the absolute gate", Steps({{-72.0, 10.0}}), kSilence, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_NEAR(Integrated(c.signal), c.integrated, 0.2);
    EXPECT_NEAR(Range(c.signal), c.range, 1.0);
  }
}

TEST(Loudness, TruePeakFindsTheCrestsBetweenSamples) {
  // At a quarter of the rate, 45 degrees in, every sample sits 3 dB under the crest.
  std::vector<float> quarter;
  AddSine(&quarter, kRate / 4.0, -6.0, 1.0, std::numbers::pi / 4.0);
  double sample_peak = 0.0;
  for (float v : quarter) sample_peak = std::fmax(sample_peak, std::fabs(v));
  EXPECT_NEAR(20.0 * std::log10(sample_peak), -9.0, 0.1);
  EXPECT_NEAR(TruePeakDb(quarter), -6.0, 0.5);
  // A low tone's samples already hold its crests.
  std::vector<float> low;
  AddSine(&low, 100.0, -6.0, 1.0);
  EXPECT_NEAR(TruePeakDb(low), -6.0, 0.1);
}

TEST(Loudness, SpectrumAndSmallSpeakerMeasures) {
  std::vector<float> tone, pair, bass;
  AddSine(&tone, 1000.0, -20.0, 2.0);
  AddSine(&bass, 50.0, -20.0, 2.0);
  AddSine(&pair, 500.0, -20.0, 2.0);
  std::vector<float> third;
  AddSine(&third, 1500.0, -20.0, 2.0);
  for (size_t i = 0; i < pair.size(); ++i) pair[i] += third[i];

  EXPECT_NEAR(Centroid(Spectrum(tone)), 1000.0, 20.0);
  EXPECT_GT(StrongestPartialShare(Spectrum(tone)), 0.95);
  EXPECT_NEAR(StrongestPartialShare(Spectrum(pair)), 0.5, 0.05);
  EXPECT_NEAR(ShareAbove(Spectrum(pair), 1000.0), 0.5, 0.05);
  EXPECT_NEAR(Centroid(Spectrum(pair)), 1000.0, 30.0);

  // The high-pass keeps a 1 kHz tone and takes a 50 Hz one away.
  EXPECT_NEAR(Integrated(HighPass(tone, 150.0)), Integrated(tone), 0.1);
  EXPECT_LT(Integrated(HighPass(bass, 150.0)), Integrated(bass) - 30.0);
  // A band meter reads the tone inside its band, not outside.
  const double in = BandPower(tone, 500.0, 2000.0), out = BandPower(tone, 4000.0, 8000.0);
  EXPECT_NEAR(10.0 * std::log10(in), -23.0, 0.5);  // mean square of a -20 dBFS peak sine
  EXPECT_LT(out, in * 1e-3);
  // Correlation: a stretch with itself, and with a tone a fifth away.
  EXPECT_NEAR(Correlation(tone, tone), 1.0, 1e-9);
  EXPECT_LT(std::fabs(Correlation(tone, Slice(pair, 0.0, 2.0))), 0.05);
}

// The folded-partial meter: a square drawn with hard edges at 1758 Hz folds its partials past
// half the rate back to inharmonic ones about 24 dB under its fundamental; the same square's
// partials below half the rate alone, and a chord of tones off each other's series, fold nothing.
TEST(Loudness, AliasMeterFindsPartialsFoldedBackPastHalfTheRate) {
  constexpr double kHz = 1758.0;
  std::vector<float> hard;
  for (size_t i = 0; i < static_cast<size_t>(kRate); ++i) {
    const double phase = std::fmod(kHz * static_cast<double>(i) / kRate, 1.0);
    const float v = phase < 0.5 ? 0.2f : -0.2f;
    hard.push_back(v);
    hard.push_back(v);
  }
  // A second of the tones (hz, dBFS) added together.
  auto sum = [](std::vector<std::pair<double, double>> tones) {
    std::vector<float> out(2 * static_cast<size_t>(kRate), 0.0f);
    for (auto [hz, db] : tones) {
      std::vector<float> tone;
      AddSine(&tone, hz, db, 1.0);
      for (size_t i = 0; i < out.size(); ++i) out[i] += tone[i];
    }
    return out;
  };
  std::vector<std::pair<double, double>> odd;
  for (int k = 1; k * kHz < kRate / 2; k += 2) odd.emplace_back(k * kHz, -12.0 - 20.0 * std::log10(k));
  const double folded = AliasedPartialDb(Spectrum(hard));
  EXPECT_GT(folded, -30.0);
  EXPECT_LT(folded, -15.0);
  EXPECT_LT(AliasedPartialDb(Spectrum(sum(odd))), -60.0);
  EXPECT_LT(AliasedPartialDb(Spectrum(sum({{1500.0, -20.0}, {2250.0, -24.0}, {3370.0, -28.0}}))),
            -60.0);
}

}  // namespace
}  // namespace prismora::test

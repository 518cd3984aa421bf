// The output's peak limiter on its own, fed six-channel blocks as the audio stack's submix hands
// them over and read the way the device hears them (the stack's stereo fold) with the listen
// checks' 4x oversampling true-peak meter: whatever piles up stays under -3 dBTP, what piles up
// nothing passes untouched, and the same input gives the same output.
#include "audio/engine/peak_limiter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <numbers>
#include <vector>

#include "tests/audio_banks/loudness.h"

namespace prismora::test {
namespace {

using title::PeakLimiter;

constexpr uint32_t kBlock = PeakLimiter::kBlock;
constexpr uint32_t kSix = 6;
enum Channel { kFl = 0, kFr = 1, kC = 2, kLfe = 3, kRl = 4, kRr = 5 };

// Six planar channels over a run of frames; sample(channel, frame) gives each value.
struct Six {
  std::vector<float> channel[kSix];
  explicit Six(size_t frames) {
    for (auto& c : channel) c.assign(frames, 0.0f);
  }
  size_t frames() const { return channel[0].size(); }
};

// The stack's stereo fold (centre and rears at -3 dB, the low-frequency channel dropped), as
// interleaved stereo.
std::vector<float> Fold(const Six& six) {
  constexpr float kFold = 0.70710678f;
  std::vector<float> stereo(2 * six.frames());
  for (size_t i = 0; i < six.frames(); ++i) {
    const float c = six.channel[kC][i];
    stereo[2 * i] = six.channel[kFl][i] + kFold * (c + six.channel[kRl][i]);
    stereo[2 * i + 1] = six.channel[kFr][i] + kFold * (c + six.channel[kRr][i]);
  }
  return stereo;
}

// The limiter over the whole run, block by block, with the delay's tail flushed out after it.
Six Limit(const Six& in, bool fold = true, PeakLimiter* used = nullptr) {
  PeakLimiter own;
  PeakLimiter& limiter = used ? *used : own;
  limiter.set_stereo_fold(fold);
  const size_t blocks = (in.frames() + title::kPeakLimiterDelay) / kBlock + 1;
  Six out(blocks * kBlock);
  std::vector<float> pass(kSix * kBlock);
  for (size_t b = 0; b < blocks; ++b) {
    for (uint32_t c = 0; c < kSix; ++c) {
      for (uint32_t i = 0; i < kBlock; ++i) {
        const size_t at = b * kBlock + i;
        pass[c * kBlock + i] = at < in.frames() ? in.channel[c][at] : 0.0f;
      }
    }
    limiter.process(pass.data(), kSix);
    for (uint32_t c = 0; c < kSix; ++c) {
      std::copy(pass.begin() + c * kBlock, pass.begin() + (c + 1) * kBlock,
                out.channel[c].begin() + static_cast<std::ptrdiff_t>(b * kBlock));
    }
  }
  return out;
}

// A sound shaped by a short rise and a decay, from `at` seconds.
float Burst(double t, double at, double decay) {
  if (t < at) return 0.0f;
  const double since = t - at;
  return static_cast<float>(std::min(1.0, since / 0.002) * std::exp(-since / decay));
}

// A fixed noise, the same on every run.
struct Noise {
  uint32_t state = 12345;
  float Next() {
    state = state * 1664525u + 1013904223u;
    return static_cast<float>(state >> 8) / 8388608.0f - 1.0f;
  }
};

Six Make(double seconds, const std::function<void(Six&, size_t, double)>& fill) {
  Six six(static_cast<size_t>(seconds * loudness::kRate));
  for (size_t i = 0; i < six.frames(); ++i) fill(six, i, static_cast<double>(i) / loudness::kRate);
  return six;
}

// Pile-ups of every kind come out at or under -3 dBTP on the device's stereo fold, and under
// the ceiling on each channel of a six-channel device.
TEST(PeakLimiter, PileUpsStayUnderThreeDecibelsBelowFullScale) {
  struct Case {
    const char* what;
    Six in;
    bool fold;
  };
  Noise noise;
  const std::vector<Case> cases = {
      {"a full-scale tone in one front", Make(0.3, [](Six& s, size_t i, double t) {
         s.channel[kFl][i] = static_cast<float>(std::sin(2 * std::numbers::pi * 1000 * t));
       }), true},
      {"bass 6 dB over full scale in both fronts", Make(0.5, [](Six& s, size_t i, double t) {
         const float v = 2.0f * static_cast<float>(std::sin(2 * std::numbers::pi * 40 * t));
         s.channel[kFl][i] = s.channel[kFr][i] = v;
       }), true},
      // Samples at 0.707 of the crest: a limiter of sample peaks lets it through at 0 dBTP.
      {"a tone at a quarter of the rate, crests between the samples",
       Make(0.3, [](Six& s, size_t i, double t) {
         s.channel[kFr][i] =
             static_cast<float>(std::sin(2 * std::numbers::pi * 12000 * t + std::numbers::pi / 4));
       }), true},
      {"forty kills in half a second, each a noise burst",
       Make(0.8, [&noise](Six& s, size_t i, double t) {
         float sum = 0.0f;
         for (int k = 0; k < 40; ++k) sum += 0.35f * Burst(t, 0.05 + 0.0125 * k, 0.06);
         const float n = noise.Next();
         s.channel[kFl][i] = sum * n;
         s.channel[kFr][i] = sum * (0.5f * n + 0.5f * noise.Next());
       }), true},
      {"four deaths and two bombs on one frame over steady fire",
       Make(1.5, [&noise](Six& s, size_t i, double t) {
         float fire = 0.0f;
         for (double at = 0.0; at < 1.5; at += 0.1167) fire += 0.12f * Burst(t, at, 0.02);
         const float deaths = 4 * 0.3f * Burst(t, 0.4, 0.4);
         const float bombs =
             2 * 0.45f * Burst(t, 0.4, 0.5) * static_cast<float>(std::sin(2 * std::numbers::pi * 60 * t));
         s.channel[kFl][i] = fire * noise.Next() + 0.8f * deaths * noise.Next() + bombs;
         s.channel[kFr][i] = fire * noise.Next() + 0.6f * deaths * noise.Next() + bombs;
       }), true},
      {"centre and rears that fold over full scale", Make(0.3, [](Six& s, size_t i, double t) {
         const float v = static_cast<float>(std::sin(2 * std::numbers::pi * 220 * t));
         s.channel[kFl][i] = 0.4f * v;
         s.channel[kC][i] = 0.5f * v;
         s.channel[kRl][i] = 0.5f * v;
       }), true},
      {"a six-channel device: the low-frequency channel over full scale",
       Make(0.3, [](Six& s, size_t i, double t) {
         s.channel[kLfe][i] = 1.5f * static_cast<float>(std::sin(2 * std::numbers::pi * 50 * t));
       }), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Six out = Limit(c.in, c.fold);
    if (c.fold) {
      const double in_peak = loudness::TruePeakDb(Fold(c.in));
      const double out_peak = loudness::TruePeakDb(Fold(out));
      std::printf("%s: true peak %.2f dBTP in, %.2f out\n", c.what, in_peak, out_peak);
      EXPECT_GT(in_peak, -3.0) << "the case piles nothing up";
      EXPECT_LE(out_peak, -3.0);
    } else {
      for (uint32_t ch = 0; ch < kSix; ++ch) {
        std::vector<float> pair(2 * out.frames());
        for (size_t i = 0; i < out.frames(); ++i) pair[2 * i] = pair[2 * i + 1] = out.channel[ch][i];
        EXPECT_LE(loudness::TruePeakDb(pair), -3.0) << "channel " << ch;
      }
    }
  }
}

// A sound whose peaks stay under the ceiling leaves exactly as it came, only later; around a
// pile-up the gain dips for its crest and is whole again a few tenths of a second on, so the
// sound before and well after is untouched.
TEST(PeakLimiter, ActsOnlyWherePeaksPileUp) {
  const Six quiet = Make(1.0, [](Six& s, size_t i, double t) {
    s.channel[kFl][i] = 0.3f * static_cast<float>(std::sin(2 * std::numbers::pi * 330 * t));
    s.channel[kFr][i] = 0.3f * static_cast<float>(std::sin(2 * std::numbers::pi * 440 * t));
    s.channel[kC][i] = 0.2f * static_cast<float>(std::sin(2 * std::numbers::pi * 97 * t));
  });
  const Six out = Limit(quiet);
  for (uint32_t c = 0; c < kSix; ++c) {
    for (size_t i = 0; i < quiet.frames(); ++i) {
      ASSERT_EQ(out.channel[c][i + title::kPeakLimiterDelay], quiet.channel[c][i])
          << "channel " << c << " frame " << i;
    }
  }

  constexpr double kCrest = 1.0;  // a burst 6 dB over full scale at one second
  const Six extended = Make(2.5, [](Six& s, size_t i, double t) {
    s.channel[kFl][i] = 0.3f * static_cast<float>(std::sin(2 * std::numbers::pi * 330 * t)) +
                        1.7f * Burst(t, kCrest, 0.03) *
                            static_cast<float>(std::sin(2 * std::numbers::pi * 1000 * t));
  });
  PeakLimiter limiter;
  const Six limited = Limit(extended, true, &limiter);
  EXPECT_GT(limiter.blocks_limited(), 0u);
  const size_t delay = title::kPeakLimiterDelay;
  const size_t look = title::kPeakLookAheadFrames;
  auto same = [&](size_t from, size_t to) {
    for (size_t i = from; i < to; ++i) {
      if (limited.channel[kFl][i + delay] != extended.channel[kFl][i]) return false;
    }
    return true;
  };
  const size_t crest = static_cast<size_t>(kCrest * loudness::kRate);
  EXPECT_TRUE(same(0, crest - look - 1)) << "the gain dips before the look-ahead";
  // A few tenths of a second after the burst (30 ms decay) the gain is back within 0.1 dB, and
  // a little over a second after it the sound passes bit for bit again.
  double worst = 0.0;
  for (size_t i = crest + static_cast<size_t>(0.4 * loudness::kRate); i < extended.frames(); ++i) {
    const double a = extended.channel[kFl][i], b = limited.channel[kFl][i + delay];
    if (std::fabs(a) > 0.1) worst = std::max(worst, std::fabs(20.0 * std::log10(b / a)));
  }
  EXPECT_LT(worst, 0.1) << "the gain has not come back";
  EXPECT_TRUE(same(crest + static_cast<size_t>(1.3 * loudness::kRate), extended.frames()))
      << "the gain never comes back whole";
}

// Two limiters given the same blocks give the same samples, so lockstep captures repeat.
TEST(PeakLimiter, TheSameInputGivesTheSameOutput) {
  Noise noise;
  const Six in = Make(0.6, [&noise](Six& s, size_t i, double t) {
    s.channel[kFl][i] = 1.4f * Burst(t, 0.1, 0.1) * noise.Next();
    s.channel[kC][i] = 0.9f * Burst(t, 0.2, 0.1) * noise.Next();
  });
  const Six a = Limit(in), b = Limit(in);
  for (uint32_t c = 0; c < kSix; ++c) EXPECT_EQ(a.channel[c], b.channel[c]) << "channel " << c;
}

// A table of runs, each limited block by block, and a digest of what came out (FNV-1a over the
// samples' bits and each block's least gain). The digests are the limiter's before blocks far
// under the ceiling were let through without their interpolated search.
struct LimitCase {
  const char* what;
  uint32_t channels;
  bool fold;
  float (*sample)(uint32_t c, uint32_t i);  // channel c's sample at frame i
  uint32_t blocks;
  uint64_t digest;
};

// A sine at frame i (the digests were taken with this very sum).
float Tone(uint32_t i, float hz, float amp) {
  return amp * static_cast<float>(std::sin(2.0 * 3.14159265358979 * hz * i / 48000.0));
}

uint64_t LimitDigest(const LimitCase& c) {
  PeakLimiter limiter;
  limiter.set_stereo_fold(c.fold);
  std::vector<float> pass(c.channels * kBlock);
  uint64_t h = 1469598103934665603ull;
  for (uint32_t b = 0; b < c.blocks; ++b) {
    for (uint32_t ch = 0; ch < c.channels; ++ch) {
      for (uint32_t i = 0; i < kBlock; ++i) pass[ch * kBlock + i] = c.sample(ch, b * kBlock + i);
    }
    limiter.process(pass.data(), c.channels);
    for (float s : pass) {
      uint32_t w;
      std::memcpy(&w, &s, 4);
      for (int k = 0; k < 4; ++k) h = (h ^ ((w >> (8 * k)) & 0xff)) * 1099511628211ull;
    }
    h = (h ^ static_cast<uint64_t>(limiter.last_block_gain() * 1e6f)) * 1099511628211ull;
  }
  return h;
}

const LimitCase kLimitCases[] = {
    {"silence", 6, true, [](uint32_t, uint32_t) { return 0.0f; }, 8, 0x7f90604ce6284b63ull},
    {"minus zeros and denormals", 6, true,
     [](uint32_t c, uint32_t i) {
       return (i + c) % 3 == 0 ? -0.0f : ((i % 2) ? 1e-40f : -3e-42f);
     },
     8, 0x757dc860197ff79bull},
    {"a quiet tone, folded", 6, true,
     [](uint32_t c, uint32_t i) { return c < 2 ? Tone(i, 440.0f + 110.0f * c, 0.3f) : 0.0f; },
     12, 0xf8f04c4ed183f7ffull},
    {"sound after silence in mid-pass, then a crest that engages", 6, true,
     [](uint32_t c, uint32_t i) {
       if (i < 900) return 0.0f;
       const float crest = (i >= 2000 && i < 2300) ? 1.6f : 0.0f;
       return c == 0 ? Tone(i, 300.0f, 0.25f) + Tone(i, 1000.0f, crest)
                     : (c == 2 ? Tone(i, 97.0f, 0.2f) : 0.0f);
     },
     40, 0xa683d703a8b54f21ull},
    {"a crest that ends in mid-pass, then silence while the gain recovers", 2, false,
     [](uint32_t c, uint32_t i) {
       return i < 700 ? Tone(i, 523.0f + 50.0f * c, 1.2f) : (i < 710 ? 0.5f : 0.0f);
     },
     40, 0x40c9c5cdfaee9d87ull},
    {"just under the ceiling over the phases' gain, then just over", 6, false,
     [](uint32_t c, uint32_t i) {
       const float level = i < 1024 ? 0.55f : 0.6918f;
       return c == 3 ? level * ((i / 7) % 2 ? 1.0f : -1.0f) : 0.0f;
     },
     16, 0xc8a39620177fb5c8ull},
    {"a NaN among quiet samples", 6, true,
     [](uint32_t c, uint32_t i) {
       return c == 1 && i == 600 ? std::nanf("") : Tone(i, 200.0f, 0.1f);
     },
     8, 0x94f61c3a7fffef66ull},
};

// Blocks far under the ceiling skip the search between their samples; every kind of block comes
// out as it did with the search: silence, -0.0 and denormals, quiet sound, sound that starts in
// mid-block and piles up into a crest, the recovery after one, levels either side of the
// threshold, and a NaN.
TEST(PeakLimiter, SkippedSearchesLeaveEverySampleAsTheSearchGaveIt) {
  for (const LimitCase& c : kLimitCases) EXPECT_EQ(LimitDigest(c), c.digest) << c.what;
}

}  // namespace
}  // namespace prismora::test

// The speaker-ring arithmetic of the surround pans: the wrap, the square root of a share and
// the equal-power pair, over sound and broken layouts.
#include "audio/channels/ring_pan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace title::channels {
namespace {

SpeakerLayout Ring(std::initializer_list<float> angles) {
  SpeakerLayout layout;
  for (float a : angles) layout.speaker_angles[layout.speaker_count++] = a;
  return layout;
}

// A surround ring: L, R, C, Ls, Rs at -30, 30, 0, -110 and 110 degrees, ascending by angle.
const SpeakerLayout kSurround = Ring({-0.6111f, -0.1667f, 0.0f, 0.1667f, 0.6111f});

TEST(RingPan, WrapBringsAnglesBackByWholePeriodsInOneStep) {
  struct Case {
    float in, out;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Case cases[] = {{0.5f, 0.5f},   {1.0f, 1.0f},   {-1.0f, -1.0f}, {1.5f, -0.5f},
                        {-1.5f, 0.5f},  {2.75f, 0.75f}, {-3.25f, 0.75f}, {4.0f, 0.0f},
                        {1e10f, 1e10f - 2.0f * 1073741824.0f}};
  for (const Case& c : cases) EXPECT_FLOAT_EQ(wrap_position(c.in), c.out) << c.in;
  EXPECT_TRUE(std::isnan(wrap_position(nan)));
}

TEST(RingPan, GainSqrtIsZeroAtOrBelowZeroAndKeepsNaN) {
  EXPECT_EQ(gain_sqrt(-1.0f), 0.0f);
  EXPECT_EQ(gain_sqrt(0.0f), 0.0f);
  EXPECT_EQ(gain_sqrt(0.25f), 0.5f);
  EXPECT_TRUE(std::isnan(gain_sqrt(std::numeric_limits<float>::quiet_NaN())));
}

TEST(RingPan, ASweepKeepsPowerOneOnTheTwoEnclosingSpeakersAndCrossesTheSeam) {
  const SpeakerLayout& ring = kSurround;
  const uint32_t n = ring.speaker_count;
  for (int step = 0; step <= 2000; ++step) {
    const float s = -1.0f + 2.0f * static_cast<float>(step) / 2000.0f;
    float g[8] = {};
    equal_power_pair(ring, s, g);
    if (s == ring.speaker_angles[n - 1]) continue;  // on the last speaker: silence (below)
    // The enclosing pair: across the seam 0 and n - 1, else the neighbours around s.
    uint32_t hi = 0;
    while (hi < n && !(ring.speaker_angles[hi] > s)) ++hi;
    const bool seam = hi == 0 || hi == n;
    const uint32_t a = seam ? n - 1 : hi - 1, b = seam ? 0 : hi;
    double power = 0.0;
    for (uint32_t k = 0; k < n; ++k) {
      power += double{g[k]} * g[k];
      if (k != a && k != b) {
        EXPECT_EQ(g[k], 0.0f) << "angle " << s << " speaker " << k;
      }
    }
    EXPECT_NEAR(power, 1.0, 1e-6) << "angle " << s;
  }
}

TEST(RingPan, OnASpeakerItTakesAllAndOnTheLastOneNothing) {
  for (uint32_t k = 0; k + 1 < kSurround.speaker_count; ++k) {
    float g[8] = {};
    equal_power_pair(kSurround, kSurround.speaker_angles[k], g);
    EXPECT_EQ(g[k], 1.0f) << k;
    EXPECT_EQ(g[k + 1], 0.0f) << k;
  }
  float g[8] = {9, 9, 9, 9, 9, 9, 9, 9};
  equal_power_pair(kSurround, kSurround.speaker_angles[4], g);
  for (int k = 0; k < 5; ++k) EXPECT_EQ(g[k], 0.0f) << k;
  EXPECT_EQ(g[5], 9.0f);  // slots past the count are never written
}

TEST(RingPan, OneSpeakerKeepsTheSecondWriteOfTheSeam) {
  const SpeakerLayout one = Ring({0.0f});
  float g[8] = {};
  equal_power_pair(one, 0.5f, g);  // f = 0.25 across a seam of width 2
  EXPECT_FLOAT_EQ(g[0], std::sqrt(0.75f));
  equal_power_pair(one, 0.0f, g);  // on it: the last speaker
  EXPECT_EQ(g[0], 0.0f);
}

TEST(RingPan, BrokenLayoutsStayInsideTheTablesAndGiveNoNaN) {
  struct Case {
    const char* what;
    SpeakerLayout layout;
  };
  SpeakerLayout none = Ring({0.0f});
  none.speaker_count = 0;
  SpeakerLayout nine = Ring({-0.8f, -0.6f, -0.4f, -0.2f, 0.0f, 0.2f, 0.4f, 0.6f});
  nine.speaker_count = 9;
  const Case cases[] = {
      {"no speakers", none},
      {"nine speakers", nine},
      {"two equal angles", Ring({-0.5f, 0.0f, 0.0f, 0.5f})},
      {"a ring of zero seam", Ring({-1.0f, 1.0f})},
  };
  for (const Case& c : cases) {
    for (float s : {-1.0f, -0.5f, -0.2f, 0.0f, 0.1f, 0.5f, 1.0f}) {
      float g[9] = {};
      g[8] = 7.0f;  // a guard word just past the eight gains
      equal_power_pair(c.layout, s, g);
      for (int k = 0; k < 8; ++k) EXPECT_FALSE(std::isnan(g[k])) << c.what << " at " << s;
      EXPECT_EQ(g[8], 7.0f) << c.what;
    }
  }
  EXPECT_EQ(pan_speaker_count(none), 1u);
  EXPECT_EQ(pan_speaker_count(nine), 8u);
}

}  // namespace
}  // namespace title::channels

#include "audio/channels/ring_pan.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "audio/channels/channel_constants.h"

namespace title::channels {

std::atomic<uint32_t> g_equal_power_pairs{0};
std::atomic<uint32_t> g_gain_square_roots{0};

float gain_sqrt(float x) {
  g_gain_square_roots.fetch_add(1, std::memory_order_relaxed);
  if (x > 0.0f) return std::sqrt(x);
  return std::isnan(x) ? x : 0.0f;
}

namespace {

// Truncation toward zero that saturates: NaN and values below the range give the lowest value.
int32_t TruncateSaturating(float a) {
  if (!(a >= -2147483648.0f)) return std::numeric_limits<int32_t>::min();
  if (a >= 2147483648.0f) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(a);
}

// The fraction of a span, 0 for a span of zero width (equal angles would give NaN).
float SpanFraction(float offset, float width) { return width == 0.0f ? 0.0f : offset / width; }

}  // namespace

float wrap_position(float a) {
  int64_t d;
  if (a < kLowerBound) {
    d = -1;
  } else if (a > 1.0f) {
    d = 1;
  } else {
    return a;
  }
  const int64_t n = (int64_t{TruncateSaturating(a)} + d) / 2;
  return std::fma(-static_cast<float>(n), kPeriod, a);
}

uint32_t pan_speaker_count(const SpeakerLayout& layout) {
  const uint32_t n = layout.speaker_count;
  if (n < 1) return 1;
  return n > SpeakerLayout::kMaxSpeakers ? SpeakerLayout::kMaxSpeakers : n;
}

void equal_power_pair(const SpeakerLayout& layout, float s, float gains[8]) {
  g_equal_power_pairs.fetch_add(1, std::memory_order_relaxed);
  const uint32_t n = pan_speaker_count(layout);
  const float* t = layout.speaker_angles;
  for (uint32_t i = 0; i < n; ++i) gains[i] = 0.0f;
  const float seam = (t[0] + kPeriod) - t[n - 1];
  float f;
  if (s < t[0]) {
    f = SpanFraction((s + kPeriod) - t[n - 1], seam);
  } else if (s > t[n - 1]) {
    f = SpanFraction(s - t[n - 1], seam);
  } else {
    for (uint32_t i = 1; i < n; ++i) {
      if (t[i] > s) {
        f = SpanFraction(s - t[i - 1], t[i] - t[i - 1]);
        gains[i] = gain_sqrt(f);
        gains[i - 1] = gain_sqrt(1.0f - f);
        return;
      }
    }
    return;  // on the last speaker (or NaN): no pair
  }
  // Across the seam; with one speaker both writes land on it and the second stays.
  gains[0] = gain_sqrt(f);
  gains[n - 1] = gain_sqrt(1.0f - f);
}

}  // namespace title::channels

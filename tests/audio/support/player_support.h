// Helpers of the sample player tests: an owner op that counts its end-of-data notices, tick
// contexts, tone data and measurements of rendered blocks.
#pragma once

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "audio/graph/audio_op.h"
#include "audio/graph/graph_instance.h"
#include "audio/graph/sample_player.h"
#include "tests/audio/support/signal_measures.h"

namespace prismora::test {

class NotifiedOp final : public title::AudioOp {
 public:
  using AudioOp::AudioOp;
  const uint8_t* load(const uint8_t* data) override { return data; }
  const char* type_name() const override { return "notified"; }
  uint32_t flags() const override { return 0; }
  void source_notify(uint32_t) override { ++notices; }
  int notices = 0;
};

// Tick `index` of a control frame of `ticks` ticks.
inline title::TickContext TickAt(uint16_t index, uint16_t ticks = 2) {
  title::TickContext t;
  t.ticks_per_control_frame = ticks;
  t.tick_index = index;
  t.frame_position = static_cast<float>(index) / ticks;
  t.frame_position_step = 1.0f / ticks;
  return t;
}

// A sine of hz at rate, amplitude amp, as floats.
inline std::vector<float> Sine(double hz, uint32_t rate, uint32_t n, double amp = 0.5) {
  std::vector<float> s(n);
  for (uint32_t i = 0; i < n; ++i) {
    s[i] = static_cast<float>(amp * std::sin(2.0 * std::numbers::pi * hz * i / rate));
  }
  return s;
}

// Big-endian 16-bit PCM of float samples.
inline std::vector<uint8_t> BigEndianPcm(const std::vector<float>& s) {
  std::vector<uint8_t> out;
  for (float v : s) {
    const int32_t q = static_cast<int32_t>(std::lround(std::fmax(-1.0f, std::fmin(1.0f, v)) * 32767.0f));
    out.push_back(static_cast<uint8_t>((q >> 8) & 0xFF));
    out.push_back(static_cast<uint8_t>(q & 0xFF));
  }
  return out;
}

// Frequency from the rising zero crossings of samples at 48 kHz.
inline double ZeroCrossingHz(const std::vector<float>& s) {
  int first = -1, last = -1, count = 0;
  for (size_t i = 1; i < s.size(); ++i) {
    if (s[i - 1] < 0.0f && s[i] >= 0.0f) {
      if (first < 0) first = static_cast<int>(i);
      last = static_cast<int>(i);
      ++count;
    }
  }
  return count < 2 ? 0.0 : (count - 1) * 48000.0 / (last - first);
}

// The largest step between neighbouring samples.
inline float LargestStep(const std::vector<float>& s, size_t from = 1) {
  float step = 0.0f;
  for (size_t i = from; i < s.size(); ++i) step = std::fmax(step, std::fabs(s[i] - s[i - 1]));
  return step;
}

}  // namespace prismora::test

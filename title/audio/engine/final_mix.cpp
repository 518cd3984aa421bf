#include "audio/engine/final_mix.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "audio/base/audio_diag.h"
#include "audio/base/audio_memory.h"
#include "audio/base/sample_globals.h"
#include "audio/engine/audio_engine.h"
#include "audio/engine/audio_output.h"

namespace title {

namespace {

std::atomic<uint32_t> g_guard_trips{0};
std::atomic<double> g_last_trip_report{-1e9};
constexpr double kTripReportPeriodSeconds = 1.0;
// How far under the level limit a pass's largest magnitude must lie for the guard to skip the
// sum of squares: a relative and an absolute margin, each far above the sum's rounding.
constexpr double kLevelBoundMargin = 1.001;
constexpr double kLevelBoundFloor = 1e-20;

// destination channel of each source channel for the supported pairs; -1: pair unsupported.
const int8_t* ChannelMap(uint32_t destination_channels, uint32_t source_channels) {
  static constexpr int8_t kMono[] = {0};
  static constexpr int8_t kSix[] = {0, 1, 2, 3, 4, 5};
  static constexpr int8_t kFive[] = {0, 1, 2, 4, 5};
  static constexpr int8_t kStereo[] = {0, 1};
  static constexpr int8_t kCentre[] = {2};
  if (destination_channels == 1 && source_channels == 1) return kMono;
  if (destination_channels != 6) return nullptr;
  switch (source_channels) {
    case 6: return kSix;
    case 5: return kFive;
    case 2: return kStereo;
    case 1: return kCentre;
    default: return nullptr;
  }
}

void ReportTrip(const char* why) {
  g_guard_trips.fetch_add(1, std::memory_order_relaxed);
  const double now = audio_seconds_now();
  double last = g_last_trip_report.load(std::memory_order_relaxed);
  if (now - last >= kTripReportPeriodSeconds &&
      g_last_trip_report.compare_exchange_strong(last, now)) {
    audio_error_printf("final mix silenced a pass (%s); %u passes so far", why,
                       g_guard_trips.load(std::memory_order_relaxed));
  }
}

}  // namespace

void audio_mixer_pass(float* destination, uint32_t destination_channels, const float* source,
                      uint32_t source_channels, uint32_t mode, float gain) {
  const int8_t* map = ChannelMap(destination_channels, source_channels);
  if (!map || mode > kMixAddScaled) return;
  for (uint32_t d = 0; d < destination_channels; ++d) {
    float* out = destination + d * kAudioBlockSamples;
    int source_channel = -1;
    for (uint32_t s = 0; s < source_channels; ++s) {
      if (map[s] == static_cast<int8_t>(d)) source_channel = static_cast<int>(s);
    }
    if (source_channel < 0) {
      if (mode == kMixCopy) audio_clear_buffers(out, 1);
      continue;
    }
    const float* in = source + source_channel * kAudioBlockSamples;
    switch (mode) {
      case kMixCopy: audio_block_copy(out, in); break;
      case kMixAdd: audio_block_add(out, out, in); break;
      case kMixAddScaled: audio_block_madd(out, out, in, &gain); break;
    }
  }
}

namespace {

// The guards, also giving the channels (bit c) that hold only zeros afterwards.
bool Guard(float* buffer, uint32_t channels, uint32_t* silent_channels) {
  const uint32_t count = channels * kAudioBlockSamples;
  const uint32_t all = channels >= 32 ? ~0u : (1u << channels) - 1;
  uint32_t peak_bits = 0;
  *silent_channels = 0;
  for (uint32_t c = 0; c < channels; ++c) {
    const uint32_t bits = audio_peak_bits(buffer + c * kAudioBlockSamples, kAudioBlockSamples);
    if (bits == 0 && c < 32) *silent_channels |= 1u << c;
    peak_bits = std::max(peak_bits, bits);
  }
  // The usual pass cannot trip, and proving it needs no sum: its largest magnitude is finite and
  // within the sample limit, and its RMS level, at most that magnitude, is clearly under the
  // level limit. The float sum of the squares errs by under 1e-4 of itself plus 1e-42, far
  // inside the margins, so this decides exactly as the sum below would.
  if (peak_bits <= std::bit_cast<uint32_t>(kSampleLimit) &&
      static_cast<double>(std::bit_cast<float>(peak_bits)) * kLevelBoundMargin + kLevelBoundFloor <
          static_cast<double>(audio_final_mix_rms_limit())) {
    return false;
  }
  // One pass: the energy is summed in sample order beside the checks, and unused when one trips.
  float energy = kAudioBaseConstant;
  for (uint32_t i = 0; i < count; ++i) {
    // The magnitude: a runaway negative sample is as broken as a positive one.
    if (!std::isfinite(buffer[i]) || std::fabs(buffer[i]) > kSampleLimit) {
      // Named before the clear, which would make every sample read as merely too large.
      const char* why = std::isfinite(buffer[i]) ? "sample beyond the limit" : "non-finite sample";
      std::memset(buffer, 0, count * sizeof(float));
      ReportTrip(why);
      *silent_channels = all;
      return true;
    }
    energy += buffer[i] * buffer[i];
  }
  const float level = count ? std::sqrt(energy / static_cast<float>(count)) : 0.0f;
  if (level > audio_final_mix_rms_limit()) {
    std::memset(buffer, 0, count * sizeof(float));
    ReportTrip("level above the limit");
    *silent_channels = all;
    return true;
  }
  return false;
}

}  // namespace

bool audio_final_mix_guard(float* buffer, uint32_t channels) {
  uint32_t silent_channels = 0;
  return Guard(buffer, channels, &silent_channels);
}

float audio_final_mix_rms_limit() {
  return stream_level_limit_built() ? stream_level_limit_value() : kStreamLevelLimit;
}

uint32_t audio_final_mix_guard_trips() { return g_guard_trips.load(std::memory_order_relaxed); }

uint32_t audio_final_mix(AudioOutput* output, uint32_t selector, float* buffer,
                         uint32_t channels) {
  if (!output) return 0;
  // A set nothing was mixed into is +0.0 throughout: added to the pass, a sum begun at +0.0
  // that never holds -0.0 (x + -x is +0.0), it would change no sample.
  const auto sounds = [](const float* set, uint32_t set_channels) {
    return set && !audio_blocks_positive_zero(set, set_channels);
  };
  if (selector == kFinalMixMainSets) {
    const TakenFrame frame = output->audio_output_take_buffers();
    for (uint32_t k = 0; k < kMainSets; ++k) {  // mono, stereo, five, six
      if (sounds(frame.sets[k], kMainSetChannels[k])) {
        audio_mixer_pass(buffer, channels, frame.sets[k], kMainSetChannels[k], kMixAddScaled,
                         kFinalMixGain);
      }
    }
  } else if (const float* set = output->audio_output_take_indexed_buffer(selector);
             sounds(set, 1)) {
    audio_mixer_pass(buffer, channels, set, 1, kMixAddScaled, kFinalMixGain);
  }
  uint32_t silent_channels = 0;
  Guard(buffer, channels, &silent_channels);
  return silent_channels;
}

}  // namespace title

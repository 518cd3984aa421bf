#include "audio/engine/final_mix.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "audio/base/sample_globals.h"
#include "audio/engine/audio_output.h"
#include "audio/engine/output_effects.h"
#include "runtime/audio/voice_stack.h"

namespace title {
namespace {

constexpr uint32_t kN = kAudioFrameSamples;

// Channel c of a frame holds the value base + c everywhere.
std::vector<float> Frame(uint32_t channels, float base) {
  std::vector<float> frame(channels * kN);
  for (uint32_t c = 0; c < channels; ++c) {
    for (uint32_t i = 0; i < kN; ++i) frame[c * kN + i] = base + static_cast<float>(c);
  }
  return frame;
}

TEST(MixerPass, ChannelPairsAndModes) {
  struct Case {
    const char* what;
    uint32_t destination_channels, source_channels, mode;
    std::vector<float> expected;  // first sample of each destination channel, destination = 100+c
  };
  const float g = 0.5f;
  const std::vector<Case> cases = {
      {"mono copy", 1, 1, kMixCopy, {1}},
      {"mono add", 1, 1, kMixAdd, {101}},
      {"six from six, scaled", 6, 6, kMixAddScaled,
       {100 + g * 1, 101 + g * 2, 102 + g * 3, 103 + g * 4, 104 + g * 5, 105 + g * 6}},
      {"six from five, copy zeroes the LFE", 6, 5, kMixCopy, {1, 2, 3, 0, 4, 5}},
      {"six from five, add leaves the LFE", 6, 5, kMixAdd, {101, 103, 105, 103, 108, 110}},
      {"six from stereo, scaled into the fronts", 6, 2, kMixAddScaled,
       {100.5, 102, 102, 103, 104, 105}},
      {"six from mono, copy to the centre only", 6, 1, kMixCopy, {0, 0, 1, 0, 0, 0}},
      {"mode 3 writes nothing", 6, 6, 3, {100, 101, 102, 103, 104, 105}},
      {"mono from stereo: unsupported", 1, 2, kMixCopy, {100}},
      {"mono from six: unsupported", 1, 6, kMixAdd, {100}},
      {"stereo destination: unsupported", 2, 2, kMixCopy, {100, 101}},
      {"five destination: unsupported", 5, 5, kMixAddScaled, {100, 101, 102, 103, 104}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<float> destination = Frame(c.destination_channels, 100.0f);
    const std::vector<float> source = Frame(c.source_channels, 1.0f);
    audio_mixer_pass(destination.data(), c.destination_channels, source.data(), c.source_channels,
                     c.mode, g);
    for (uint32_t d = 0; d < c.destination_channels; ++d) {
      EXPECT_EQ(destination[d * kN], c.expected[d]) << "channel " << d;
      EXPECT_EQ(destination[d * kN + kN - 1], c.expected[d]) << "channel " << d;
    }
  }
}

TEST(FinalMixGuard, BrokenSamplesAndRunawayLevelsBecomeSilence) {
  struct Case {
    const char* what;
    float sample;      // written at index 300
    float everywhere;  // every other sample
    bool silenced;
  };
  const float inf = std::numeric_limits<float>::infinity();
  const float limit = audio_final_mix_rms_limit();
  const std::vector<Case> cases = {
      {"NaN", std::nanf(""), 0.1f, true},
      {"+inf", inf, 0.1f, true},
      {"a sample at the limit is kept", kSampleLimit, 0.0f, false},
      {"minus twice the limit", -2 * kSampleLimit, 0.0f, true},
      {"RMS exactly at the limit is kept", limit, limit, false},
      {"RMS just above the limit", limit * 1.01f, limit * 1.01f, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<float> buffer(2 * kN, c.everywhere);
    buffer[300] = c.sample;
    const uint32_t trips = audio_final_mix_guard_trips();
    EXPECT_EQ(audio_final_mix_guard(buffer.data(), 2), c.silenced);
    EXPECT_EQ(audio_final_mix_guard_trips() - trips, c.silenced ? 1u : 0u);
    if (c.silenced) {
      for (float s : buffer) ASSERT_EQ(s, 0.0f);
    } else {
      EXPECT_EQ(buffer[300], c.sample);
    }
  }
}

// A run of samples described in words, sample i of it given by a function.
struct SampleCase {
  const char* what;
  float (*sample)(uint32_t i);
};

// The guard's rule sample by sample: the first broken sample trips it, else the RMS level of
// the squares summed in order against the limit.
bool TripsByTheSum(const std::vector<float>& pass, float limit) {
  float energy = 0.0f;
  for (float s : pass) {
    if (!std::isfinite(s) || std::fabs(s) > kSampleLimit) return true;
    energy += s * s;
  }
  return std::sqrt(energy / static_cast<float>(pass.size())) > limit;
}

// Most passes are let through on their largest magnitude alone; whether decided that way or by
// the sum, the guard trips exactly when the sum says so, at the default limit and at limits the
// console may set, down to the tiny ones where rounding of denormal squares would matter.
TEST(FinalMixGuard, PassesDecidedWithoutTheSumAreDecidedAsTheSumWould) {
  const SampleCase cases[] = {
      {"silence", [](uint32_t) { return 0.0f; }},
      {"-0.0 and denormals", [](uint32_t i) { return i % 2 ? -0.0f : 1e-41f * (i % 7); }},
      {"a tone", [](uint32_t i) { return 0.7f * std::sin(0.05f * static_cast<float>(i)); }},
      {"sound after silence in mid-pass",
       [](uint32_t i) { return i < 700 ? 0.0f : 0.9f * std::sin(0.3f * static_cast<float>(i)); }},
      {"one sample at the sample limit", [](uint32_t i) { return i == 1000 ? -8.0f : 0.01f; }},
      {"one sample just over it", [](uint32_t i) { return i == 5 ? 8.000001f : 0.0f; }},
      {"full scale throughout", [](uint32_t i) { return i % 2 ? 1.0f : -1.0f; }},
      {"a NaN late in the pass", [](uint32_t i) { return i == 1535 ? std::nanf("") : 0.2f; }},
  };
  const float limits[] = {kStreamLevelLimit, 1.0f, 0.7f, 0.5f, 0.0f, 1e-21f, 1e-30f, -1.0f};
  for (const GlobalInitializer& i : sample_data_initializers()) {
    if (i.index == 427) i.construct();
  }
  ASSERT_TRUE(stream_level_limit_built());
  const float kept = stream_level_limit.value;
  for (const float limit : limits) {
    stream_level_limit.value = limit;
    for (const SampleCase& c : cases) {
      SCOPED_TRACE(::testing::Message() << c.what << " at the limit " << limit);
      std::vector<float> pass(6 * kN);
      for (uint32_t i = 0; i < pass.size(); ++i) pass[i] = c.sample(i);
      const std::vector<float> given = pass;
      const bool trips = TripsByTheSum(pass, limit);
      EXPECT_EQ(audio_final_mix_guard(pass.data(), 6), trips);
      if (trips) {
        for (float s : pass) ASSERT_EQ(s, 0.0f);
      } else {
        EXPECT_EQ(std::memcmp(pass.data(), given.data(), 4 * pass.size()), 0);
      }
    }
  }
  stream_level_limit.value = kept;
}

// Once the globals have built `stream_level_limit`, the guard takes its limit from it (the
// console can change it); a frame at full scale passes the default.
TEST(FinalMixGuard, TheLevelLimitIsTheStreamLevelLimitOnceBuilt) {
  std::vector<float> loud(2 * kN, 1.0f);
  EXPECT_FALSE(audio_final_mix_guard(loud.data(), 2)) << "full scale is below the default";
  for (const GlobalInitializer& i : sample_data_initializers()) {
    if (i.index == 427) i.construct();
  }
  ASSERT_TRUE(stream_level_limit_built());
  EXPECT_EQ(audio_final_mix_rms_limit(), kStreamLevelLimit);
  const float kept = stream_level_limit.value;
  stream_level_limit.value = 0.5f;
  EXPECT_TRUE(audio_final_mix_guard(loud.data(), 2));
  EXPECT_EQ(loud[0], 0.0f);
  stream_level_limit.value = kept;
}

TEST(FinalMix, FoldsTheReadyMainSetsAtHalfGainIntoTheSixChannelPass) {
  AudioOutput output;
  ASSERT_TRUE(output.audio_output_start(
      [](void* o) {
        auto* out = static_cast<AudioOutput*>(o);
        float* stereo = out->main_port(kStereoSet)->buffer.load();
        for (uint32_t i = 0; i < 2 * kN; ++i) stereo[i] = 0.25f;
        out->main_port(kMonoSet)->buffer.load()[0] = 1.0f;
      },
      nullptr, &output, 1));
  ASSERT_TRUE(output.audio_output_step());
  std::vector<float> pass(6 * kN, 0.0f);
  audio_final_mix(&output, kFinalMixMainSets, pass.data(), 6);
  EXPECT_EQ(pass[0], 0.125f);
  EXPECT_EQ(pass[kN], 0.125f);
  EXPECT_EQ(pass[2 * kN], 0.5f) << "mono into the centre";
  EXPECT_EQ(pass[3 * kN], 0.0f);

  std::vector<float> again(6 * kN, 0.0f);
  audio_final_mix(&output, kFinalMixMainSets, again.data(), 6);
  for (float s : again) ASSERT_EQ(s, 0.0f);
  EXPECT_EQ(output.underrun_count(), 1u);
}

TEST(FinalMix, ASetOfPositiveZerosLeavesThePassAsAddingItWould) {
  struct Case {
    const char* what;
    float stereo;  // every sample of the stereo set; the other sets +0.0
  } cases[] = {{"+0.0 throughout", 0.0f}, {"-0.0 throughout", -0.0f}, {"sound", 0.25f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    static float fill;
    fill = c.stereo;
    AudioOutput output;
    ASSERT_TRUE(output.audio_output_start(
        [](void* o) {
          float* stereo = static_cast<AudioOutput*>(o)->main_port(kStereoSet)->buffer.load();
          for (uint32_t i = 0; i < 2 * kN; ++i) stereo[i] = fill;
        },
        nullptr, &output, 1));
    ASSERT_TRUE(output.audio_output_step());
    // A pass that already holds a sum: sound, +0.0, and values a set's sample would cancel.
    std::vector<float> pass(6 * kN), expected;
    for (uint32_t i = 0; i < pass.size(); ++i) {
      pass[i] = i % 3 == 0 ? 0.0f : i % 3 == 1 ? -0.125f : 0.5f;
    }
    expected = pass;
    const std::vector<float> stereo(2 * kN, c.stereo), silent(6 * kN, 0.0f);
    audio_mixer_pass(expected.data(), 6, silent.data(), 1, kMixAddScaled, kFinalMixGain);
    audio_mixer_pass(expected.data(), 6, stereo.data(), 2, kMixAddScaled, kFinalMixGain);
    audio_mixer_pass(expected.data(), 6, silent.data(), 5, kMixAddScaled, kFinalMixGain);
    audio_mixer_pass(expected.data(), 6, silent.data(), 6, kMixAddScaled, kFinalMixGain);
    audio_final_mix(&output, kFinalMixMainSets, pass.data(), 6);
    EXPECT_EQ(std::memcmp(pass.data(), expected.data(), 4 * pass.size()), 0);
  }
}

// The level read-out of one pass: channels the final mix's guard found silent are not walked,
// and read as the sums over their samples would give them, whatever the zeros' signs; sounding
// channels beside them as before; a detached effect walks every channel.
TEST(OutputEffectLevels, ChannelsReadAsTheirSamplesSumUp) {
  const SampleCase channels[] = {
      {"+0.0, then the stereo set's left tone", [](uint32_t) { return 0.0f; }},
      {"-0.0 and +0.0, then the right's +0.0", [](uint32_t i) { return i % 3 ? -0.0f : 0.0f; }},
      {"-0.0 and +0.0", [](uint32_t i) { return i % 2 ? -0.0f : 0.0f; }},
      {"a denormal", [](uint32_t i) { return i == 9 ? -1e-42f : 0.0f; }},
      {"sound after silence in mid-pass", [](uint32_t i) { return i < 130 ? 0.0f : -0.25f; }},
      {"all negative", [](uint32_t i) { return -0.001f * static_cast<float>(i + 1); }},
  };
  AudioOutput output;
  ASSERT_TRUE(output.audio_output_start(
      [](void* o) {
        float* stereo = static_cast<AudioOutput*>(o)->main_port(kStereoSet)->buffer.load();
        for (uint32_t i = 0; i < kN; ++i) stereo[i] = std::sin(0.2f * static_cast<float>(i));
      },
      nullptr, &output, 1));
  for (const bool attached : {true, false}) {
    SCOPED_TRACE(attached ? "attached" : "detached");
    EngineOutputEffect effect;
    if (attached) {
      ASSERT_TRUE(output.audio_output_step());
      effect.attach(&output, kFinalMixMainSets);
    }
    zev::audio::Voice voice;
    voice.channels = 6;
    voice.buffer.resize(6 * kN);
    for (uint32_t c = 0; c < 6; ++c) {
      for (uint32_t i = 0; i < kN; ++i) voice.buffer[c * kN + i] = channels[c].sample(i);
    }
    effect.effect_process(&voice);
    EngineOutputEffect::Levels levels;
    ASSERT_EQ(effect.output_effect_get_levels(0, &levels), 0);
    for (uint32_t c = 0; c < 6; ++c) {
      SCOPED_TRACE(channels[c].what);
      float sum = 0.0f, peak = 0.0f, top = 0.0f;
      for (uint32_t i = 0; i < kN; ++i) {
        const float s = voice.buffer[c * kN + i];
        sum += std::fabs(s);
        peak = std::max(peak, std::fabs(s));
        top = std::max(top, s);
      }
      // The read-out averages the newest passes; the other slots are still +0.0.
      const float mean = sum / kN / EngineOutputEffect::kLevelPasses;
      uint32_t bits[2] = {};
      std::memcpy(&bits[0], &levels.means[c], 4);
      std::memcpy(&bits[1], &mean, 4);
      EXPECT_EQ(bits[0], bits[1]) << levels.means[c] << " against " << mean;
      EXPECT_EQ(levels.peaks_b[c], peak);
      EXPECT_EQ(levels.peaks_c[c], top);
      EXPECT_FALSE(std::signbit(levels.peaks_c[c]));
    }
    if (attached) {
      EXPECT_GT(levels.peaks_b[0], 0.4f) << "the stereo set was mixed in";
    }
  }
}

}  // namespace
}  // namespace title

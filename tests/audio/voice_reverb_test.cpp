// The platform voice's reverb: its tail follows the environment values (decay time, levels,
// delays, high-frequency decay), a silent room is silent, refused blocks change nothing, and
// the title's block reaches voice 0 through the engine and the output.
#include "runtime/audio/voice_reverb.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <vector>

#include "audio/engine/audio_engine.h"
#include "audio/engine/audio_output.h"

namespace zev::audio::reverb_test {
namespace {

constexpr uint32_t kN = kPassFrames;
constexpr double kRate = kStackSampleRate;

// A mid-sized hall with an even decay and no high-frequency cut, so the whole band follows
// the decay time.
ReverbEnvironment Hall(float decay_seconds) {
  return ReverbEnvironment{0,   0,   0.0f,  decay_seconds, 1.0f, -10000, 0.01f,
                           0,   0.01f, 100.0f, 100.0f,      5000.0f};
}

// The reverb's mono answer to a unit impulse at sample 0, `seconds` long.
std::vector<float> ImpulseResponse(const ReverbEnvironment& environment, double seconds) {
  VoiceReverb reverb;
  reverb.Configure(environment);
  const uint32_t passes = static_cast<uint32_t>(std::ceil(seconds * kRate / kN));
  std::vector<float> out;
  out.reserve(size_t{passes} * kN);
  std::vector<float> pass(kN);
  for (uint32_t p = 0; p < passes; ++p) {
    std::fill(pass.begin(), pass.end(), 0.0f);
    if (p == 0) pass[0] = 1.0f;
    reverb.Process(pass.data(), 1);
    out.insert(out.end(), pass.begin(), pass.end());
  }
  return out;
}

// The decay time read off the backward-integrated energy curve: twice the time it takes to
// fall from -5 dB to -35 dB (the usual T30 estimate of the time to fall 60 dB).
double MeasuredDecaySeconds(const std::vector<float>& response) {
  std::vector<double> remaining(response.size() + 1, 0.0);
  for (size_t i = response.size(); i-- > 0;) {
    remaining[i] = remaining[i + 1] + double(response[i]) * response[i];
  }
  const double total = remaining[0];
  size_t at5 = 0, at35 = 0;
  for (size_t i = 0; i < response.size(); ++i) {
    const double db = 10.0 * std::log10(remaining[i] / total);
    if (!at5 && db <= -5.0) at5 = i;
    if (db <= -35.0) {
      at35 = i;
      break;
    }
  }
  return at35 > at5 ? 2.0 * double(at35 - at5) / kRate : 0.0;
}

double Energy(const std::vector<float>& v, size_t from, size_t to) {
  double e = 0.0;
  for (size_t i = from; i < to && i < v.size(); ++i) e += double(v[i]) * v[i];
  return e;
}

TEST(VoiceReverb, TheTailDecaysInTheTimeTheEnvironmentAsks) {
  for (float decay : {0.4f, 1.2f, 3.0f}) {
    const std::vector<float> response = ImpulseResponse(Hall(decay), decay * 1.2 + 0.2);
    EXPECT_NEAR(MeasuredDecaySeconds(response), decay, 0.05 * decay) << "decay time " << decay;
  }
}

TEST(VoiceReverb, TheLevelsAndDelaysShapeTheAnswer) {
  struct Case {
    const char* what;
    int32_t room, reflections, reverb;
    float reflections_delay, reverb_delay;
    size_t first_sound;      // the first sample that is not silence
    size_t silent_after;     // from here on silence (0: the tail goes on)
  };
  const Case cases[] = {
      // The reflections alone: six taps from 20 ms on, the last 1129 samples later.
      {"reflections only", 0, 0, -10000, 0.02f, 0.05f, 960, 960 + 1129 + 1},
      // The tail alone starts after both delays and the shortest line (the diffusers pass
      // some of their input at once).
      {"tail only", 0, -10000, 0, 0.02f, 0.05f, 960 + 2400 + 1153, 0},
      {"both, no delays", 0, 0, 0, 0.0f, 0.0f, 0, 0},
  };
  for (const Case& c : cases) {
    ReverbEnvironment e = Hall(1.0f);
    e.room = c.room;
    e.reflections = c.reflections;
    e.reverb = c.reverb;
    e.reflections_delay = c.reflections_delay;
    e.reverb_delay = c.reverb_delay;
    const std::vector<float> response = ImpulseResponse(e, 0.5);
    size_t first = 0;
    while (first < response.size() && response[first] == 0.0f) ++first;
    EXPECT_EQ(first, c.first_sound) << c.what;
    if (c.silent_after) {
      EXPECT_EQ(Energy(response, c.silent_after, response.size()), 0.0) << c.what;
    } else {
      EXPECT_GT(Energy(response, 12000, response.size()), 0.0) << c.what << ": the tail goes on";
    }
  }
}

// The reverb renders a pass at a time; an impulse anywhere in a pass, or in a later one, must
// get the very same answer, only later, sample for sample (the same operations on the same
// values, so exactly equal). Short lines (density 0) and no delays put the answers' first
// samples and the lines' first returns inside the pass of the impulse.
TEST(VoiceReverb, AnImpulseGetsTheSameAnswerWhereverItFallsInAPass) {
  ReverbEnvironment sparse = Hall(0.8f);
  sparse.density = 0.0f;
  sparse.reflections_delay = 0.0f;
  sparse.reverb_delay = 0.0f;
  const ReverbEnvironment environments[] = {Hall(0.8f), sparse};
  constexpr uint32_t kPasses = 40;
  for (const ReverbEnvironment& e : environments) {
    const std::vector<float> at_start = ImpulseResponse(e, double(kPasses) * kN / kRate);
    for (uint32_t shift : {1u, 77u, kN - 1, kN, 3 * kN + 5}) {
      VoiceReverb reverb;
      reverb.Configure(e);
      std::vector<float> pass(2 * kN);
      uint32_t mismatches = 0;
      size_t first_mismatch = 0;
      for (uint32_t p = 0; p < kPasses; ++p) {
        std::fill(pass.begin(), pass.end(), 0.0f);
        // Two channels: the reverb hears their sum.
        if (p == shift / kN) pass[kN + shift % kN] = 1.0f;
        reverb.Process(pass.data(), 2);
        for (uint32_t i = 0; i < kN; ++i) {
          const size_t at = size_t{p} * kN + i;
          const float expected = at >= shift ? at_start[at - shift] : 0.0f;
          if (pass[i] != expected && mismatches++ == 0) first_mismatch = at;
        }
      }
      EXPECT_EQ(mismatches, 0u) << "density " << e.density << ", impulse at " << shift
                                << ": first differs at sample " << first_mismatch;
    }
  }
}

// A silent pass into a room of zeros is served at rest; it must give exactly what the sweeps
// give (bit for bit, zeros' signs included): before the first sound, at the moment a sound
// starts after silence (mid-pass), along a tail decaying into silence, and when a sound comes
// back after the room has rested again.
TEST(VoiceReverb, APassAtRestGivesTheSamplesTheSweepsGive) {
  struct Case {
    const char* what;
    ReverbEnvironment environment;
    bool rests_after_the_tail;  // the tail reaches exact zeros within the run
  };
  ReverbEnvironment decays_to_zeros = Hall(0.4f);
  decays_to_zeros.diffusion = 50.0f;  // all-pass gain 0.35: its echoes round down to zero
  ReverbEnvironment as_in_play = Hall(1.2f);
  as_in_play.room_hf = -1000;  // an input cut, as the game's rooms have
  as_in_play.reflections = -500;
  const Case cases[] = {
      {"a short tail that dies out", decays_to_zeros, true},
      // Its all-pass and input filter keep the least denormal alive: it never rests again.
      {"a room as in play", as_in_play, false},
  };
  constexpr uint32_t kChannels = 2;
  constexpr uint32_t kPasses = 1700;                // 9 s: the tail dies out in under 3 s
  constexpr uint32_t kSoundPasses[] = {3, 1000};   // a sound at 16 ms and at 5.3 s
  constexpr uint32_t kSoundStart = 100;            // sample of the pass it starts at
  constexpr uint32_t kSoundLength = 600;
  for (const Case& c : cases) {
    VoiceReverb resting;
    VoiceReverb sweeping;
    resting.Configure(c.environment);
    sweeping.Configure(c.environment);
    sweeping.set_rest_enabled(false);
    std::vector<float> a(kChannels * kN);
    std::vector<float> b(kChannels * kN);
    uint32_t noise = 12345;
    uint32_t sound_left = 0;
    uint32_t mismatches = 0;
    uint32_t first_mismatch = 0;
    uint64_t rested_before_the_second_sound = 0;
    for (uint32_t p = 0; p < kPasses; ++p) {
      std::fill(a.begin(), a.end(), 0.0f);
      for (uint32_t i = 0; i < kN; ++i) {
        if (i == kSoundStart && std::find(std::begin(kSoundPasses), std::end(kSoundPasses), p) !=
                                    std::end(kSoundPasses)) {
          sound_left = kSoundLength;
        }
        if (sound_left == 0) continue;
        --sound_left;
        noise = noise * 1664525u + 1013904223u;
        a[i] = static_cast<float>(static_cast<int32_t>(noise) >> 8) / float(1 << 23);
        a[kN + i] = -0.5f * a[i];
      }
      b = a;
      if (p == kSoundPasses[1]) rested_before_the_second_sound = resting.passes_at_rest();
      resting.Process(a.data(), kChannels);
      sweeping.Process(b.data(), kChannels);
      if (std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) != 0 && mismatches++ == 0) {
        first_mismatch = p;
      }
    }
    EXPECT_EQ(mismatches, 0u) << c.what << ": first differs at pass " << first_mismatch;
    EXPECT_EQ(sweeping.passes_at_rest(), 0u) << c.what;
    EXPECT_GE(rested_before_the_second_sound, kSoundPasses[0]) << c.what << ": the start rests";
    if (c.rests_after_the_tail) {
      EXPECT_GT(rested_before_the_second_sound, 100u + kSoundPasses[0]) << c.what;
      EXPECT_GT(resting.passes_at_rest(), rested_before_the_second_sound) << c.what;
    } else {
      EXPECT_EQ(rested_before_the_second_sound, kSoundPasses[0]) << c.what;
    }
  }
}

TEST(VoiceReverb, RoomScalesTheWholeAnswerAndItsFloorIsSilence) {
  const std::vector<float> loud = ImpulseResponse(Hall(1.0f), 0.5);
  ReverbEnvironment quieter = Hall(1.0f);
  quieter.room = -2000;  // -20 dB
  const std::vector<float> soft = ImpulseResponse(quieter, 0.5);
  EXPECT_NEAR(Energy(soft, 0, soft.size()) / Energy(loud, 0, loud.size()), 0.01, 1e-4);

  for (auto silence : {&ReverbEnvironment::room, &ReverbEnvironment::room_hf}) {
    ReverbEnvironment e = Hall(1.0f);
    e.*silence = -10000;
    const std::vector<float> response = ImpulseResponse(e, 0.5);
    if (silence == &ReverbEnvironment::room) {
      EXPECT_EQ(Energy(response, 0, response.size()), 0.0) << "room at its floor: no wet sound";
    } else {
      // The room's high-frequency cut at its floor leaves only the lows: far less, not nothing.
      EXPECT_GT(Energy(response, 0, response.size()), 0.0);
      EXPECT_LT(Energy(response, 0, response.size()), 0.2 * Energy(loud, 0, loud.size()));
    }
  }
}

// The share of a window's energy above the middle of the band (first differences against
// sums: a crude but monotone split).
double HighShare(const std::vector<float>& v, size_t from, size_t to) {
  double high = 0.0, low = 0.0;
  for (size_t i = from + 1; i < to; ++i) {
    const double d = v[i] - v[i - 1], s = v[i] + v[i - 1];
    high += d * d;
    low += s * s;
  }
  return high / (high + low);
}

TEST(VoiceReverb, AShortHighFrequencyDecayDullsTheTail) {
  ReverbEnvironment even = Hall(2.0f);
  ReverbEnvironment dull = Hall(2.0f);
  dull.decay_hf_ratio = 0.2f;
  const std::vector<float> a = ImpulseResponse(even, 1.0);
  const std::vector<float> b = ImpulseResponse(dull, 1.0);
  const size_t late_from = static_cast<size_t>(0.6 * kRate), late_to = a.size();
  EXPECT_GT(HighShare(a, late_from, late_to), 0.3) << "an even decay keeps the highs";
  EXPECT_LT(HighShare(b, late_from, late_to), 0.5 * HighShare(a, late_from, late_to));
  // The lows still ring: the tail is shortened, not cut.
  EXPECT_GT(MeasuredDecaySeconds(b), 1.2);
}

TEST(VoiceReverb, ValuesOutOfRangeAreClampedAndOnlyNumbersPass) {
  ReverbEnvironment wild = Hall(1.0f);
  wild.decay_time = 1e9f;
  wild.density = -50.0f;
  wild.reflections_delay = 7.0f;
  const ReverbSettings s = reverb_settings(wild);
  EXPECT_EQ(s.reflections_delay, static_cast<uint32_t>(0.3 * kRate));
  EXPECT_LT(s.line_length[7], 2887u / 2) << "density 0: the sparse lines";
  EXPECT_LT(s.line_gain[0], 1.0f) << "even the longest decay stays below unity";
  EXPECT_EQ(reverb_environment_fault(wild), nullptr);

  ReverbEnvironment nan = Hall(1.0f);
  nan.diffusion = std::numeric_limits<float>::quiet_NaN();
  ASSERT_NE(reverb_environment_fault(nan), nullptr);
  EXPECT_STREQ(reverb_environment_fault(nan), "diffusion");
}

class ReverbStack : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(xaudio_initialize_offline(2), kVoiceOk); }
  void TearDown() override {
    title::audio_engine_destroy();
    xaudio_shutdown();
  }
};

// A mono source that plays a unit impulse in its first pass, then silence.
class ImpulseEffect final : public VoiceEffect {
 public:
  uint32_t effect_add_ref() override { return 1; }
  uint32_t effect_release() override { return 1; }
  void effect_process(Voice* voice) override {
    VoiceFormat format;
    xaudio_voice_get_format(voice, &format);
    if (!fired_) format.buffer[0] = 1.0f;
    fired_ = true;
  }
  int32_t effect_set_parameter(uint32_t, const void*) override { return kVoiceFail; }
  int32_t effect_get_parameter(uint32_t, void*) override { return kVoiceFail; }

 private:
  bool fired_ = false;
};

std::vector<float> RenderStereo(uint32_t passes) {
  std::vector<float> out(size_t{passes} * kN * 2);
  EXPECT_TRUE(xaudio_offline_render(out.data(), passes * kN));
  return out;
}

int32_t SetEnvironment(Voice* voice, const void* address, uint32_t bytes) {
  const VoiceParamBlock block{address, bytes};
  return xaudio_voice_set_param(voice, kEnvironmentParamA, kEnvironmentParamB,
                                kEnvironmentParamC, &block);
}

// One impulse through a mono voice sent to both fronts, with the voice's reverb set first.
std::vector<float> VoiceImpulse(const ReverbEnvironment& environment, uint32_t passes) {
  ImpulseEffect effect;
  VoiceSend send;
  send.count = 2;
  send.output_of[1] = 1;
  Voice* voice = xaudio_create_voice(1, kStackSampleRate, send, &effect);
  EXPECT_EQ(SetEnvironment(voice, &environment, sizeof environment), kVoiceOk);
  xaudio_voice_start(voice, 0);
  std::vector<float> out = RenderStereo(passes);
  xaudio_voice_destroy(voice);
  return out;
}

TEST_F(ReverbStack, TheVoicePlaysItsWetSignalTheSameEveryRun) {
  const std::vector<float> first = VoiceImpulse(Hall(1.0f), 100);
  xaudio_shutdown();
  ASSERT_EQ(xaudio_initialize_offline(2), kVoiceOk);
  const std::vector<float> second = VoiceImpulse(Hall(1.0f), 100);
  EXPECT_EQ(first, second);
  EXPECT_EQ(first[0], 0.0f) << "the dry impulse is not played";
  EXPECT_GT(Energy(first, 2 * 12000, first.size()), 0.0) << "a tail a quarter second on";
  for (float s : first) ASSERT_TRUE(std::isfinite(s));
}

TEST_F(ReverbStack, RefusedBlocksKeepThePreviousValues) {
  ImpulseEffect effect;
  VoiceSend send;
  send.count = 1;
  Voice* voice = xaudio_create_voice(1, kStackSampleRate, send, &effect);
  ReverbEnvironment silent = Hall(1.0f);
  silent.room = -10000;
  ASSERT_EQ(SetEnvironment(voice, &silent, sizeof silent), kVoiceOk);
  ReverbEnvironment nan = Hall(1.0f);
  nan.decay_time = std::numeric_limits<float>::quiet_NaN();
  const ReverbEnvironment loud = Hall(1.0f);
  EXPECT_EQ(SetEnvironment(voice, &nan, sizeof nan), kVoiceFail);
  EXPECT_EQ(SetEnvironment(voice, &loud, sizeof loud - 4), kVoiceFail);
  EXPECT_EQ(SetEnvironment(voice, nullptr, sizeof loud), kVoiceFail);
  xaudio_voice_start(voice, 0);
  const std::vector<float> out = RenderStereo(20);
  EXPECT_EQ(Energy(out, 0, out.size()), 0.0) << "still the silent room";
  xaudio_voice_destroy(voice);
}

// The title's path: the block handed to the engine reaches platform voice 0, which plays what
// the graphs mixed into indexed set 0; a voice that was not created takes nothing.
TEST_F(ReverbStack, TheEnginesBlockDrivesPlatformVoiceZero) {
  title::AudioEngine* engine = title::audio_engine_create(title::AudioEngineParams{});
  ASSERT_NE(engine, nullptr);
  static int frame = 0;
  frame = 0;
  engine->engine_set_render_hooks(
      [](void*) {
        float* set = title::audio_engine_get()->engine_output()->indexed_port(0)->buffer.load();
        if (frame++ == 0) set[0] = 1.0f;
      },
      nullptr);
  ASSERT_EQ(engine->engine_start_stepped(), 1u);
  title::AudioOutput* output = engine->engine_output();
  ReverbEnvironment off = Hall(1.0f);
  off.room = -10000;
  engine->engine_set_effect_params(&off, 1);  // no voice 1: nothing happens
  const ReverbEnvironment hall = Hall(1.0f);
  engine->engine_set_effect_params(&hall, 0);

  std::vector<float> out;
  for (int pass = 0; pass < 100; ++pass) {
    ASSERT_TRUE(output->audio_output_step());
    const std::vector<float> stereo = RenderStereo(1);
    out.insert(out.end(), stereo.begin(), stereo.end());
  }
  const size_t quarter = 2 * 12000;
  EXPECT_GT(Energy(out, quarter, out.size()), 1e-6) << "the tail of the impulse";
  EXPECT_GT(Energy(out, 0, quarter), Energy(out, quarter, out.size())) << "and it decays";
}

}  // namespace
}  // namespace zev::audio::reverb_test

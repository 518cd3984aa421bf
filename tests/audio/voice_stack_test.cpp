#include "runtime/audio/voice_stack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "audio/engine/audio_engine.h"
#include "audio/engine/audio_output.h"
#include "audio/engine/output_effects.h"
#include "audio/engine/peak_limiter.h"
#include "runtime/audio/wav_writer.h"
#include "runtime/base/frame_events.h"
#include "runtime/cvar/runtime_flags.h"
#include "runtime/kernel/sync.h"
#include "runtime/kernel/tick_count.h"
#include "tests/support/await_event.h"
#include "tests/support/e2e.h"
#include "tests/support/file_size_limit.h"

ZEV_DECLARE_path(audio_capture_wav)
ZEV_DECLARE_string(audio_output)
ZEV_DECLARE_uint32(audio_device_frames)
ZEV_DECLARE_uint32(audio_voice_fails_at)

namespace zev::audio {
namespace {

constexpr uint32_t kN = kPassFrames;

// Writes a constant into every sample of its voice's buffer, in its first `passes` passes (in
// every one by default) and not at all after them.
class ConstantEffect final : public VoiceEffect {
 public:
  explicit ConstantEffect(float value, uint32_t passes = UINT32_MAX)
      : value_(value), passes_(passes) {}
  uint32_t effect_add_ref() override { return ++refs; }
  uint32_t effect_release() override { return --refs; }
  void effect_process(Voice* voice) override {
    VoiceFormat format;
    xaudio_voice_get_format(voice, &format);
    if (passes_ == 0) return;
    --passes_;
    for (uint32_t i = 0; i < format.channel_count * kN; ++i) format.buffer[i] = value_;
  }
  int32_t effect_set_parameter(uint32_t, const void*) override { return kVoiceFail; }
  int32_t effect_get_parameter(uint32_t, void*) override { return kVoiceFail; }
  uint32_t refs = 1;

 private:
  float value_;
  uint32_t passes_;
};

TEST(Downmix, StereoFoldsCentreAndRearsAtMinusThreeDecibelsAndDropsTheLfe) {
  std::vector<float> pass(6 * kN);
  const float channel_values[6] = {0.1f, 0.2f, 0.4f, 9.0f, 0.05f, 0.03f};
  for (uint32_t c = 0; c < 6; ++c) std::fill_n(pass.begin() + c * kN, kN, channel_values[c]);
  std::vector<float> stereo(2 * kN), six(6 * kN);
  DownmixPass(pass.data(), 2, stereo.data());
  DownmixPass(pass.data(), 6, six.data());
  const float k = 1.0f / std::sqrt(2.0f);
  EXPECT_NEAR(stereo[0], 0.1f + k * (0.4f + 0.05f), 1e-6);
  EXPECT_NEAR(stereo[1], 0.2f + k * (0.4f + 0.03f), 1e-6);
  for (uint32_t c = 0; c < 6; ++c) EXPECT_EQ(six[6 * 7 + c], channel_values[c]);
}

class OfflineStack : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(xaudio_initialize_offline(2), kVoiceOk); }
  void TearDown() override {
    title::audio_engine_destroy();
    xaudio_shutdown();
  }
  std::vector<float> Render(uint32_t passes = 1) {
    std::vector<float> out(size_t{passes} * kN * 2);
    EXPECT_TRUE(xaudio_offline_render(out.data(), passes * kN));
    return out;
  }
};

TEST_F(OfflineStack, AMonoVoiceMappedToEachFrontTwiceSumsTwice) {
  ConstantEffect effect(0.25f);
  VoiceSend send;
  send.count = 4;
  const uint8_t outputs[4] = {0, 1, 0, 1};
  std::copy(outputs, outputs + 4, send.output_of);
  Voice* voice = xaudio_create_voice(1, kStackSampleRate, send, &effect);
  ASSERT_NE(voice, nullptr);
  EXPECT_EQ(effect.refs, 2u);
  std::vector<float> silent = Render();
  EXPECT_EQ(silent[0], 0.0f) << "a voice plays only once started";
  xaudio_voice_start(voice, 0);
  std::vector<float> out = Render();
  EXPECT_EQ(out[0], 0.5f);
  EXPECT_EQ(out[1], 0.5f);
  xaudio_voice_destroy(voice);
  EXPECT_EQ(effect.refs, 1u);
  EXPECT_EQ(Render()[0], 0.0f);
}

// Channels 0 and 1 into the destination's (the stack's output when null).
VoiceSend FrontPair(Voice* destination) {
  VoiceSend send;
  send.destination = destination;
  send.count = 2;
  send.input_of[1] = send.output_of[1] = 1;
  return send;
}

// Packets play back to back across passes whatever their lengths, each sample over 32768.
TEST_F(OfflineStack, PacketsOfAnyLengthPlayBackToBackAcrossPasses) {
  Voice* voice = xaudio_create_voice(2, kStackSampleRate, FrontPair(nullptr), nullptr);
  ASSERT_NE(voice, nullptr);
  xaudio_voice_start(voice, 0);
  const uint32_t lengths[] = {100, 300, 7};  // the second crosses into the next pass
  std::vector<int16_t> played;
  int16_t next = -32768;
  for (const uint32_t frames : lengths) {
    std::vector<int16_t> packet(2 * frames);
    for (int16_t& sample : packet) sample = next = static_cast<int16_t>(next + 97);
    ASSERT_EQ(xaudio_voice_submit_packet(voice, {packet.data(), 4 * frames}), kVoiceOk);
    played.insert(played.end(), packet.begin(), packet.end());
  }
  const std::vector<float> out = Render(2);
  for (size_t i = 0; i < out.size(); ++i) {
    const float expected = i < played.size() ? static_cast<float>(played[i]) / 32768.0f : 0.0f;
    ASSERT_EQ(out[i], expected) << "sample " << i;
  }
}

// A send of a silent channel is passed over only where adding it would change nothing: into a
// voice that holds nothing but this pass's sums. A submix that has run already may hold a -0.0,
// which adding a +0.0 would make +0.0, and it gets the send.
TEST_F(OfflineStack, SilentSendsLeaveEveryBufferAsSendingThemWould) {
  ConstantEffect minus_zero(-0.0f), plus_zero(0.0f), sound(0.25f);
  const VoiceSend to_output = FrontPair(nullptr);
  Voice* early = xaudio_create_submix(2, kStackSampleRate, to_output, &minus_zero);
  Voice* late = xaudio_create_submix(2, kStackSampleRate, FrontPair(early), &plus_zero);
  Voice* silent = xaudio_create_voice(2, kStackSampleRate, to_output, &minus_zero);
  Voice* loud = xaudio_create_voice(2, kStackSampleRate, to_output, &sound);
  for (Voice* v : {early, late, silent, loud}) {
    ASSERT_NE(v, nullptr);
    xaudio_voice_start(v, 0);
  }
  const std::vector<float> out = Render(1);
  for (float s : out) ASSERT_EQ(s, 0.25f);
  VoiceFormat format;
  ASSERT_EQ(xaudio_voice_get_format(early, &format), kVoiceOk);
  for (uint32_t i = 0; i < 2 * kN; ++i) {
    ASSERT_FALSE(std::signbit(format.buffer[i])) << "-0.0 + +0.0 is +0.0, sample " << i;
  }
  for (Voice* v : {loud, silent, late, early}) xaudio_voice_destroy(v);
}

// A channel left clear by one pass is not cleared by the next; one written after it was found
// clear (a send into a submix that has run already) is, and so is every buffer an effect wrote.
TEST_F(OfflineStack, BuffersWrittenInAPassStartTheNextAtZero) {
  ConstantEffect once_source(0.5f, 1), once_late(0.5f, 1);
  ConstantEffect silence(0.0f);
  Voice* early = xaudio_create_submix(2, kStackSampleRate, FrontPair(nullptr), nullptr);
  Voice* late = xaudio_create_submix(2, kStackSampleRate, FrontPair(early), &once_late);
  Voice* source = xaudio_create_voice(2, kStackSampleRate, FrontPair(nullptr), &once_source);
  Voice* quiet = xaudio_create_voice(2, kStackSampleRate, FrontPair(nullptr), &silence);
  for (Voice* v : {early, late, source, quiet}) {
    ASSERT_NE(v, nullptr);
    xaudio_voice_start(v, 0);
  }
  const std::vector<float> first = Render(1);
  for (float s : first) ASSERT_EQ(s, 0.5f) << "the source alone: early ran before late's send";
  for (uint32_t pass = 2; pass <= 3; ++pass) {
    SCOPED_TRACE(pass);
    for (float s : Render(1)) ASSERT_EQ(s, 0.0f);
    VoiceFormat format;
    for (Voice* v : {source, late}) {
      ASSERT_EQ(xaudio_voice_get_format(v, &format), kVoiceOk);
      for (uint32_t i = 0; i < 2 * kN; ++i) ASSERT_EQ(format.buffer[i], 0.0f);
    }
  }
  for (Voice* v : {quiet, source, late, early}) xaudio_voice_destroy(v);
}

// The engine's whole path: a pre-render hook writes the mono set, the output publishes the
// frame, the main voice's effect folds it at half gain into the centre, the peak limiter passes
// it on kPeakLimiterDelay frames later, the downmix folds the centre into both sides at -3 dB.
TEST_F(OfflineStack, EngineFramesReachTheDeviceThroughTheFinalMix) {
  title::AudioEngine* engine = title::audio_engine_create(title::AudioEngineParams{});
  ASSERT_NE(engine, nullptr);
  engine->engine_set_render_hooks(
      [](void*) {
        float* mono = title::audio_engine_get()->engine_output()->main_port(title::kMonoSet)
                          ->buffer.load();
        for (uint32_t i = 0; i < kN; ++i) mono[i] = 0.8f;
      },
      nullptr);
  ASSERT_EQ(engine->engine_start_stepped(), 1u);
  title::AudioOutput* output = engine->engine_output();
  ASSERT_NE(output, nullptr);
  std::vector<float> before = Render();
  EXPECT_EQ(before[0], 0.0f) << "no frame yet: silence";
  EXPECT_EQ(output->underrun_count(), 1u);
  ASSERT_TRUE(output->audio_output_step());
  std::vector<float> out = Render();
  const float k = 1.0f / std::sqrt(2.0f);
  constexpr uint32_t kLate = title::kPeakLimiterDelay;
  EXPECT_EQ(out[2 * kLate - 1], 0.0f) << "the frame is heard before the limiter's delay";
  EXPECT_NEAR(out[2 * kLate], 0.8f * 0.5f * k, 1e-6);
  EXPECT_NEAR(out[2 * kN - 1], 0.8f * 0.5f * k, 1e-6);
  EXPECT_EQ(output->underrun_count(), 1u);

  title::EngineOutputEffect::Levels levels;
  auto& effect = const_cast<title::EngineOutputEffect&>(output->main_effect());
  EXPECT_EQ(effect.output_effect_get_levels(1, &levels), title::kEffectFail);
  ASSERT_EQ(effect.output_effect_get_levels(0, &levels), 0);
  EXPECT_EQ(levels.frame, 2u);
  EXPECT_NEAR(levels.peaks_b[2], 0.4f, 1e-6);
  EXPECT_EQ(levels.peaks_b[0], 0.0f);
}

// A voice the platform refuses at the output's start leaves none behind. A refused main voice
// fails the start with nothing made: the limiter's submix, made before it, runs a member of the
// output, and the stop passed it by without a main voice, so a pass after the output went called
// into freed memory. After any other refusal the start goes on, and the stop takes every voice.
TEST_F(OfflineStack, AVoiceRefusedAtTheOutputsStartLeavesNoVoiceBehind) {
  const struct {
    const char* what;
    uint32_t refused;  // the creation refused, counted from 1
    bool started;
  } cases[] = {
      {"the limiter's submix", 1, true}, {"the main voice", 2, false},
      {"the reverb's voice", 3, true},   {"the level submix", 4, true},
      {"the music voice", 5, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    xaudio_shutdown();  // each case counts its creations from a fresh opening
    ASSERT_EQ(xaudio_initialize_offline(2), kVoiceOk);
    cvars::audio_voice_fails_at = c.refused;
    {
      title::AudioOutput output;
      ASSERT_TRUE(output.audio_output_start(nullptr, nullptr, nullptr, 1));
      EXPECT_EQ(output.audio_output_start_voices(), c.started);
      if (!c.started) {
        EXPECT_EQ(xaudio_statistics().voices, 0u) << "made before the refusal";
      }
    }
    cvars::audio_voice_fails_at = 0;
    EXPECT_EQ(xaudio_statistics().voices, 0u) << "left by the output's end";
    Render();  // a pass reaches nothing of the output
  }
}

TEST(UpmixEffect, RearsFollowTheFrontDifferenceAndParametersAreChecked) {
  title::SurroundUpmixEffect upmix;
  std::vector<float> pass(6 * kN, 0.0f);
  upmix.upmix_effect_process(pass.data());
  EXPECT_EQ(upmix.rear_gain(), 0.0f) << "silence skips the gain update";
  EXPECT_EQ(upmix.mode(), 2u);

  for (uint32_t i = 0; i < kN; ++i) pass[i] = pass[kN + i] = std::sin(0.1f * i);
  upmix.upmix_effect_process(pass.data());
  for (uint32_t i = 4 * kN; i < 6 * kN; ++i) ASSERT_EQ(pass[i], 0.0f) << "identical fronts";
  for (int i = 0; i < 62; ++i) upmix.upmix_effect_process(pass.data());
  EXPECT_EQ(upmix.ring_index(), 0u) << "64 passes wrap the ring from 63 to 0";

  struct Case {
    const char* what;
    uint32_t index;
    float value;
    uint32_t word;
    bool accepted;
  };
  const std::vector<Case> cases = {
      {"mode 3", 4, 0, 3, false}, {"mode 2", 4, 0, 2, true},
      {"front gain NaN", 3, std::nanf(""), 0, false}, {"front gain 0.5", 3, 0.5f, 0, true},
      {"rear weight above 1", 0, 1.5f, 0, false}, {"index 5", 5, 0.5f, 0, false},
  };
  for (const Case& c : cases) {
    uint32_t bits = c.word;
    if (c.index < 4) std::memcpy(&bits, &c.value, 4);
    EXPECT_EQ(upmix.effect_set_parameter(c.index, &bits) == 0, c.accepted) << c.what;
  }
  uint32_t mode = 9;
  upmix.effect_get_parameter(4, &mode);
  EXPECT_EQ(mode, 2u);
  upmix.upmix_effect_process(pass.data());
  EXPECT_EQ(upmix.mode(), 2u);
}

// The upmix's pair energy is the same float as one std::fma a sample, in order, whichever way
// the processor runs it: blocks where a single rounding and two roundings part, and the edges.
TEST(UpmixEffect, ThePairEnergyIsOneFusedStepASampleInOrder) {
  struct Case {
    const char* what;
    float (*sample)(uint32_t i);
    float start;
  };
  const Case cases[] = {
      {"silence on the base constant", [](uint32_t) { return 0.0f; }, title::kAudioBaseConstant},
      // Squares with low bits a second rounding would lose against a growing sum.
      {"a tone", [](uint32_t i) { return std::sin(0.37f * static_cast<float>(i)) * 0.9f; }, 0.0f},
      {"odd mantissas", [](uint32_t i) { return 1.0f + static_cast<float>(i) * 0x1p-20f; }, 1e-3f},
      {"denormals", [](uint32_t i) { return static_cast<float>(i) * 1e-41f; }, 0.0f},
      {"one huge sample", [](uint32_t i) { return i == 77 ? 3e19f : 0.5f; }, 0.0f},
      {"a NaN", [](uint32_t i) { return i == 300 ? std::nanf("") : 0.25f; }, 0.0f},
  };
  std::vector<float> pair(2 * kN);
  for (const Case& c : cases) {
    for (uint32_t i = 0; i < 2 * kN; ++i) pair[i] = c.sample(i);
    float expected = c.start;
    for (float s : pair) expected = std::fma(s, s, expected);
    const float got = title::upmix_sum_squares(pair.data(), pair.data() + kN, c.start);
    uint32_t want_bits = 0, got_bits = 0;
    std::memcpy(&want_bits, &expected, 4);
    std::memcpy(&got_bits, &got, 4);
    EXPECT_EQ(got_bits, want_bits) << c.what << ": " << got << " against " << expected;
  }
}

// Runs of front pairs through the upmix, the rears and centre given (overwritten or kept), and a
// digest of every pass it gave back. The digests are the upmix's before silent fronts skipped
// their energy sums.
struct UpmixCase {
  const char* what;
  float front_gain;
  float (*sample)(uint32_t c, uint32_t i);  // front channel c (0 or 1) at frame i
  uint32_t passes;
  uint64_t digest;
};

// Every pass's six channels and the rear gain after it, FNV-1a over their bits.
template <typename Upmix>
uint64_t UpmixDigest(const UpmixCase& c, Upmix& upmix) {
  std::vector<float> pass(6 * kN);
  uint64_t h = 1469598103934665603ull;
  auto mix = [&h](float f) {
    uint32_t w;
    std::memcpy(&w, &f, 4);
    for (int k = 0; k < 4; ++k) h = (h ^ ((w >> (8 * k)) & 0xff)) * 1099511628211ull;
  };
  for (uint32_t p = 0; p < c.passes; ++p) {
    for (uint32_t ch = 0; ch < 6; ++ch) {
      for (uint32_t i = 0; i < kN; ++i) {
        pass[ch * kN + i] = ch < 2 ? c.sample(ch, p * kN + i) : (ch == 2 ? 0.125f : -0.0f);
      }
    }
    upmix.upmix_effect_process(pass.data());
    for (float s : pass) mix(s);
    mix(upmix.rear_gain());
  }
  return h;
}

const UpmixCase kUpmixCases[] = {
    {"silence", 1.0f, [](uint32_t, uint32_t) { return 0.0f; }, 4, 0xecc0a681943cec43ull},
    {"zeros of both signs", 0.5f,
     [](uint32_t c, uint32_t i) { return (i + c) % 3 ? -0.0f : 0.0f; }, 4, 0xe1bbc619fbefc643ull},
    {"sound, then silence while the energies hold", 1.0f,
     [](uint32_t c, uint32_t i) {
       return i < 600 ? 0.4f * std::sin(0.01f * static_cast<float>(i * (c + 1))) : 0.0f;
     },
     80, 0x8399b34ec287b7eeull},
    {"sound after silence in mid-pass", 0.8f,
     [](uint32_t c, uint32_t i) {
       return i < 1000 ? (c ? -0.0f : 0.0f) : 0.3f * std::cos(0.02f * static_cast<float>(i + c));
     },
     12, 0xcf9baca8fcc442ebull},
    {"denormal fronts", 1.0f,
     [](uint32_t c, uint32_t i) { return c ? 1e-41f : -2e-42f * static_cast<float>(i % 5); }, 6,
     0x5128ad61edf9ec77ull},
};

// Silent fronts skip the energy sums; every pass comes out as it did with them: silence, zeros
// of both signs, silence after sound while the energy ring still holds it (the rear gain keeps
// riding), sound starting in mid-pass, and denormals.
TEST(UpmixEffect, SilentFrontsGiveThePassesTheSumsGave) {
  for (const UpmixCase& c : kUpmixCases) {
    title::SurroundUpmixEffect upmix;
    ASSERT_EQ(upmix.effect_set_parameter(3, &c.front_gain), 0);
    EXPECT_EQ(UpmixDigest(c, upmix), c.digest) << c.what;
  }
}

TEST(WavWriter, HeaderDescribesTheFramesWritten) {
  prismora::test::TempDir dir;
  const std::string path = (dir.path() / "out.wav").string();
  WavWriter wav;
  ASSERT_TRUE(wav.Open(path, 2, 48000));
  std::vector<float> frames(2 * 100, 0.5f);
  frames[1] = -2.0f;  // clamped
  ASSERT_TRUE(wav.Append(frames.data(), 100));
  wav.Close();
  std::FILE* file = std::fopen(path.c_str(), "rb");
  ASSERT_NE(file, nullptr);
  uint8_t bytes[48] = {};
  ASSERT_EQ(std::fread(bytes, 1, sizeof bytes, file), sizeof bytes);
  std::fseek(file, 0, SEEK_END);
  EXPECT_EQ(std::ftell(file), 44 + 400);
  std::fclose(file);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), 4), "RIFF");
  EXPECT_EQ(bytes[40] | bytes[41] << 8, 400);
  EXPECT_EQ(static_cast<int16_t>(bytes[44] | bytes[45] << 8), 16384);
  EXPECT_EQ(static_cast<int16_t>(bytes[46] | bytes[47] << 8), -32767);
}

// Six channels carry the extensible format with the 5.1 speaker mask, so outside players know
// the layout; the samples follow its longer header.
TEST(WavWriter, SixChannelsNameTheirSpeakers) {
  prismora::test::TempDir dir;
  const std::string path = (dir.path() / "six.wav").string();
  WavWriter wav;
  ASSERT_TRUE(wav.Open(path, 6, 48000));
  std::vector<float> frames(6 * 10, 0.0f);
  frames[3] = 0.5f;  // the first frame's low-frequency sample
  ASSERT_TRUE(wav.Append(frames.data(), 10));
  wav.Close();
  const std::string bytes = prismora::test::ReadFile(path);
  ASSERT_EQ(bytes.size(), 68u + 120u);
  auto u16 = [&](size_t at) {
    return static_cast<uint32_t>(static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8);
  };
  auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
  EXPECT_EQ(u32(4), 68u - 8u + 120u) << "RIFF size";
  EXPECT_EQ(u32(16), 40u) << "fmt chunk size";
  EXPECT_EQ(u16(20), 0xFFFEu) << "WAVE_FORMAT_EXTENSIBLE";
  EXPECT_EQ(u16(22), 6u);
  EXPECT_EQ(u16(32), 12u) << "block align";
  EXPECT_EQ(u16(36), 22u) << "extension size";
  EXPECT_EQ(u16(38), 16u) << "valid bits";
  EXPECT_EQ(u32(40), 0x3Fu) << "front left, right, centre, low frequency, rear left, right";
  EXPECT_EQ(u16(44), 1u) << "PCM subtype";
  EXPECT_EQ(bytes.compare(60, 4, "data"), 0);
  EXPECT_EQ(u32(64), 120u);
  EXPECT_EQ(static_cast<int16_t>(u16(68 + 6)), 16384);
}

// A disk that fills mid-capture: the file keeps the frames written whole, and its header counts
// exactly the bytes the file holds, whether the disk filled before the first header rewrite or
// after some, on a frame's edge or inside one.
TEST(WavWriter, AFullDiskLeavesAHeaderThatCountsTheFile) {
  struct Case {
    const char* what;
    uint32_t channels;
    rlim_t limit;  // bytes the disk takes
  };
  // 1,000 frames a second: the header is rewritten every 1,000 frames.
  const Case cases[] = {
      {"stereo, before the first rewrite", 2, 44 + 4 * 700 + 2},
      {"stereo, after three rewrites, inside a frame", 2, 44 + 4 * 3'333 + 3},
      {"stereo, on a frame's edge", 2, 44 + 4 * 2'500},
      {"six channels, after two rewrites", 6, 68 + 12 * 2'100 + 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    prismora::test::TempDir dir;
    const std::string path = (dir.path() / "full.wav").string();
    {
      const prismora::test::ScopedFileSizeLimit full_disk(c.limit);
      ASSERT_TRUE(full_disk.set());
      WavWriter wav;
      ASSERT_TRUE(wav.Open(path, c.channels, 1000));
      std::vector<float> frames(size_t{c.channels} * 97, 0.25f);
      int appended = 0;
      while (wav.Append(frames.data(), 97)) ASSERT_LT(++appended, 1000) << "the disk never filled";
      wav.Close();
    }
    const std::string bytes = prismora::test::ReadFile(path);
    const size_t header = c.channels > 2 ? 68 : 44;
    ASSERT_GE(bytes.size(), header);
    auto u32 = [&](size_t at) {
      uint32_t v = 0;
      for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(bytes[at + i]);
      return v;
    };
    EXPECT_EQ(u32(4), bytes.size() - 8) << "RIFF size";
    EXPECT_EQ(u32(header - 4), bytes.size() - header) << "data size";
    EXPECT_EQ((bytes.size() - header) % (2 * c.channels), 0u) << "whole frames";
    EXPECT_GT(bytes.size(), c.limit - 2 * 97 * c.channels - 1) << "the frames that fitted stay";
  }
}

// A lockstep capture with a last frame: the host stops the title some frames after that frame's
// present (how many depends on its thread), and the passes those frames owe must not reach the
// file; the file is whole on disk as soon as the last frame's passes are in, before any shutdown.
TEST(LockstepCapture, EndsAtTheLastFramesPresentAndIsWholeWithoutAShutdown) {
  constexpr uint64_t kFrames = 20;
  constexpr int kFramesPastTheEnd = 3;
  prismora::test::TempDir dir;
  const std::string path = (dir.path() / "run.wav").string();
  cvars::virtual_clock = true;
  cvars::audio_capture_wav = path;
  cvars::exit_after_frames = static_cast<uint32_t>(frame::PresentedFrames() + kFrames);
  kernel::SetVirtualClockFrameTime(kernel::kDefaultFrameTimeSeconds);
  kernel::StartClock();
  ASSERT_TRUE(xaudio_lockstep_requested());
  ASSERT_EQ(xaudio_initialize_offline(2), kVoiceOk);
  std::vector<float> pass(2 * kN);
  auto render_due = [&pass] {
    for (uint32_t due = xaudio_lockstep_passes_due(); due > 0; --due) {
      ASSERT_TRUE(xaudio_offline_render(pass.data(), kN));
    }
  };
  for (uint64_t f = 0; f < kFrames + kFramesPastTheEnd; ++f) {
    render_due();
    frame::NotifyPresent();
  }
  render_due();

  // 800 samples a frame at 60 frames a second, in whole passes.
  const uint64_t data_bytes = kFrames * 800 / kN * kN * 2 * 2;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  ASSERT_NE(file, nullptr);
  uint8_t header[44] = {};
  ASSERT_EQ(std::fread(header, 1, sizeof header, file), sizeof header);
  std::fseek(file, 0, SEEK_END);
  EXPECT_EQ(static_cast<uint64_t>(std::ftell(file)), 44 + data_bytes);
  std::fclose(file);
  const uint32_t header_bytes = header[40] | header[41] << 8 | header[42] << 16 | header[43] << 24;
  EXPECT_EQ(header_bytes, data_bytes) << "the header does not yet describe the whole capture";

  xaudio_shutdown();
  cvars::virtual_clock = false;
  cvars::audio_capture_wav.clear();
  cvars::exit_after_frames = 0;
  kernel::StartClock();
}

// The music voice's packets cross threads: the title's music callback submits them while the
// device's (or the clock's) pass plays them, neither waiting on the other. Packets of every
// length straddle the passes; each frame carries its own number, so a lost, repeated or torn
// packet shows as a wrong number, and a slot the submitter refills before the pass has let it go
// shows as one too (and as a race under the thread sanitizer).
TEST(PacketRing, PacketsSubmittedOnOneThreadPlayWholeAndInOrderOnThePassThread) {
  VoiceStack stack(2);
  VoiceSend send;
  send.count = 2;
  send.input_of[1] = send.output_of[1] = 1;
  Voice* voice = stack.CreateVoice(2, false, send, nullptr);
  ASSERT_NE(voice, nullptr);
  voice->started = true;
  constexpr uint32_t kPackets = 3000;
  constexpr uint32_t kSlotFrames = kMaxPacketBytes / 4;
  const auto packet_frames = [](uint32_t p) { return p * 37 % kSlotFrames + 1; };
  // Frame n's left sample is n's number (never 0, the silence of a dry ring); the right is its
  // negative, so a frame read half written fails too.
  const auto number = [](uint64_t n) { return static_cast<int16_t>(n % 32000 + 1); };
  uint64_t total = 0;
  for (uint32_t p = 0; p < kPackets; ++p) total += packet_frames(p);

  std::atomic<bool> submitted_all{false};
  std::atomic<uint32_t> news{0};  // bumped by every packet and by the end
  const auto tell = [&news] {
    news.fetch_add(1);
    zev::kernel::WakeByAddressAll(&news);
  };
  uint64_t played = 0;
  uint64_t wrong = 0;
  std::string first_wrong;
  std::thread pass_thread([&] {
    std::vector<float> out(2 * kN);
    for (;;) {
      // Read before the pass: once everything is submitted, a pass that leaves nothing queued
      // played the last frame.
      const uint32_t news_seen = news.load();
      const bool last = submitted_all.load(std::memory_order_acquire);
      stack.RenderPass(out.data());
      for (uint32_t i = 0; i < kN; ++i) {
        const auto left = static_cast<int32_t>(std::lround(out[2 * i] * 32768.0f));
        const auto right = static_cast<int32_t>(std::lround(out[2 * i + 1] * 32768.0f));
        if (left == 0 && right == 0) continue;  // the ring ran dry for a moment
        if ((left != number(played) || right != -left) && wrong++ == 0) {
          first_wrong = "frame " + std::to_string(played) + ": " + std::to_string(left) + ", " +
                        std::to_string(right);
        }
        ++played;
      }
      PacketRing& ring = *voice->packets;
      zev::kernel::WakeByAddressAll(&ring.played);  // a submitter waiting for a free slot
      // An empty ring waits for news (a packet or the end) instead of spinning on silence, which
      // beside busy cores would take the submitter's turns.
      if (ring.played.load() == ring.submitted.load()) {
        if (last) return;
        zev::kernel::WaitOnAddress(&news, news_seen, zev::kernel::kInfinite);
      }
    }
  });
  std::vector<int16_t> packet(2 * kSlotFrames);
  uint64_t n = 0;
  for (uint32_t p = 0; p < kPackets; ++p) {
    const uint32_t frames = packet_frames(p);
    for (uint32_t i = 0; i < frames; ++i, ++n) {
      packet[2 * i] = number(n);
      packet[2 * i + 1] = static_cast<int16_t>(-number(n));
    }
    // A full ring empties as the pass plays it: the callback's own answer is waited on, then
    // the pass's next release of a slot.
    for (;;) {
      const uint32_t played_seen = voice->packets->played.load();
      if (VoiceStack::SubmitPacket(voice, packet.data(), frames * 4)) break;
      zev::kernel::WaitOnAddress(&voice->packets->played, played_seen, zev::kernel::kInfinite);
    }
    tell();
  }
  submitted_all.store(true, std::memory_order_release);
  tell();
  pass_thread.join();
  EXPECT_EQ(wrong, 0u) << first_wrong;
  EXPECT_EQ(played, total);
  EXPECT_FALSE(VoiceStack::SubmitPacket(voice, packet.data(), kMaxPacketBytes + 4))
      << "a packet larger than a slot is refused";
}

// SDL's dummy driver stands in for a device; a removal moves the stack to the null clock, which
// keeps passes coming, and the default device is reopened within the retry period.
TEST(RealtimeStack, ALostDeviceFallsBackToTheNullClockAndIsReopened) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);  // whatever the machine's audio
  ASSERT_EQ(xaudio_initialize(6), kVoiceOk);
  ASSERT_FALSE(xaudio_statistics().on_null_clock) << "the dummy device opens";
  xaudio_inject_device_loss();
  // Waits for a condition, at most five seconds (a loaded machine); the stack's own periods are
  // far shorter, so a miss means the fallback never happened.
  const auto await = [](auto done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done() && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
  };
  EXPECT_TRUE(await([] { return xaudio_statistics().on_null_clock; }));
  EXPECT_EQ(xaudio_statistics().device_losses, 1u);
  const uint64_t passes = xaudio_statistics().passes;
  EXPECT_TRUE(await([&] { return xaudio_statistics().passes > passes + 10; }))
      << "the null clock takes passes";
  await([] { return xaudio_statistics().reopens != 0; });
  EXPECT_EQ(xaudio_statistics().reopens, 1u);
  EXPECT_FALSE(xaudio_statistics().on_null_clock);
  xaudio_shutdown();
  EXPECT_FALSE(xaudio_is_open());
}

// The engine's lead over a device playing in real time is what a cue waits behind: 8 frames, or
// two device periods when longer (never more than the rotation), while an offline stack's caller
// keeps the whole rotation.
TEST(RealtimeStack, TheOutputsLeadFollowsTheDevicePeriod) {
  struct Case {
    const char* what;
    bool realtime;
    uint32_t device_frames;
    uint32_t lead;
  };
  const Case cases[] = {
      {"512 frames", true, 512, title::kDeviceLeadFrames},
      {"1024 frames", true, 1024, title::kDeviceLeadFrames},
      {"1536 frames: two periods", true, 1536, 12},
      {"4096 frames: the rotation", true, 4096, title::kOutputBuffersPerPool - 1},
      {"offline", false, 1024, title::kOutputBuffersPerPool - 1},
  };
  const std::string back_end_before = cvars::audio_output;
  const uint32_t frames_before = cvars::audio_device_frames;
  cvars::audio_output = "null";  // the null clock: real time without a sound card
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    cvars::audio_device_frames = c.device_frames;
    ASSERT_EQ(c.realtime ? xaudio_initialize(6) : xaudio_initialize_offline(6), kVoiceOk);
    EXPECT_EQ(xaudio_realtime(), c.realtime);
    title::AudioOutput output;
    ASSERT_TRUE(output.audio_output_start(nullptr, nullptr, nullptr, 1));
    ASSERT_TRUE(output.audio_output_start_voices());
    EXPECT_EQ(output.lead_frames(), c.lead);
    output.audio_output_stop_voices();
    xaudio_shutdown();
  }
  EXPECT_FALSE(xaudio_realtime()) << "no stack";
  cvars::audio_device_frames = frames_before;
  cvars::audio_output = back_end_before;
}

// Holds the output thread once, at the frame given, until the device has counted a miss: a loop
// kept off its core longer than its lead lasts, as beside busy processes.
struct HoldOnce {
  static std::atomic<uint32_t> at_frame;  // 0: never
  static void AfterFrame(void*) {
    const uint32_t at = at_frame.load();
    title::AudioEngine* engine = title::audio_engine_get();
    if (at == 0 || !engine) return;
    // The engine may name its output only after the thread's first frames.
    const title::AudioOutput* output = engine->engine_output();
    if (!output || output->frames_rendered() < at) return;
    at_frame = 0;
    prismora::test::Await([&] { return output->underruns_in_play() > 0; });
  }
};
std::atomic<uint32_t> HoldOnce::at_frame{0};

// The engine's output thread against the null clock taking passes in real time: whenever the
// counters are seen still, the loop is no more than its lead (8 frames at the default period)
// ahead of the device, rather than the whole rotation's 15. A device that found no frame once
// the lead was filled (the loop held off its core) grows the lead by a refill, a device period's
// frames, per miss at most: the bound at each reading is the lead plus what the misses the
// output counted by then may have added, never the whole rotation.
TEST(RealtimeStack, TheEngineRunsItsLeadAheadOfTheDeviceAndNoMore) {
  struct Case {
    const char* what;
    uint32_t hold_at_frame;  // 0: never held
  };
  const Case cases[] = {{"steady", 0}, {"held off its core once", 30}};
  const std::string back_end_before = cvars::audio_output;
  cvars::audio_output = "null";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(xaudio_initialize(6), kVoiceOk);
    const uint32_t period = std::max(xaudio_passes_per_wake(), 1u);
    const uint32_t lead = std::max(title::kDeviceLeadFrames, 2 * period);
    title::AudioEngine* engine = title::audio_engine_create(title::AudioEngineParams{});
    ASSERT_NE(engine, nullptr);
    HoldOnce::at_frame = c.hold_at_frame;
    engine->engine_set_render_hooks(nullptr, &HoldOnce::AfterFrame);
    ASSERT_EQ(engine->engine_start(), 1u);
    title::AudioOutput* output = engine->engine_output();
    ASSERT_NE(output, nullptr);
    uint32_t most_ahead = 0;
    uint32_t most_past_bound = 0;  // how far a reading went past its bound
    std::string past;
    uint32_t seen = 0;
    const bool ran = prismora::test::Await([&] {
      const uint32_t read = output->read_counter();
      const uint32_t written = output->write_counter();
      // Read after the write counter: every miss the loop answered before that write is in it.
      const uint32_t misses = output->underruns_in_play();
      if (output->read_counter() == read) {  // the device took nothing meanwhile: a true reading
        const uint32_t ahead = written - read - 1;
        const uint32_t bound = std::min(lead + misses * period, output->buffers_per_pool() - 1);
        most_ahead = std::max(most_ahead, ahead);
        if (ahead > bound && ahead - bound > most_past_bound) {
          most_past_bound = ahead - bound;
          past = std::to_string(ahead) + " ahead after " + std::to_string(misses) + " misses";
        }
        ++seen;
      }
      return output->frames_rendered() >= 60 && seen >= 100;
    });
    const uint32_t misses = output->underruns_in_play();
    title::audio_engine_destroy();
    HoldOnce::at_frame = 0;
    xaudio_shutdown();
    ASSERT_TRUE(ran) << "the device took no frames";
    EXPECT_GE(most_ahead, 1u);
    EXPECT_EQ(most_past_bound, 0u) << past << ", against a lead of " << lead << " and a refill of "
                                   << period;
    if (c.hold_at_frame != 0) {
      EXPECT_GT(misses, 0u) << "the hold made the device miss";
    }
  }
  cvars::audio_output = back_end_before;
}

// Steady fire on the real-time path: a thread posts a request every 116.7 ms (a shot every seven
// title frames), each stamped as it is made, and the output thread renders a device period's
// frames back to back at each of the device's wakes. Each request must start at the frame its
// stamp falls on, so the frames between two starts match the time between their posts to within
// a frame (the starts' own grid) and a millisecond, at every interval; starting at the first frame
// after the wake that follows the post puts them on the device's grid, up to a whole period off
// (10 to 12 ms at these periods). A build slower than the optimised ones (a sanitizer's, an
// unoptimised one) would measure itself on that grid: there every post must be taken and the
// last request start, and the bounds on the intervals are left to the timing builds.
struct SteadyStarts {
  static constexpr uint32_t kShots = 16;
  float value = 0.0f;  // written by the requests, on the output thread
  float seen = 0.0f;
  uint32_t ticks[kShots] = {};
  uint32_t unsteady[kShots] = {};  // the device's unsteady moments so far (clock resets, holds)
  std::atomic<uint32_t> last{0};  // the value last seen
  static SteadyStarts* current;
  // After each frame: the frame count at which each request's value first shows (requests
  // carried out in one frame share it).
  static void AfterFrame(void*) {
    SteadyStarts* s = current;
    title::AudioEngine* engine = title::audio_engine_get();
    if (!s || !engine || s->value == s->seen) return;
    const title::AudioOutput* output = engine->engine_output();
    const uint32_t unsteady = output->pass_clock_resets() + output->pass_clock_held();
    for (uint32_t v = static_cast<uint32_t>(s->seen) + 1; v <= s->value && v <= kShots; ++v) {
      s->ticks[v - 1] = engine->tick_counter();
      s->unsteady[v - 1] = unsteady;
    }
    s->seen = s->value;
    s->last.store(static_cast<uint32_t>(s->value), std::memory_order_release);
  }
};
SteadyStarts* SteadyStarts::current = nullptr;

TEST(RealtimeStack, RequestsPostedAtASteadyRateStartAtThatRate) {
  const std::string back_end_before = cvars::audio_output;
  const uint32_t frames_before = cvars::audio_device_frames;
  cvars::audio_output = "null";
  constexpr double kFrameUs = 1.0e6 * title::kAudioFrameSamples / title::kAudioSampleRate;
  const std::chrono::microseconds kShotPeriod{116667};
  for (const uint32_t device_frames : {1024u, 512u}) {
    SCOPED_TRACE(device_frames);
    cvars::audio_device_frames = device_frames;
    ASSERT_EQ(xaudio_initialize(6), kVoiceOk);
    title::AudioEngine* engine = title::audio_engine_create(title::AudioEngineParams{});
    ASSERT_NE(engine, nullptr);
    SteadyStarts starts;
    SteadyStarts::current = &starts;
    engine->engine_set_render_hooks(nullptr, &SteadyStarts::AfterFrame);
    ASSERT_EQ(engine->engine_start(), 1u);
    title::AudioOutput* output = engine->engine_output();
    ASSERT_NE(output, nullptr);
    EXPECT_GT(output->start_delay(), 0.0) << "a real-time device";
    // The lead filled and a few of the device's wakes served.
    ASSERT_TRUE(prismora::test::Await([&] { return output->frames_rendered() >= 32; }));

    uint32_t stamps[SteadyStarts::kShots] = {};
    int32_t posted_in[SteadyStarts::kShots] = {};  // microseconds from the stamp to the post
    const auto first = std::chrono::steady_clock::now();
    for (uint32_t k = 0; k < SteadyStarts::kShots; ++k) {
      std::this_thread::sleep_until(first + k * kShotPeriod);
      stamps[k] = title::audio_command_stamp_now();
      const title::StoreValuePayload payload{nullptr, &starts.value, float(k + 1)};
      ASSERT_EQ(title::audio_command_post_at(&engine->ring(), title::kCommandStoreValue,
                                             sizeof payload, &payload, stamps[k]),
                1u);
      posted_in[k] = static_cast<int32_t>(title::audio_command_stamp_now() - stamps[k]);
    }
    // The last request's value showing ends the wait.
    const bool all = prismora::test::Await(
        [&] { return starts.last.load(std::memory_order_acquire) == SteadyStarts::kShots; });
    const uint32_t resets = output->pass_clock_resets();
    const uint32_t held = output->pass_clock_held();
    const uint32_t unsteady_before = starts.unsteady[0];
    title::audio_engine_destroy();
    SteadyStarts::current = nullptr;
    xaudio_shutdown();
    ASSERT_TRUE(all) << "the last request never started";
    if (!prismora::test::kTimingBuild) continue;
    std::string intervals;
    double worst = 0.0;
    uint32_t checked = 0;
    for (uint32_t k = 1; k < SteadyStarts::kShots; ++k) {
      const double frames_us = (starts.ticks[k] - starts.ticks[k - 1]) * kFrameUs;
      const double posts_us = static_cast<int32_t>(stamps[k] - stamps[k - 1]);
      // A poster held off its core between its stamp and its post may miss its frame: only
      // requests in the ring within a millisecond of their stamp are owed their frame. A device
      // kept off its core (a clock set afresh or held between the two starts) owes no steady
      // time either; a working one, and every old-style start, shows none.
      if (posted_in[k - 1] <= 1000 && posted_in[k] <= 1000 &&
          starts.unsteady[k] == starts.unsteady[k - 1]) {
        worst = std::max(worst, std::abs(frames_us - posts_us));
        ++checked;
      }
      intervals += " " + std::to_string(starts.ticks[k] - starts.ticks[k - 1]) + "(" +
                   std::to_string(posted_in[k]) + ")";
    }
    EXPECT_GE(checked, SteadyStarts::kShots / 2)
        << "posts or the device held off their cores: resets " << resets << ", held " << held
        << ", before the first start " << unsteady_before;
    // The frames' own grid, and a millisecond for the clock following the device's wakes.
    EXPECT_LT(worst, kFrameUs + 1000.0) << "intervals in frames (stamp to post, us):" << intervals
                                     << "; clock resets " << resets << ", held " << held;
  }
  cvars::audio_device_frames = frames_before;
  cvars::audio_output = back_end_before;
}

// Entry points reach the stack through a counted use, and a shutdown waits until none is left.
// The last use out wakes only a shutdown that waits; a wake it missed would leave the shutdown
// asleep for ever, so each round shuts down while another thread keeps calling in.
TEST(RealtimeStack, AShutdownWaitsOutTheUsesOfOtherThreads) {
  for (int round = 0; round < 300; ++round) {
    ASSERT_EQ(xaudio_initialize_offline(2), kVoiceOk);
    std::atomic<bool> stop{false};
    std::atomic<uint32_t> calls{0};
    std::thread caller([&] {
      while (!stop.load()) {
        xaudio_device_channels();
        calls.fetch_add(1);
      }
    });
    while (calls.load() < 50) std::this_thread::yield();  // the caller is inside its loop
    xaudio_shutdown();
    EXPECT_FALSE(xaudio_is_open());
    stop.store(true);
    caller.join();
  }
}

// A thread that took the stack lock (the engine's output effect, on a thread left behind after
// its join limit) may release it after a shutdown has withdrawn the stack, or end holding it.
// Either way the lock must be let go: the pass that the shutdown stops waits on it, for ever
// while it is held and on a dead owner's lock (an abort) once the holder has ended. Both real-time
// back ends take the pass under the lock: the device's callback and the null clock.
TEST(RealtimeStack, ALockHeldAcrossAShutdownIsLetGo) {
  struct Case {
    const char* what;
    const char* back_end;
    bool release_after_withdraw;  // else the holder ends holding the lock, before the shutdown
  };
  const Case cases[] = {
      {"device, released after the withdraw", "sdl", true},
      {"null clock, released after the withdraw", "null", true},
      {"device, holder ends holding it", "sdl", false},
      {"null clock, holder ends holding it", "null", false},
  };
  const std::string back_end_before = cvars::audio_output;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    cvars::audio_output = c.back_end;
    ASSERT_EQ(xaudio_initialize(6), kVoiceOk);
    std::promise<void> held;
    std::thread holder([&] {
      xaudio_lock(kLockTake);
      xaudio_lock(kLockTake);  // the lock is recursive; the pairs nest
      held.set_value();
      if (!c.release_after_withdraw) return;
      // The shutdown has withdrawn the stack once no entry point finds it.
      while (xaudio_get_output_object() != nullptr) std::this_thread::yield();
      xaudio_lock(kLockRelease);
      xaudio_lock(kLockRelease);
    });
    held.get_future().wait();
    if (!c.release_after_withdraw) holder.join();
    std::packaged_task<void()> shutdown_task(xaudio_shutdown);
    std::future<void> shut = shutdown_task.get_future();
    std::thread shutdown(std::move(shutdown_task));
    // A guard against a hang only: the shutdown ends as soon as the holder lets go.
    const bool ended = shut.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    if (holder.joinable()) holder.join();
    if (!ended) {
      shutdown.detach();
      FAIL() << "the shutdown waits on the lock still";
    }
    shutdown.join();
    EXPECT_FALSE(xaudio_is_open());
  }
  cvars::audio_output = back_end_before;
}

// The thread that shuts the stack down may hold the lock itself: the shutdown lets go of it
// rather than wait for a release that can only come after the shutdown.
TEST(OfflineStackShutdown, TheShuttingDownThreadsOwnHoldIsLetGo) {
  ASSERT_EQ(xaudio_initialize_offline(2), kVoiceOk);
  xaudio_lock(kLockTake);
  xaudio_shutdown();          // on this thread, holding the lock: returns
  xaudio_lock(kLockRelease);  // finds nothing to release
  EXPECT_FALSE(xaudio_is_open());
  ASSERT_EQ(xaudio_initialize_offline(2), kVoiceOk) << "a new stack opens and locks";
  xaudio_lock(kLockTake);
  xaudio_lock(kLockRelease);
  xaudio_shutdown();
}

}  // namespace
}  // namespace zev::audio

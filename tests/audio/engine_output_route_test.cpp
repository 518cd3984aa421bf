// The engine's routes to the platform beyond the frames: the level submix's level and word, the
// main voice's word, the music player's packets, the processing objects' parameters, the frame
// requests of a capture, and a loop that no platform voice reads.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include "audio/engine/audio_engine.h"
#include "audio/engine/audio_output.h"
#include "audio/engine/output_effects.h"
#include "runtime/audio/voices.h"
#include "runtime/cvar/runtime_flags.h"
#include "runtime/kernel/music_player.h"

ZEV_DECLARE_bool(music_player_query_fails)

namespace title {
namespace engine_route_test {
namespace {

using Clock = std::chrono::steady_clock;

float ParameterFloat(zev::audio::VoiceEffect& effect, uint32_t index) {
  uint32_t words[2] = {};
  EXPECT_EQ(effect.effect_get_parameter(index, words), 0) << index;
  float f = 0.0f;
  std::memcpy(&f, &words[0], 4);
  return f;
}

class OfflineEngine : public ::testing::Test {
 protected:
  void SetUp() override {
    audio_memory_reset_hooks_for_test();
    ASSERT_EQ(zev::audio::xaudio_initialize_offline(6), zev::audio::kVoiceOk);
    engine_ = audio_engine_create(AudioEngineParams{});
    ASSERT_NE(engine_, nullptr);
  }
  void TearDown() override {
    cvars::music_player_query_fails = false;
    audio_engine_destroy();
    zev::audio::xaudio_shutdown();
  }
  AudioEngine* engine_ = nullptr;
};

TEST_F(OfflineEngine, SettersReachTheLevelSubmixAndTheMainVoiceOnceStarted) {
  // Before the start there is no output: nothing happens and nothing fails.
  engine_->engine_set_output_level(0.5f);
  engine_->engine_set_output_word(1);
  engine_->engine_set_voice_word(7);
  engine_->engine_wake_output();
  ASSERT_EQ(engine_->engine_start_stepped(), 1u);
  AudioOutput* output = engine_->engine_output();
  SurroundUpmixEffect& upmix = output->upmix_effect();
  EXPECT_EQ(ParameterFloat(upmix, 3), SurroundUpmixEffect::kFrontGainDefault)
      << "a level set before the start went nowhere";

  engine_->engine_set_output_level(0.25f);
  EXPECT_EQ(ParameterFloat(upmix, 3), 0.25f);
  engine_->engine_set_output_word(1);
  uint32_t mode = 0;
  ASSERT_EQ(upmix.effect_get_parameter(4, &mode), 0);
  EXPECT_EQ(mode, 1u);
  engine_->engine_set_output_level(1.5f);
  EXPECT_EQ(ParameterFloat(upmix, 3), 0.25f) << "outside 0..1: refused by the effect";

  engine_->engine_set_voice_word(256);
  auto& main = const_cast<EngineOutputEffect&>(output->main_effect());
  uint32_t word[2] = {1, 1};
  ASSERT_EQ(main.effect_get_parameter(4, word), 0);
  EXPECT_EQ(word[0], 256u);
  EXPECT_EQ(word[1], 0u);
  EngineOutputEffect::Levels levels;
  ASSERT_EQ(main.output_effect_get_levels(0, &levels), 0);
  EXPECT_EQ(levels.level, 256u) << "the level read-out reports the voice word";

  engine_->engine_set_aux_byte(3);
  EXPECT_EQ(engine_->aux_byte(), 3);
}

TEST(OutputEffectParameters, WrittenParametersAreAnsweredAndBadOnesRefused) {
  EngineOutputEffect effect;
  const float values[4] = {0.5f, -2.0f, 3.25f, 1e6f};
  for (uint32_t i = 0; i < 4; ++i) ASSERT_EQ(effect.effect_set_parameter(i, &values[i]), 0) << i;
  const uint32_t word = 0xABCD;
  ASSERT_EQ(effect.effect_set_parameter(4, &word), 0);
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(ParameterFloat(effect, i), values[i]) << i;
  uint32_t answer[2] = {};
  ASSERT_EQ(effect.effect_get_parameter(4, answer), 0);
  EXPECT_EQ(answer[0], word);

  const float nan = std::nanf("");
  const float inf = INFINITY;
  EXPECT_EQ(effect.effect_set_parameter(0, &nan), kEffectFail);
  EXPECT_EQ(effect.effect_set_parameter(2, &inf), kEffectFail);
  EXPECT_EQ(effect.effect_set_parameter(5, &word), kEffectFail);
  EXPECT_EQ(ParameterFloat(effect, 0), 0.5f) << "a refused value changes nothing";
  EXPECT_EQ(ParameterFloat(effect, 2), 3.25f);
}

TEST_F(OfflineEngine, TheMusicPlayerFeedsTheMusicVoiceWhileTheTitleHasControl) {
  EXPECT_EQ(zev::kernel::XMPStepMusic(), 0u) << "no route before the start";
  ASSERT_EQ(engine_->engine_start_stepped(), 1u);
  zev::audio::Voice* music = engine_->engine_output()->music_voice();
  ASSERT_NE(music, nullptr);
  zev::audio::VoiceState state;

  // The control word is 0 until the first update asks the player.
  EXPECT_EQ(zev::kernel::XMPStepMusic(), 1u);
  ASSERT_EQ(zev::audio::xaudio_voice_get_state(music, &state), 0);
  EXPECT_EQ(state.packets_queued, 0u) << "without control the callback submits nothing";

  engine_->audio_engine_update();  // asks the player, then steps it once
  EXPECT_EQ(engine_->music_control(), 1u);
  ASSERT_EQ(zev::audio::xaudio_voice_get_state(music, &state), 0);
  EXPECT_EQ(state.packets_queued, 1u);
  engine_->audio_engine_update();
  engine_->audio_engine_update();
  ASSERT_EQ(zev::audio::xaudio_voice_get_state(music, &state), 0);
  EXPECT_EQ(state.packets_queued, 2u) << "no packet while the voice holds two";

  cvars::music_player_query_fails = true;
  engine_->audio_engine_update();
  EXPECT_EQ(engine_->music_control(), 0u) << "a failed answer is not trusted";

  engine_->engine_stop();
  EXPECT_EQ(zev::kernel::XMPStepMusic(), 0u) << "the route goes with the voices";
}

// Listen check: a stereo tone (left only) played through the music voice into the level submix
// on a six-channel device. The submix's level (parameter 3) scales the front pair and with it the
// rears the upmix derives from their difference; the mode word (parameter 4) is taken, and every
// pass sets it back to 2, so it leaves the sound as it is.
struct SixChannelLevels {
  double front = 0.0;  // RMS of front left
  double rear = 0.0;   // RMS of rear left
  uint32_t mode = 0;
};

SixChannelLevels RenderToneThroughTheMusicVoice(AudioEngine* engine, float level, uint32_t word) {
  AudioOutput* output = engine->engine_output();
  output->audio_output_set_level(level);
  output->audio_output_set_word(word);
  constexpr double kHz = 440.0;
  constexpr double kAmplitude = 0.5;
  constexpr uint32_t kPackets = 48;  // 0.5 s
  constexpr uint32_t kPacketFrames = zev::kernel::kMusicPacketBytes / 4;
  std::vector<int16_t> packet(kPacketFrames * 2);
  std::vector<float> device(size_t{kPacketFrames} * 6);
  double front = 0.0, rear = 0.0;
  size_t frames = 0;
  for (uint32_t p = 0; p < kPackets; ++p) {
    for (uint32_t i = 0; i < kPacketFrames; ++i) {
      const double t = double(p * kPacketFrames + i) / kAudioSampleRate;
      packet[2 * i] = static_cast<int16_t>(std::lround(32767.0 * kAmplitude *
                                                       std::sin(2.0 * M_PI * kHz * t)));
      packet[2 * i + 1] = 0;
    }
    output->audio_output_music_callback(packet.data(), true);
    EXPECT_TRUE(zev::audio::xaudio_offline_render(device.data(), kPacketFrames));
    // The second half, once the rear gain has settled, is what is measured.
    if (p < kPackets / 2) continue;
    for (uint32_t i = 0; i < kPacketFrames; ++i) {
      front += double{device[6 * i]} * device[6 * i];
      rear += double{device[6 * i + 4]} * device[6 * i + 4];
      ++frames;
    }
  }
  SixChannelLevels levels;
  levels.front = std::sqrt(front / frames);
  levels.rear = std::sqrt(rear / frames);
  output->upmix_effect().effect_get_parameter(4, &levels.mode);
  return levels;
}

TEST_F(OfflineEngine, TheLevelSubmixLevelScalesAToneThroughTheMusicVoice) {
  ASSERT_EQ(engine_->engine_start_stepped(), 1u);
  const SixChannelLevels full = RenderToneThroughTheMusicVoice(engine_, 1.0f, 2);
  const SixChannelLevels quarter = RenderToneThroughTheMusicVoice(engine_, 0.25f, 2);
  const SixChannelLevels word = RenderToneThroughTheMusicVoice(engine_, 0.25f, 0);
  const double tone_rms = 0.5 / std::sqrt(2.0);
  EXPECT_NEAR(full.front, tone_rms, 0.01 * tone_rms) << "level 1 passes the tone";
  EXPECT_GT(full.rear, 0.1 * tone_rms) << "the upmix gives the rears the difference";
  EXPECT_NEAR(20.0 * std::log10(quarter.front / full.front), -12.04, 0.1);
  EXPECT_NEAR(20.0 * std::log10(quarter.rear / full.rear), -12.04, 0.5);
  EXPECT_NEAR(word.front, quarter.front, 1e-6 * tone_rms);
  EXPECT_EQ(word.mode, 2u) << "every pass sets the mode back";
}

// The engine started with its thread and no audio stack has no reader either.
TEST(OutputWithoutReader, AnEngineWithoutAStackRendersOnAndStopsAtOnce) {
  audio_memory_reset_hooks_for_test();
  ASSERT_FALSE(zev::audio::xaudio_is_open());
  AudioEngine* engine = audio_engine_create(AudioEngineParams{});
  ASSERT_NE(engine, nullptr);
  engine->engine_start();
  AudioOutput* output = engine->engine_output();
  ASSERT_NE(output, nullptr);
  EXPECT_FALSE(output->has_reader());
  const auto until = Clock::now() + std::chrono::seconds(10);
  while (output->frames_rendered() < 40 && Clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_GE(output->frames_rendered(), 40u);
  audio_engine_destroy();
  EXPECT_EQ(audio_engine_get(), nullptr);
}

}  // namespace
}  // namespace engine_route_test
}  // namespace title

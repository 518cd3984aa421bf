// The master reverb: parameters read from the master bank's outputs 1..12, mirrored into the
// tunables, and sent to the engine only when the set changed.
#include "audio/cues/master_reverb.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "audio/cues/audio_startup.h"
#include "audio/cues/cue_interface.h"
#include "audio/cues/cue_manager_globals.h"
#include "tests/audio_cues/support/cue_fixture.h"
#include "tests/support/log_capture.h"

namespace title {
namespace {

using prismora::test::MasterText;

// The master's twelve parameter outputs (names of the test vocabulary's ids 1..12), with
// "reflections_delay" (id 7) left out.
std::string ReverbOutputs() {
  std::string text;
  for (const char* name : {"room", "room_hf", "rolloff", "decay", "decay_hf", "reflections",
                           "reverb", "reverb_delay", "diffusion", "density", "hf_reference"}) {
    text += std::string("output ") + name + " input - arg 0 const 1\n";
  }
  return text;
}

class MasterReverb : public prismora::test::CueFixture {
 protected:
  void SetUp() override {
    CueFixture::SetUp();
    recorder_->AddFile("master.aob", MasterText({}, {}, ReverbOutputs()));
    ASSERT_EQ(audio_bank_open(&audio_banks().master, "master.aob", "master"), 1);
    audio_reverb_override.value = 0;
    audio_reverb_publish.value = 1;
    audio_reverb_reflections_delay.value = 0.25f;  // its output is missing
    recorder_->Take();
  }
  void TearDown() override {
    audio_reverb_override.value = 0;
    audio_reverb_publish.value = 1;
    CueFixture::TearDown();
  }
  AudioBankRecord* master() { return &audio_banks().master; }
  uint32_t Sends() { return static_cast<uint32_t>(recorder_->Take("effect").size()); }
};

TEST_F(MasterReverb, InitResolvesTheOutputsAndTakesTheirValues) {
  recorder_->ForceOutput("room", -1200.7f);
  recorder_->ForceOutput("decay", 2.5f);
  audio_reverb_init(master());
  EXPECT_EQ(audio_bank_has_output(master(), 1), 1);
  EXPECT_EQ(audio_bank_has_output(master(), 7), 0);
  EXPECT_EQ(audio_reverb_room.value, -1200);
  EXPECT_FLOAT_EQ(audio_reverb_current()[0], -1200.0f);
  EXPECT_FLOAT_EQ(audio_reverb_decay_time.value, 2.5f);
  EXPECT_FLOAT_EQ(audio_reverb_reflections_delay.value, 0.25f) << "no output: left as it was";
  EXPECT_EQ(Sends(), 0u) << "init sends nothing";
}

TEST_F(MasterReverb, ConstantOutputsAreSentOnceOnly) {
  audio_reverb_init(master());
  for (int frame = 0; frame < 5; ++frame) audio_reverb_update(master());
  EXPECT_EQ(Sends(), 1u);
}

TEST_F(MasterReverb, IntegerParametersTruncateTowardZero) {
  struct Case {
    float output;
    int32_t sent;
  };
  const Case cases[] = {{2.9f, 2},
                        {-2.9f, -2},
                        {3.0e9f, std::numeric_limits<int32_t>::max()},
                        {std::numeric_limits<float>::quiet_NaN(),
                         std::numeric_limits<int32_t>::min()}};
  audio_reverb_init(master());
  for (const Case& c : cases) {
    recorder_->ForceOutput("room_hf", c.output);
    audio_reverb_update(master());
    EXPECT_EQ(Sends(), 1u) << c.output;
    EXPECT_EQ(recorder_->last_effect_params().room_hf, c.sent) << c.output;
    EXPECT_EQ(audio_reverb_room_hf.value, c.sent) << "published: " << c.output;
  }
}

TEST_F(MasterReverb, NotANumberIsResentEveryFrame) {
  audio_reverb_init(master());
  recorder_->ForceOutput("density", std::numeric_limits<float>::quiet_NaN());
  for (int frame = 0; frame < 3; ++frame) audio_reverb_update(master());
  EXPECT_EQ(Sends(), 3u);
}

TEST_F(MasterReverb, OverrideSendsTheTunablesOnChangeOnly) {
  audio_reverb_init(master());
  audio_reverb_update(master());
  const AudioReverbParams before = recorder_->last_effect_params();
  recorder_->Take();
  audio_reverb_override.value = 1;
  audio_reverb_update(master());
  EXPECT_EQ(Sends(), 0u) << "the tunables equal the last-sent set";
  audio_reverb_diffusion.value = 42.0f;
  audio_reverb_update(master());
  EXPECT_EQ(Sends(), 1u);
  AudioReverbParams expected = before;
  expected.diffusion = 42.0f;
  EXPECT_EQ(std::memcmp(&recorder_->last_effect_params(), &expected, sizeof expected), 0)
      << "only the changed word differs";
  audio_reverb_update(master());
  EXPECT_EQ(Sends(), 0u);
}

TEST_F(MasterReverb, PublishClearKeepsTheTunablesWhileTheEngineFollows) {
  recorder_->ForceOutput("decay", 1.5f);
  audio_reverb_init(master());
  audio_reverb_publish.value = 0;
  recorder_->ForceOutput("decay", 3.0f);
  audio_reverb_update(master());
  EXPECT_FLOAT_EQ(audio_reverb_decay_time.value, 1.5f);
  EXPECT_FLOAT_EQ(recorder_->last_effect_params().decay_time, 3.0f);
}

TEST_F(MasterReverb, NoEngineOrNoInstanceDoesNothing) {
  AudioBankRecord empty;
  audio_reverb_init(&empty);
  audio_reverb_update(&empty);
  audio_cue_engine_set(nullptr);
  audio_reverb_update(master());
  audio_cue_engine_set(recorder_.get());
  EXPECT_EQ(Sends(), 0u);
}

// Start-up binds the master's three sends: the mix to the one-channel set, the stereo returns to
// the stereo set, and the reverb's send to indexed set 0, which the reverb's voice plays.
TEST_F(MasterReverb, StartupBindsTheReverbSendToTheReverbsVoice) {
  AddAllBanks();
  audio_bank_close(&audio_banks().master);  // start-up opens its own
  audio_banks() = AudioBanks{};
  audio_banks_startup(nullptr);
  EXPECT_EQ(recorder_->Take("bind"),
            (std::vector<std::string>{"bind master:out_main", "bind master:out_front",
                                      "bind master:out_reverb@0"}));
}

// An output whose thread could not be made takes no send, and the game runs on silently: that is
// said once, as a warning naming the sends, not as an engine assertion for each.
TEST_F(MasterReverb, SendsAnOutputNotStartedRefusesAreSaidOnceAsAWarning) {
  AddAllBanks();
  audio_bank_close(&audio_banks().master);
  audio_banks() = AudioBanks{};
  recorder_->EngineBinds(true);
  prismora::test::ScopedLogCapture log;
  audio_banks_startup(nullptr);
  EXPECT_EQ(log.Matching({"assertion"}), std::vector<std::string>{}) << log.All();
  EXPECT_EQ(log.Matching({"[warning]", "out_main, out_front, out_reverb"}).size(), 1u) << log.All();
  EXPECT_EQ(log.Matching({"sends"}).size(), 1u) << log.All();
}

}  // namespace
}  // namespace title

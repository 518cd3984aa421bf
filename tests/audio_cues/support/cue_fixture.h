// The cue manager on test banks: a recording engine, a small vocabulary of its own and bank
// sources written per test. TearDown puts every global of the cue manager back.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/base/audio_memory.h"
#include "audio/cues/audio_bank_record.h"
#include "audio/cues/audio_level_slots.h"
#include "audio/cues/bank_loading.h"
#include "audio/cues/cue_record.h"
#include "audio/cues/master_reverb.h"
#include "audio/engine/audio_engine.h"
#include "tests/audio_cues/support/recording_cue_engine.h"

namespace prismora::test {

inline constexpr title::AudioNameEntry kTestCues[] = {
    {1, "hit"}, {2, "boom"}, {3, "master_only"}, {4, "four_only"}, {1, "hit_alias"},
    {7, "nowhere"}, {28, "leave"}, {29, "music_0"}, {30, "music_1"}, {31, "music_2"},
    {32, "music_4"}, {33, "music_3"}, {34, "music_5"}, {38, "startup"}, {0, "welcome"},
    {0, nullptr},
};
inline constexpr title::AudioNameEntry kTestControls[] = {
    {0, "speed"}, {1, "paused"}, {3, "level_0"}, {4, "level_1"}, {5, "level_2"}, {6, "level_3"},
    {7, "level_4"}, {9, "music_volume"}, {16, "music"}, {0, nullptr},
};
inline constexpr title::AudioNameEntry kTestOutputs[] = {
    {0, "beat"}, {1, "room"}, {2, "room_hf"}, {3, "rolloff"}, {4, "decay"}, {5, "decay_hf"},
    {6, "reflections"}, {7, "reflections_delay"}, {8, "reverb"}, {9, "reverb_delay"},
    {10, "diffusion"}, {11, "density"}, {12, "hf_reference"}, {0, nullptr},
};
inline constexpr title::AudioBankNames kTestBankNames = {
    "game:\\audio", "master.aob", "master", "out_main", "out_front",
    "bank_a.aob", "bank_a", "send_main", "from_a",
    "bank_b.aob", "bank_b", "send_main", "from_b", "send_front", "from_b_front",
    "bank", "bank_%d.aob", "send_main", "from_%d", "send_front", "from_%d_front",
    "out_reverb",
};
inline constexpr title::AudioVocabulary kTestVocabulary{kTestCues, kTestControls, kTestOutputs,
                                                       &kTestBankNames};

// A bank program: one event counter that every cue targets, the controls, and both sends.
inline std::string BankText(const std::string& graph, const std::vector<std::string>& cues,
                            const std::vector<std::string>& controls,
                            const std::string& extra = "") {
  std::string text = "graph " + graph + "\ncounter hits\n";
  for (const std::string& c : cues) text += "cue " + c + " target hits\n";
  for (const std::string& c : controls) text += "control " + c + " default 0\n";
  text += "bus1 sfx\nmix1 send_main source sfx\nbus2 music_bus\nmix2 send_front source music_bus\n";
  return text + extra;
}

// The master: a return of each kind for every bank, its two sends, plus what the test adds.
inline std::string MasterText(const std::vector<std::string>& cues,
                              const std::vector<std::string>& controls,
                              const std::string& extra = "") {
  std::string text = "graph master\ncounter hits\n";
  for (const std::string& c : cues) text += "cue " + c + " target hits\n";
  for (const std::string& c : controls) text += "control " + c + " default 0\n";
  text += "bus1 from_a\nbus1 from_b\nbus2 from_b_front\n";
  for (int n = 1; n <= 6; ++n) {
    text += "bus1 from_" + std::to_string(n) + "\nbus2 from_" + std::to_string(n) + "_front\n";
  }
  text += "mix1 out_main source from_a\nmix2 out_front source from_b_front\n"
          "mix1 out_reverb source from_1\n";
  return text + extra;
}

class CueFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    title::audio_memory_reset_hooks_for_test();
    engine_ = title::audio_engine_create(title::AudioEngineParams{});
    ASSERT_NE(engine_, nullptr);
    recorder_ = std::make_unique<RecordingCueEngine>(engine_);
    title::audio_vocabulary_set(&kTestVocabulary);
    title::audio_cue_engine_set(recorder_.get());
    title::audio_cues_clear();
  }
  void TearDown() override {
    // The banks' instances and graphs are the title's to stop and release, not the engine's.
    title::audio_banks_unload();
    title::audio_bank_close(&title::audio_banks().master);
    title::audio_cue_engine_set(nullptr);
    title::audio_banks() = title::AudioBanks{};
    title::audio_vocabulary_set(nullptr);
    title::audio_level_slots_clear();
    title::audio_reverb_reset();
    title::audio_cues_clear();
    recorder_.reset();
    title::audio_engine_destroy();
    title::audio_memory_reset_hooks_for_test();
  }

  // Every bank file of the vocabulary present: A, B and 1..6 define "hit"; the master "paused".
  void AddAllBanks() {
    recorder_->AddFile("master.aob", MasterText({"master_only"}, {"paused", "speed"}));
    recorder_->AddFile("bank_a.aob", BankText("bank_a", {"hit"}, {"speed"}));
    recorder_->AddFile("bank_b.aob", BankText("bank_b", {"boom"}, {}));
    for (int n = 1; n <= 6; ++n) {
      recorder_->AddFile("bank_" + std::to_string(n) + ".aob",
                         BankText("bank_" + std::to_string(n), {}, {}));
    }
  }
  // Opens the master and loads the others (the recorder's log is cleared after).
  void OpenAll() {
    ASSERT_EQ(title::audio_bank_open(&title::audio_banks().master, "master.aob", "master"), 1);
    title::audio_banks_load();
    recorder_->Take();
  }

  title::AudioEngine* engine_ = nullptr;
  std::unique_ptr<RecordingCueEngine> recorder_;
};

}  // namespace prismora::test

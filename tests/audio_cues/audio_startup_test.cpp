// Sound start-up on a real engine with the null audio device: banks read through the title's
// file callbacks from a game data folder, cues that reach the graphs, and the runs without
// sound content.
#include "audio/cues/audio_startup.h"
#include "flow/audio_controls/audio_control_update.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "audio/base/audio_memory.h"
#include "audio/cues/audio_services.h"
#include "audio/cues/memory_file_callbacks.h"
#include "audio/engine/audio_engine.h"
#include "audio/graph/graph.h"
#include "audio/graph/interface_ops.h"
#include "foundation/datamodule/data_module_load.h"
#include "runtime/kernel/files.h"
#include "tests/audio_cues/support/cue_fixture.h"
#include "tests/audio_cues/support/disc_error_recorder.h"
#include "tests/support/e2e.h"
#include "tests/support/log_capture.h"
#include "tools/aobjc/aobjc.h"

namespace title {
namespace {

using prismora::test::BankText;
using prismora::test::MasterText;

// The bank paths carry the game:\audio prefix because this suite goes through the real file
// callbacks, which look under the data root set in SetUp. In the numbered entries %d takes the
// bank number: for bank 3 they give game:\audio\bank_3.aob, from_3 and from_3_front. The
// initializer is positional, so the order of the strings must follow the struct's fields.
constexpr AudioBankNames kDataNames = {
    "game:\\audio", "game:\\audio\\master.aob", "master", "out_main", "out_front",
    "game:\\audio\\bank_a.aob", "bank_a", "send_main", "from_a",
    "game:\\audio\\bank_b.aob", "bank_b", "send_main", "from_b", "send_front", "from_b_front",
    "bank", "game:\\audio\\bank_%d.aob", "send_main", "from_%d", "send_front", "from_%d_front",
    "out_reverb",
};
// Shares the id tables with the other cue tests and swaps in the bank names above. It holds a
// pointer to kDataNames, so both stay at namespace scope.
constexpr AudioVocabulary kDataVocabulary{prismora::test::kTestCues,
                                          prismora::test::kTestControls,
                                          prismora::test::kTestOutputs, &kDataNames};

class AudioStartup : public ::testing::Test {
 protected:
  // The data root and the vocabulary must be in place before a test calls audio_init, which reads
  // both. Clearing the cue record lets the tests compare audio_cues_played() with an exact list.
  void SetUp() override {
    audio_memory_reset_hooks_for_test();
    zev::kernel::SetGameDataRoot(dir_.path());
    audio_vocabulary_set(&kDataVocabulary);
    audio_cues_clear();
  }
  // Shutdown comes first, while the vocabulary and the data root it ran with are still set. The
  // rest puts process-wide settings back so that the next test does not inherit them.
  void TearDown() override {
    audio_shutdown();
    audio_vocabulary_set(nullptr);
    audio_files_set_required(true);
    zev::kernel::SetGameDataRoot({});
    audio_cues_clear();
  }
  // Assembles the text into a bank image and stores it in the audio folder, which the first call
  // creates. A failed ASSERT here marks the test failed but returns from this helper only.
  void Write(const std::string& file, const std::string& text) {
    const prismora::aobjc::Result r = prismora::aobjc::Assemble({{file, text}});
    ASSERT_TRUE(r.errors.empty()) << r.errors[0];
    std::filesystem::create_directories(dir_ / "audio");
    std::ofstream out(dir_ / "audio" / file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(r.image.data()),
              static_cast<std::streamsize>(r.image.size()));
  }
  // Bank A's counter of delivered cue events, polled for up to two seconds.
  uint32_t CountsOf(AudioBankRecord& bank, uint32_t at_least) {
    // The cast is unchecked, so "hits" has to stay the name of an event counter in the bank's
    // graph.
    auto* counter = static_cast<EventCounterOp*>(bank.graph->graph_find(0x88, "hits"));
    uint32_t n = 0;
    // Delivery is not immediate, so the count is polled. The loop ends at the first reading that
    // reaches at_least; after the timeout the last reading is returned and the caller's exact
    // comparison reports it.
    for (int i = 0; i < 200; ++i) {
      n = engine_read_state_word(counter, bank.instance, false);
      if (n >= at_least) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return n;
  }
  prismora::test::TempDir dir_;
  prismora::test::DiscErrorRecorder disc_errors_;
};

TEST_F(AudioStartup, StartupCuesReachTheBankGraphOnTheNullDevice) {
  Write("master.aob", MasterText({}, {"paused"}));
  Write("bank_a.aob", BankText("bank_a", {"startup", "welcome"}, {}));
  Write("bank_b.aob", BankText("bank_b", {}, {}));
  for (int n = 1; n <= 6; ++n) {
    Write("bank_" + std::to_string(n) + ".aob", BankText("bank_" + std::to_string(n), {}, {}));
  }
  audio_init();
  EXPECT_EQ(audio_cues_played(), (std::vector<int32_t>{38, 0}));
  ASSERT_NE(audio_cue_engine(), nullptr);
  AudioBanks& banks = audio_banks();
  ASSERT_TRUE(banks.master.loaded());
  ASSERT_TRUE(banks.a.loaded());
  for (int n = 1; n <= 6; ++n) EXPECT_TRUE(audio_numbered_bank(n).loaded()) << n;
  EXPECT_EQ(CountsOf(banks.a, 2), 2u) << "cues 38 and 0 each delivered once";
  // Cue 1 must leave bank A's counter alone: the expected total goes from 2 to 3 through cue 38 by
  // itself.
  audio_play_cue(cue_from_number(1));  // no bank defines it
  audio_play_cue(cue_from_number(38));
  EXPECT_EQ(CountsOf(banks.a, 3), 3u);
  EXPECT_EQ(disc_errors_.errors(), 0);
  EXPECT_EQ(audio_memory_stream_count(), 0u) << "every bank file was closed after its read";
  // The update after the reload runs against the newly opened banks, not the ones from start-up.
  audio_banks_reload();
  EXPECT_TRUE(banks.a.loaded());
  audio_update();
}

// No Write call is made, so the audio folder does not exist. That is an accepted way to run: no
// disc error, one log line, and the start-up cues are still recorded although no bank can play
// them.
TEST_F(AudioStartup, WithoutAnAudioFolderTheTitleRunsWithoutBanks) {
  prismora::test::ScopedLogCapture log;
  audio_init();
  EXPECT_EQ(audio_cues_played(), (std::vector<int32_t>{38, 0}));
  EXPECT_EQ(disc_errors_.errors(), 0);
  EXPECT_FALSE(audio_banks().master.loaded());
  EXPECT_EQ(log.Matching({"no 'game:\\audio' folder"}).size(), 1u) << log.All();
  EXPECT_TRUE(log.Matching({"master.aob"}).empty()) << "no file is tried: " << log.All();
  audio_update();
}

// An engine whose output did not start (its thread refused) plays no quit fade: the quit neither
// waits for one nor says a second time that nothing plays.
TEST_F(AudioStartup, AnEngineWithoutItsOutputQuitsWithoutWaitingForTheFade) {
  ASSERT_NE(audio_engine_create(AudioEngineParams{}), nullptr);
  prismora::test::ScopedLogCapture log;
  audio_shutdown();
  EXPECT_EQ(log.Matching({"quit's fade"}), std::vector<std::string>{}) << log.All();
}

// Writing the master creates the audio folder, so the title counts as having sound content and
// each absent bank is an error: A, B and six numbered ones make 8.
TEST_F(AudioStartup, AMissingBankInShippedDataNamesItThenTakesTheDiscError) {
  prismora::test::ScopedLogCapture log;
  Write("master.aob", MasterText({}, {}));
  audio_init();
  EXPECT_TRUE(audio_banks().master.loaded());
  EXPECT_EQ(disc_errors_.errors(), 8) << "banks A, B and 1..6 are missing";
  EXPECT_FALSE(log.Matching({"bank_a.aob"}).empty()) << log.All();
}

}  // namespace
}  // namespace title

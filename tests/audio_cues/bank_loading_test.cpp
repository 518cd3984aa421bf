// Opening, linking, closing, unloading and reloading the banks, and the numbered banks' pause.
#include "audio/cues/bank_loading.h"

#include <gtest/gtest.h>

#include "audio/cues/audio_services.h"
#include "audio/cues/cue_interface.h"
#include "tests/audio_cues/support/cue_fixture.h"

namespace title {
namespace {

using prismora::test::BankText;
using prismora::test::MasterText;
using Lines = std::vector<std::string>;

class BankLoading : public prismora::test::CueFixture {};

// Every bank present: what a load asks of the engine, in order.
const Lines kFullLoad = {
    "load bank_a.aob", "start bank_a", "link1 bank_a:send_main->master:from_a",
    "load bank_b.aob", "start bank_b", "link1 bank_b:send_main->master:from_b",
    "link2 bank_b:send_front->master:from_b_front",
    "load bank_1.aob", "start bank_1", "link1 bank_1:send_main->master:from_1",
    "link2 bank_1:send_front->master:from_1_front",
    "load bank_2.aob", "start bank_2", "link1 bank_2:send_main->master:from_2",
    "link2 bank_2:send_front->master:from_2_front",
    "load bank_3.aob", "start bank_3", "link1 bank_3:send_main->master:from_3",
    "link2 bank_3:send_front->master:from_3_front",
    "load bank_4.aob", "start bank_4", "link1 bank_4:send_main->master:from_4",
    "link2 bank_4:send_front->master:from_4_front",
    "load bank_5.aob", "start bank_5", "link1 bank_5:send_main->master:from_5",
    "link2 bank_5:send_front->master:from_5_front",
    "load bank_6.aob", "start bank_6", "link1 bank_6:send_main->master:from_6",
    "link2 bank_6:send_front->master:from_6_front",
};

// The master is opened by hand first because audio_banks_load does not open it, yet each link in
// kFullLoad ends at one of its returns.
TEST_F(BankLoading, LoadOpensAndLinksEveryBankInOrder) {
  AddAllBanks();
  ASSERT_EQ(audio_bank_open(&audio_banks().master, "master.aob", "master"), 1);
  // Taking the log here also empties it, so the next comparison starts at bank A's load.
  EXPECT_EQ(recorder_->Take(), (Lines{"load master.aob", "start master"}));
  audio_banks_load();
  EXPECT_EQ(recorder_->Take(), kFullLoad);
  EXPECT_TRUE(audio_banks().a.loaded());
  for (int n = 1; n <= 6; ++n) EXPECT_TRUE(audio_numbered_bank(n).loaded()) << n;
}

// A refused file must leave the slot fully empty, since play and unload both walk over all the
// slots. The unload log is searched for any mention of bank 4: an unlink, stop or release there
// would mean that a half-open record was left behind.
TEST_F(BankLoading, AnUnusableBankStaysEmptyAndIsNeverLinked) {
  AddAllBanks();
  recorder_->AddBrokenFile("bank_4.aob");
  // Cue 4 lives in bank 5 too, so the test sees that bank 4's slot plays nothing.
  recorder_->AddFile("bank_5.aob", BankText("bank_5", {"four_only"}, {}));
  // The replaced files must be registered before this call, because the banks are read when they
  // are opened.
  OpenAll();
  EXPECT_FALSE(audio_numbered_bank(4).loaded());
  EXPECT_EQ(audio_numbered_bank(4).graph, nullptr);
  audio_play_cue(cue_from_number(4));
  EXPECT_EQ(recorder_->Take("trigger"), Lines{"trigger bank_5:four_only"});
  audio_banks_unload();
  for (const std::string& line : recorder_->Take()) {
    EXPECT_EQ(line.find("bank_4"), std::string::npos) << line;
  }
}

// Compares the whole load log, so it also shows that a refusal does not stop the walk: banks 5 and
// 6 must still be loaded, started and linked after it.
TEST_F(BankLoading, BrokenFileRefusedAndNoLinkAttempted) {
  AddAllBanks();
  recorder_->AddBrokenFile("bank_4.aob");
  ASSERT_EQ(audio_bank_open(&audio_banks().master, "master.aob", "master"), 1);
  recorder_->Take();
  audio_banks_load();
  Lines expected = kFullLoad;
  const auto first = std::find(expected.begin(), expected.end(), "load bank_4.aob");
  // Bank 4 takes four lines in a full load: load, start and two links. The single refusal line
  // takes their place.
  expected.erase(first, first + 4);
  expected.insert(first, "load bank_4.aob refused");
  EXPECT_EQ(recorder_->Take(), expected);
}

// Covers both halves of a link. For bank A the master has the return from_a but the bank has no
// send; for bank B the sends exist but the master has neither from_b nor from_b_front. In each
// case the link is left out and the load goes on.
TEST_F(BankLoading, MissingSendOrReturnSkipsOnlyThatLink) {
  recorder_->AddFile("master.aob", "graph master\nbus1 from_a\n");  // no second-kind returns
  recorder_->AddFile("bank_a.aob", "graph bank_a\ncounter c\ncue hit target c\n");  // no send
  recorder_->AddFile("bank_b.aob", BankText("bank_b", {}, {}));
  ASSERT_EQ(audio_bank_open(&audio_banks().master, "master.aob", "master"), 1);
  audio_banks_load();
  EXPECT_TRUE(recorder_->Take("link").empty());
}

// A record can be closed in any state. An empty one asks nothing of the engine; one with a graph
// but no instance gives back just the graph.
TEST_F(BankLoading, ClosingAnEmptySlotOrOneWithoutInstance) {
  AudioBankRecord empty;
  audio_bank_close(&empty);
  EXPECT_TRUE(recorder_->Take().empty());
  recorder_->AddFile("bank_a.aob", BankText("bank_a", {"hit"}, {}));
  AudioBankRecord half;
  // Loads the graph directly, without audio_bank_open, so that the record has no started instance.
  half.graph = recorder_->load_graph("bank_a.aob", "bank_a");
  recorder_->Take();
  audio_bank_close(&half);
  EXPECT_EQ(recorder_->Take(), Lines{"release bank_a"}) << "no stop, no wait";
  EXPECT_EQ(half.graph, nullptr);
}

// Unload leaves the master; the quit's close takes it last. Every stop is requested before
// the first close waits, so the audio thread runs them all in one pass.
TEST_F(BankLoading, UnloadMirrorsTheLoadAndRequestsEveryStopBeforeTheFirstWait) {
  // Both functions must give the same sequence, apart from the master's own lines at the end of
  // each group: all unlinks, then all stop requests, then a stop and a release for each bank in
  // turn.
  struct Case {
    const char* name;
    void (*unload)();
    bool master_closes;
  };
  const Case cases[] = {
      {"unload", audio_banks_unload, false},
      {"close all", audio_banks_close_all, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AddAllBanks();
    OpenAll();
    // A copy of the record, so that the pointers can be compared after the slot may have been
    // cleared.
    const AudioBankRecord master_before = audio_banks().master;
    c.unload();
    const Lines lines = recorder_->Take();
    // One unlink for bank A, two for bank B and two for each of the six numbered banks: 1 + 2 + 6
    // * 2 = 15. It is an ASSERT because the slice below needs that many lines.
    ASSERT_GE(lines.size(), 15u);
    const Lines unlinks(lines.begin(), lines.begin() + 15);
    EXPECT_EQ(unlinks.front(), "unlink1 bank_a:send_main");
    EXPECT_EQ(unlinks[1], "unlink1 bank_b:send_main");
    EXPECT_EQ(unlinks[2], "unlink2 bank_b:send_front");
    EXPECT_EQ(unlinks[3], "unlink1 bank_1:send_main");
    EXPECT_EQ(unlinks[4], "unlink2 bank_1:send_front");
    Lines closing = {"bank_a", "bank_b", "bank_1", "bank_2", "bank_3", "bank_4", "bank_5",
                     "bank_6"};
    if (c.master_closes) closing.push_back("master");
    // Starts from the fifteen unlinks just taken, so the full comparison below is about what comes
    // after them.
    Lines expected = unlinks;
    // Two separate loops, because the order across banks matters: the last request must come
    // before the first stop. Merging them would describe an unload that waits for each bank before
    // asking the next one to stop.
    for (const std::string& bank : closing) expected.push_back("request stop " + bank);
    for (const std::string& bank : closing) {
      expected.push_back("stop " + bank);
      expected.push_back("release " + bank);
    }
    EXPECT_EQ(lines, expected);
    EXPECT_FALSE(audio_banks().a.loaded());
    EXPECT_EQ(audio_bank_has_cue(&audio_banks().a, cue_from_number(1)), 1) << "handles stay until the next open";
    if (c.master_closes) {
      EXPECT_EQ(audio_banks().master.graph, nullptr);
      EXPECT_EQ(audio_banks().master.instance, nullptr);
    } else {
      EXPECT_EQ(audio_banks().master.graph, master_before.graph);
      EXPECT_EQ(audio_banks().master.instance, master_before.instance);
      // After a plain unload the master is still open. It is closed here, and its lines dropped,
      // so that the next case opens everything from the same empty state.
      audio_bank_close(&audio_banks().master);
      recorder_->Take();
    }
  }
}

// The slots have never been opened, so there is nothing to unlink, stop or release.
TEST_F(BankLoading, UnloadOfBanksNeverLoadedDoesNothing) {
  audio_banks_unload();
  EXPECT_TRUE(recorder_->Take().empty());
}

// Splits the log at the wait: the unload comes before it, then one engine update, then exactly the
// lines of a first load. The master must keep its graph, instance and control handles, since the
// new banks are linked to that same instance.
TEST_F(BankLoading, ReloadRelinksEveryBankAndKeepsTheMaster) {
  AddAllBanks();
  OpenAll();
  const AudioBankRecord master_before = audio_banks().master;
  Graph* a_before = audio_banks().a.graph;
  audio_banks_reload();
  const Lines lines = recorder_->Take();
  const auto wait = std::find(lines.begin(), lines.end(), "wait 100");
  // Must be an ASSERT: the lines below step past this iterator, which is not possible at the end
  // of the log.
  ASSERT_NE(wait, lines.end());
  EXPECT_EQ(*(wait + 1), "update");
  EXPECT_EQ(Lines(wait + 2, lines.end()), kFullLoad);
  EXPECT_NE(audio_banks().a.graph, a_before);
  EXPECT_EQ(audio_banks().master.graph, master_before.graph);
  EXPECT_EQ(audio_banks().master.instance, master_before.instance);
  for (int id = 0; id < kAudioControlCount; ++id) {
    EXPECT_EQ(audio_banks().master.controls[id], master_before.controls[id]) << id;
  }
  // Shows that the reload looked the cue handles up again: cue 1 triggers on the new bank A.
  audio_play_cue(cue_from_number(1));
  EXPECT_EQ(recorder_->Take("trigger"), Lines{"trigger bank_a:hit"});
}

// Cue 1 has two names in the test table, hit and hit_alias. Bank A defines the first and bank B
// the second, and each must end up with a handle. A lookup that let every name overwrite the slot
// would lose bank A's handle when hit_alias is not found.
TEST_F(BankLoading, AliasKeepsTheHandleOfTheNameTheBankDefines) {
  AddAllBanks();
  recorder_->AddFile("bank_b.aob", BankText("bank_b", {"hit_alias"}, {}));
  OpenAll();
  EXPECT_EQ(audio_bank_has_cue(&audio_banks().a, cue_from_number(1)), 1) << "hit_alias, listed later, is absent";
  EXPECT_EQ(audio_bank_has_cue(&audio_banks().b, cue_from_number(1)), 1);
}

// The pause is sent on a change of state and to the numbered banks alone; the master, A and B get
// no line. The repeated 1 sends nothing, and the 0 sends six lines again.
TEST_F(BankLoading, PauseReachesNumberedBanksOnceEachWay) {
  AddAllBanks();
  OpenAll();
  audio_banks_apply_pause(1);
  EXPECT_EQ(recorder_->Take(), (Lines{"pause bank_1 1", "pause bank_2 1", "pause bank_3 1",
                                      "pause bank_4 1", "pause bank_5 1", "pause bank_6 1"}));
  audio_banks_apply_pause(1);
  EXPECT_TRUE(recorder_->Take().empty()) << "no change, nothing sent";
  audio_banks_apply_pause(0);
  EXPECT_EQ(recorder_->Take("pause").size(), 6u);
  EXPECT_EQ(recorder_->Take().size(), 0u);
}

// The reload replaces the numbered banks' instances, so the pause in force has to be sent again to
// the new ones. The state remembered from before must not suppress it as unchanged.
TEST_F(BankLoading, ReloadDuringPauseLeavesTheNewBanksPaused) {
  AddAllBanks();
  OpenAll();
  audio_banks_apply_pause(1);
  recorder_->Take();
  audio_banks_reload();
  const Lines pauses = recorder_->Take("pause");
  EXPECT_EQ(pauses, (Lines{"pause bank_1 1", "pause bank_2 1", "pause bank_3 1",
                           "pause bank_4 1", "pause bank_5 1", "pause bank_6 1"}));
  // The pause lines are requests. Rendering by hand gives the engine the passes it needs to take
  // them up before the graph manager is asked; n just counts passes here.
  for (int n = 1; n <= 6; ++n) {
    engine_->audio_render_callback();
  }
  for (int n = 1; n <= 6; ++n) {
    EXPECT_EQ(engine_->engine_graph_manager()->graph_manager_is_paused(
                  audio_numbered_bank(n).instance),
              1)
        << n;
  }
  // Bank A takes no part in the pause, so its new instance keeps running.
  EXPECT_EQ(engine_->engine_graph_manager()->graph_manager_is_paused(audio_banks().a.instance),
            0);
}

// With 3 put in, the long format would read a_very_long_return_name_for_bank_3_front. The cut at
// 31 characters falls before the number, so names of this length would come out the same for every
// numbered bank. A real format has to fit with its number included.
TEST_F(BankLoading, NumberedNamesAreFormattedAndCut) {
  AudioBankNames names = prismora::test::kTestBankNames;
  names.numbered_return_second_format = "a_very_long_return_name_for_bank_%d_front";
  const NumberedBankNames n3 = audio_numbered_bank_names(names, 3);
  EXPECT_STREQ(n3.file, "bank_3.aob");
  EXPECT_STREQ(n3.send_first, "send_main");
  EXPECT_STREQ(n3.return_first, "from_3");
  EXPECT_STREQ(n3.return_second, "a_very_long_return_name_for_ban") << "31 characters kept";
}

}  // namespace
}  // namespace title

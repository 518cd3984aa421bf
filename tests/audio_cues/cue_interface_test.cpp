// Cues, controls and outputs by id over the nine banks: which banks take part, in which order,
// what a closed bank or a missing engine does, and the name prints.
#include "audio/cues/cue_interface.h"

#include <gtest/gtest.h>

#include <functional>
#include <type_traits>

#include "audio/cues/audio_services.h"
#include "audio/cues/bank_loading.h"
#include "audio/cues/cue_manager_globals.h"
#include "tests/audio_cues/support/cue_fixture.h"
#include "tests/support/log_capture.h"

namespace title {
namespace {

using prismora::test::BankText;
using prismora::test::MasterText;

// The cue calls take a CueId: a bare number (a control id, a count) passed by mistake does not
// compile. A number from data goes through cue_from_number.
static_assert(!std::is_convertible_v<int32_t, CueId>);
// Together with the check above, these fail the build if CueId ever gains an implicit conversion
// from int32_t, or if one of the calls goes back to taking a plain number.
static_assert(!std::is_invocable_v<decltype(audio_play_cue), int32_t>);
static_assert(!std::is_invocable_v<decltype(audio_play_cue_at), int32_t, float>);
static_assert(!std::is_invocable_v<decltype(audio_bank_play_cue), AudioBankRecord*, int32_t>);
static_assert(!std::is_invocable_v<decltype(audio_cue_count), int32_t>);
// The second argument is an offset from the first cue of the run, not a position counted from 1:
// offset 3 from player 1 is player 4.
static_assert(cue_in_run(kCueLeadPlayer1, 3) == kCueLeadPlayer4);
static_assert(cue_in_run(kCueGateCombo1, 4) == kCueGateCombo5);

class CueInterface : public prismora::test::CueFixture {
 protected:
  // A and 2 define "hit", the master defines cue "master_only" and control "paused", bank 3 the
  // output "beat".
  void SetUp() override {
    // The base set-up has to create the recorder first, and the files must be added before
    // OpenAll, which looks up the handles of every name in them.
    CueFixture::SetUp();
    recorder_->AddFile("master.aob", MasterText({"master_only"}, {"paused"}));
    recorder_->AddFile("bank_a.aob", BankText("bank_a", {"hit"}, {"speed"}));
    recorder_->AddFile("bank_2.aob", BankText("bank_2", {"hit", "boom"}, {"speed", "paused"}));
    // The output is a constant, so a read has a known value, 0.75, to compare with.
    recorder_->AddFile("bank_3.aob",
                       BankText("bank_3", {}, {}, "output beat input - arg 0 const 0.75\n"));
    OpenAll();
  }
};

// The triggers must come in visit order, bank A before bank 2. Cue 3 has a defining bank but still
// gives no trigger, because that bank is the master. The record of played cues is kept apart from
// delivery, so it lists all five ids, even 200.
TEST_F(CueInterface, PlaysOnEveryDefiningBankInVisitOrderButNeverOnTheMaster) {
  struct Case {
    int32_t cue;
    std::vector<std::string> triggers;
  };
  const Case cases[] = {
      {1, {"trigger bank_a:hit", "trigger bank_2:hit"}},
      {2, {"trigger bank_2:boom"}},
      {3, {}},  // only the master defines it
      {7, {}},  // no bank defines it
      {200, {}},  // outside the id space: ignored, no table read past its end
  };
  for (const Case& c : cases) {
    audio_play_cue(cue_from_number(c.cue));
    EXPECT_EQ(recorder_->Take("trigger"), c.triggers) << "cue " << c.cue;
  }
  EXPECT_EQ(audio_cues_played(), (std::vector<int32_t>{1, 2, 3, 7, 200}))
      << "every id stays in the cue record";
}

// Unlike cues, controls do reach the master, and it comes first. Valid ids run from 0 to 21, so -1
// and 22 lie just outside either end and must be dropped without a post.
TEST_F(CueInterface, ControlsReachEveryDefiningBankTheMasterIncluded) {
  audio_set_control(1, 0.5f);
  EXPECT_EQ(recorder_->Take("control"),
            (std::vector<std::string>{"control master:paused=0.5", "control bank_2:paused=0.5"}));
  audio_set_control(0, 2.0f);
  EXPECT_EQ(recorder_->Take("control"),
            (std::vector<std::string>{"control bank_a:speed=2", "control bank_2:speed=2"}));
  audio_set_control(-1, 1.0f);
  audio_set_control(22, 1.0f);
  EXPECT_TRUE(recorder_->Take("control").empty());
}

// Each step in order on the same banks: what it posts, after the steps before it.
TEST_F(CueInterface, AControlIsPostedOnlyWhenItsValueDiffersFromTheLastPostToThatInstance) {
  using Lines = std::vector<std::string>;
  // The steps build on one another: each expected list depends on the values left by the steps
  // before it, so reordering or removing one changes what later ones should post.
  struct Step {
    const char* what;
    std::function<void()> act;
    Lines posted;
  };
  AudioBankRecord& a = audio_banks().a;
  const Step steps[] = {
      {"a first value", [] { audio_set_control(0, 1.0f); },
       {"control bank_a:speed=1", "control bank_2:speed=1"}},
      {"the same value again", [] { audio_set_control(0, 1.0f); }, {}},
      {"a change", [] { audio_set_control(0, 2.0f); },
       {"control bank_a:speed=2", "control bank_2:speed=2"}},
      {"back to the value before the change", [] { audio_set_control(0, 1.0f); },
       {"control bank_a:speed=1", "control bank_2:speed=1"}},
      {"one bank's own post leaves the other's last value alone",
       [&] { audio_bank_set_control(&a, 0, 3.0f); }, {"control bank_a:speed=3"}},
      {"so both differ from their own last value", [] { audio_set_control(0, 3.0f); },
       {"control bank_2:speed=3"}},
      {"each control keeps its own value", [] { audio_set_control(1, 3.0f); },
       {"control master:paused=3", "control bank_2:paused=3"}},
      {"negative zero is not zero",
       [] {
         // The two zeros compare equal with ==, so a plain comparison would drop the second post.
         // The change test has to tell them apart.
         audio_set_control(0, 0.0f);
         audio_set_control(0, -0.0f);
       },
       {"control bank_a:speed=0", "control bank_2:speed=0", "control bank_a:speed=-0",
        "control bank_2:speed=-0"}},
      {"a reopened bank is a new instance at its defaults",
       [&] {
         // Bank 2 already holds -0 from the step before and gets nothing. Bank A has a new
         // instance, for which no value is remembered, so it is the one bank to be posted to.
         audio_bank_close(&a);
         audio_bank_open(&a, "bank_a.aob", "bank_a");
         recorder_->Take();
         audio_set_control(0, -0.0f);
       },
       {"control bank_a:speed=-0"}},
      {"a reload too",
       [&] {
         // Here both A and 2 have new instances, so both get the value again. The lines of the
         // reload itself are taken first.
         audio_banks_reload();
         recorder_->Take();
         audio_set_control(0, -0.0f);
       },
       {"control bank_a:speed=-0", "control bank_2:speed=-0"}},
      {"a new engine has none of the values",
       [&] {
         // Setting the same recorder again still counts as a new engine. The master's line is the
         // telling one: the reload left its instance alone and it already held 3, so it is posted
         // because the remembered values were dropped.
         audio_cue_engine_set(recorder_.get());
         audio_set_control(1, 3.0f);
       },
       {"control master:paused=3", "control bank_2:paused=3"}},
      {"a refused post is not remembered",
       [&] {
         // The same value is sent twice, refused and then accepted. If the refused post had been
         // remembered, the second call would count as unchanged and the banks would never receive
         // 4.
         recorder_->RefuseControls(true);
         audio_set_control(1, 4.0f);
         recorder_->RefuseControls(false);
         audio_set_control(1, 4.0f);
       },
       {"control master:paused=4 refused", "control bank_2:paused=4 refused",
        "control master:paused=4", "control bank_2:paused=4"}},
  };
  for (const Step& step : steps) {
    step.act();
    // Taking the log after each step keeps its lines apart from those of the next.
    EXPECT_EQ(recorder_->Take("control"), step.posted) << step.what;
  }
}

// The calls for one bank go to the record they are given. That is why cue 3 sounds on the master
// here, while audio_play_cue leaves the master out, and why cue 1 triggers on bank 2 but not on A.
// A null bank is ignored.
TEST_F(CueInterface, OneBankOperationsUseThatBankOnly) {
  audio_bank_play_cue(&audio_banks().master, cue_from_number(3));
  audio_bank_play_cue(&audio_numbered_bank(2), cue_from_number(1));
  audio_bank_set_control(&audio_banks().a, 0, 1.0f);
  audio_bank_play_cue(nullptr, cue_from_number(1));
  EXPECT_EQ(recorder_->Take(),
            (std::vector<std::string>{"trigger master:master_only", "trigger bank_2:hit",
                                      "control bank_a:speed=1"}));
}

// Closing bank 3 keeps its output handle, so the fallback has to depend on whether the bank is
// open and not on the handle.
TEST_F(CueInterface, Bank3OutputZeroOrTheFallback) {
  EXPECT_FLOAT_EQ(audio_get_bank3_output0(), 0.75f);
  audio_bank_close(&audio_numbered_bank(3));
  EXPECT_FLOAT_EQ(audio_get_bank3_output0(), kAudioOutputFallback);
}

// The has-cue, has-control and has-output tests answer from the handles looked up at the last
// open, so they still say 1 after a close. Playing needs an open bank as well, so cue 1 now sounds
// on bank 2 alone. A null bank gives 0.
TEST_F(CueInterface, ClosedBankKeepsItsHandlesButIsSkipped) {
  AudioBankRecord& a = audio_banks().a;
  audio_bank_close(&a);
  recorder_->Take();
  EXPECT_EQ(audio_bank_has_cue(&a, cue_from_number(1)), 1);
  EXPECT_EQ(audio_bank_has_control(&a, 0), 1);
  EXPECT_EQ(audio_bank_has_cue(nullptr, cue_from_number(1)), 0);
  EXPECT_EQ(audio_bank_has_output(&audio_numbered_bank(3), 0), 1);
  EXPECT_EQ(audio_bank_has_output(&audio_numbered_bank(3), 13), 0);
  audio_play_cue(cue_from_number(1));
  EXPECT_EQ(recorder_->Take("trigger"), std::vector<std::string>{"trigger bank_2:hit"});
}

TEST_F(CueInterface, DefinedTestsLookAtEveryBankTheMasterIncluded) {
  // The cue's test by number, beside the control's and the output's.
  constexpr auto CueDefined = [](int32_t id) { return audio_cue_defined(cue_from_number(id)); };
  // One function pointer type serves all three kinds of id. The cue test fits because a lambda
  // without captures converts to such a pointer.
  struct Case {
    int32_t (*defined)(int32_t);
    int32_t id;
    int32_t expected;
  };
  // Defined does not mean that audio_play_cue will sound it: cue 3 counts as defined through the
  // master, which that call skips.
  const Case cases[] = {
      {CueDefined, 1, 1},            {CueDefined, 3, 1},  // master only
      {CueDefined, 7, 0},            {CueDefined, 4, 0},
      {audio_control_defined, 1, 1}, {audio_control_defined, 9, 0},
      {audio_output_defined, 0, 1},  {audio_output_defined, 1, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(c.defined(c.id), c.expected) << c.id;
}

// The banks stay open but no engine is set: plays and controls are dropped, and the output read
// gives its fallback. The cue is recorded all the same, so the record does not depend on an
// engine.
TEST_F(CueInterface, NullEngineDoesNothing) {
  audio_cue_engine_set(nullptr);
  audio_play_cue(cue_from_number(1));
  audio_set_control(1, 1.0f);
  EXPECT_FLOAT_EQ(audio_get_bank3_output0(), kAudioOutputFallback);
  // Put back so that its log can be read; the log must show nothing from the calls above.
  audio_cue_engine_set(recorder_.get());
  EXPECT_TRUE(recorder_->Take().empty());
  EXPECT_EQ(audio_cues_played(), std::vector<int32_t>{1}) << "the record still sees the cue";
}

// Three lines are expected in all: one for cue 7 and two for cue 1, which has the names hit and
// hit_alias. Cue 2 is played with the trace off and adds none. Printing follows the name table, so
// cue 7 is printed although no bank plays it.
TEST_F(CueInterface, TracePrintsEveryNameOfTheIdEvenWhenNoBankPlaysIt) {
  prismora::test::ScopedLogCapture log;
  audio_trace_cues.value = 1;
  audio_play_cue(cue_from_number(7));
  audio_play_cue(cue_from_number(1));
  // The switch is a global, so it is turned off again inside the test, which also lets cue 2 show
  // that nothing is printed without it.
  audio_trace_cues.value = 0;
  audio_play_cue(cue_from_number(2));
  EXPECT_EQ(log.Matching({"audio cue: "}).size(), 3u) << log.All();
  EXPECT_EQ(log.Matching({"audio cue: nowhere"}).size(), 1u) << log.All();
  EXPECT_EQ(log.Matching({"audio cue: hit_alias"}).size(), 1u) << log.All();
  EXPECT_EQ(recorder_->Take("trigger").size(), 3u) << "1 on two banks, 2 on one, 7 nowhere";
}

// A name is reported when its id has no handle in any bank. No bank file here contains hit_alias,
// yet it is not printed, because cue 1 is found under its other name, hit. A name that only the
// master defines, such as master_only, counts as defined too.
TEST_F(CueInterface, CheckNamesPrintsOnlyNamesNoBankDefines) {
  prismora::test::ScopedLogCapture log;
  audio_check_names();
  for (const char* missing : {"cue name 'nowhere'", "cue name 'four_only'",
                              "control name 'music'", "output name 'room'"}) {
    EXPECT_EQ(log.Matching({missing, "defined by no bank"}).size(), 1u) << missing;
  }
  // The quotes are part of the search text: they keep 'hit' from also matching a line about
  // 'hit_alias'.
  for (const char* present : {"'hit'", "'hit_alias'", "'master_only'", "'paused'", "'beat'"}) {
    EXPECT_TRUE(log.Matching({present, "defined by no bank"}).empty()) << present;
  }
}

}  // namespace
}  // namespace title

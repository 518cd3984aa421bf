/*
 * Checks setting, listing and running named variables by text, on a registry that the fixture
 * rebuilds for every test with one variable of each kind and a second integer without a range. The
 * direct calls come first: a text is parsed, checked against kind and range, and either stored and
 * marked as changed or refused with a reason. The command-line flags and the page's requests are
 * then driven over the same registry. Registry, change counter, flag lists and ran_with are
 * global, so they are reset around each test, and row numbers in the checks depend on the order of
 * construction in SetUp.
 */
#include "app/named_var_tools.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/cvar/runtime_flags.h"
#include "tests/support/log_capture.h"

namespace title {
namespace {

// The argument of the last command run; -1 stands for "not run", so no test command may use -1 as
// its argument.
int32_t ran_with = -1;
void Command(int32_t argument) { ran_with = argument; }

// A registry of one variable of each kind.
class ToolsTest : public ::testing::Test {
 protected:
  // The variables are members, so they live only as long as one test; the global registry must not
  // be used with them after that.
  TunableFlag flag{};
  TunableInt count{};
  TunableInt plain_int{};
  TunableFloat speed{};
  TunableVec3 offset{};
  TunableVec4 colour{};
  CommandEntry command{};
  NamedVarRefInt code{};
  int32_t code_storage = 0;

  void SetUp() override {
    // Cleared before the constructions below, which add to the registry; otherwise it would still
    // lead to the variables of the previous test, which no longer exist.
    named_var_registry = NamedVar{};
    named_var_values_changed = 0;
    ran_with = -1;
    named_var_construct(flag, "flag", kNamedVarFlag);
    const int32_t one = 1;
    // Both ends of the range are allowed: the tests accept 250 and refuse 251 and 0.
    tunable_var_construct_int(count, "count", &one, TunableIntRangeModifier(1, 250));
    tunable_var_construct_int(plain_int, "plain_int", &one);
    const float half = 0.5f;
    tunable_var_construct_float(speed, "speed", &half, TunableRangeModifier(0.0f, 2.0f));
    named_var_construct(offset, "offset", kNamedVarVec3);
    tunable_var_construct_vec4(colour, "colour", 1, 1, 1, 1);
    named_var_construct(command, "command", kNamedVarRoutine);
    command.routine = Command;
    command.argument = 2;
    // The variable holds no number of its own but refers to code_storage, which therefore has to
    // live as long as it does.
    named_var_ref_construct(code, "code", &code_storage);
    code.klass = NamedVarClass::kNamedVarRefInt;
  }
  void TearDown() override {
    // The flag lists are globals too; entries left here would be applied by the next test that
    // reads the flags.
    cvars::set_var.clear();
    cvars::run_command.clear();
  }
};

TEST_F(ToolsTest, SetByNameAcceptsEachKindsTextAndMarksTheChange) {
  struct Case {
    const char* name;
    const char* text;
    const char* shown;  // the value the list shows afterwards
  };
  const Case cases[] = {
      {"flag", "yes", "1"},
      {"flag", "0", "0"},
      {"flag", "\ttrue ", "1"},  // blanks around a value are trimmed
      {"count", "+3", "3"},
      {"count", "250", "250"},
      {"plain_int", "-2000000000", "-2000000000"},  // no range: anything that fits 32 bits
      {"speed", "1.25", "1.25"},
      {"speed", " 2 ", "2"},
      {"offset", "1,-2.5,3", "1,-2.5,3"},
      {"colour", "0.25,0.5,0.75,1", "0.25,0.5,0.75,1"},
      {"code", "7", "7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " = " + c.text);
    std::string error;
    NamedVar* var = named_var_find(c.name);
    ASSERT_NE(var, nullptr);
    // Several cases set the same variable, so the mark and the counter are cleared first;
    // otherwise an earlier case could satisfy the checks below.
    var->flags &= ~kNamedVarChanged;
    named_var_values_changed = 0;
    ASSERT_TRUE(named_var_set_text(c.name, c.text, &error)) << error;
    // Reading the value back through the list's own formatting checks both the stored value and
    // its canonical text: "yes" comes back as "1" and "+3" as "3".
    EXPECT_EQ(named_var_describe(*var).value, c.shown);
    EXPECT_NE(var->flags & kNamedVarChanged, 0u);
    EXPECT_EQ(named_var_values_changed, 1);
  }
}

TEST_F(ToolsTest, BadTextsAreRefusedWithTheReasonAndChangeNothing) {
  struct Case {
    const char* name;
    const char* text;
    const char* reason;  // a fragment of the error text
  };
  // The reason depends on the variable and not just on the text: 3000000000 does not fit 32 bits,
  // which is the answer for plain_int, while count has a range and names that instead.
  const Case cases[] = {
      {"nothing", "1", "no variable named 'nothing'"},
      {"flag", "maybe", "is not a flag"},
      {"count", "251", "outside its range 1..250"},
      {"count", "0", "outside its range 1..250"},
      {"plain_int", "3000000000", "is not a 32-bit integer"},
      {"plain_int", "12abc", "is not a 32-bit integer"},
      {"plain_int", "+-5", "is not a 32-bit integer"},
      {"flag", "True", "is not a flag"},
      {"speed", "fast", "is not a finite number"},
      {"speed", "nan", "is not a finite number"},
      {"speed", "2.5", "outside its range 0..2"},
      // Too large for the type, yet a number: the range is the answer.
      {"speed", "1e308", "1e308 for speed is outside its range 0..2"},
      {"speed", "-1e39", "outside its range 0..2"},
      {"count", "3000000000", "3000000000 for count is outside its range 1..250"},
      {"speed", "1e999", "is not a finite number"},
      {"speed", "", "is not a finite number"},
      {"offset", "1,2", "three numbers"},
      {"colour", "1,2,3,4,5", "four numbers"},
      {"command", "1", "is a command"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " = '" + c.text + "'");
    const std::vector<NamedVarRow> before = named_var_list();
    named_var_values_changed = 0;
    std::string error;
    EXPECT_FALSE(named_var_set_text(c.name, c.text, &error));
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    EXPECT_EQ(named_var_values_changed, 0);
    const std::vector<NamedVarRow> after = named_var_list();
    ASSERT_EQ(after.size(), before.size());
    // All rows are compared, not just the named one, so a vector written in part before its
    // refusal, or a wrong variable written, would show up.
    for (size_t i = 0; i < after.size(); ++i) EXPECT_EQ(after[i].value, before[i].value);
  }
}

TEST_F(ToolsTest, ListShowsNameTypeValueAndRangeInRegistryOrder) {
  const std::vector<NamedVarRow> rows = named_var_list();
  // One row for each construction in SetUp, in that order: flag is row 0, count 1, plain_int 2,
  // speed 3, command 6 and code 7. A variable added there shifts these indices.
  ASSERT_EQ(rows.size(), 8u);
  EXPECT_EQ(rows[0].name, "flag");
  EXPECT_EQ(rows[1].type, "int");
  EXPECT_EQ(rows[1].range, "1..250");
  EXPECT_EQ(rows[2].range, "") << "no range modifier, no range";
  EXPECT_EQ(rows[3].type, "float");
  EXPECT_EQ(rows[3].value, "0.5");
  EXPECT_EQ(rows[3].range, "0..2");
  EXPECT_EQ(rows[6].type, "command");
  EXPECT_EQ(rows[7].type, "reference");
}

TEST_F(ToolsTest, RunCommandRunsTheRoutineWithItsArgument) {
  std::string error;
  ASSERT_TRUE(named_var_run_command("command", &error)) << error;
  // The 2 is the argument stored in the command entry by SetUp; the caller passes only the name.
  EXPECT_EQ(ran_with, 2);
  EXPECT_FALSE(named_var_run_command("speed", &error));
  EXPECT_NE(error.find("is not a command"), std::string::npos);
  EXPECT_FALSE(named_var_run_command("missing", &error));
}

TEST_F(ToolsTest, FlagsApplyEveryGoodEntryAndReportTheBadOnes) {
  // As the comma-separated flag arrives: "speed" alone continues "count=12" into a bad value.
  cvars::set_var = {"missing_equals", "count=12", "nothing=1", "speed=1.5",
                    "colour=0.5", "0", "0", "1", "plain_int=3", "speed"};
  // A piece without an equals sign is joined to the entry before it, so "colour=0.5", "0", "0",
  // "1" becomes one value of four numbers. The first piece has nothing to join and is bad by
  // itself. One refused entry is enough for a false result, yet the good ones are applied.
  EXPECT_FALSE(ApplySetVarFlag());
  EXPECT_EQ(count.value, 12);
  EXPECT_EQ(speed.value, 1.5f);
  EXPECT_EQ(colour.value[0], 0.5f);
  EXPECT_EQ(colour.value[3], 1.0f);
  EXPECT_EQ(plain_int.value, 1) << "'3,speed' is refused whole";

  cvars::run_command = {"command"};
  EXPECT_TRUE(RunCommandFlag());
  EXPECT_EQ(ran_with, 2);
  cvars::run_command = {"speed"};
  EXPECT_FALSE(RunCommandFlag());
}

// Thousands of bad entries (a script gone wrong) cost a hundred lines and a count; the good
// entries among them still apply.
TEST_F(ToolsTest, BadFlagEntriesPastAHundredAreCountedInOneLine) {
  for (int i = 0; i < 7000; ++i) cvars::set_var.push_back("nothing" + std::to_string(i) + "=1");
  cvars::set_var.push_back("count=12");
  prismora::test::ScopedLogCapture log;
  EXPECT_FALSE(ApplySetVarFlag());
  EXPECT_EQ(count.value, 12);
  const std::vector<std::string> errors = log.Matching({"[error]"});
  // A hundred refusals, "nothing0" to "nothing99", plus one closing line that counts the other
  // 7000 - 100 = 6900. The good entry comes last, which shows that applying goes on after the
  // listing has stopped.
  ASSERT_EQ(errors.size(), 101u) << log.All().substr(0, 2000);
  EXPECT_NE(errors[99].find("'nothing99=1' refused"), std::string::npos) << errors[99];
  EXPECT_NE(errors[100].find("6900 more entries refused; only the first 100 are listed"),
            std::string::npos) << errors[100];
}

TEST_F(ToolsTest, RunCommandEntriesRunAtTheirFrame) {
  struct Case {
    const char* entry;
    uint64_t frame;
    bool ok;
    int32_t ran_with;
  };
  // The result says whether something was reported at this frame, not whether a command ran:
  // "command@400" at frame 399 is true with nothing run. Frames count from 1, so "command@0" is an
  // error, and an unknown name is reported only when its frame comes.
  const Case cases[] = {
      {"command", 1, true, 2},       {"command", 2, true, -1},  // a plain name: the first frame
      {"command@400", 399, true, -1}, {"command@400", 400, true, 2},
      {" command @ 7 ", 7, true, 2},  {"command@0", 1, false, -1},
      {"command@soon", 1, false, -1}, {"command@soon", 5, true, -1},  // reported once, at frame 1
      {"missing@3", 3, false, -1},
  };
  for (const Case& c : cases) {
    // Back to "not run", or the 2 left by an earlier case would hide a command that did not run.
    ran_with = -1;
    cvars::run_command = {c.entry};
    EXPECT_EQ(RunCommandFlag(c.frame), c.ok) << c.entry << " at " << c.frame;
    EXPECT_EQ(ran_with, c.ran_with) << c.entry << " at " << c.frame;
  }
}

TEST_F(ToolsTest, PageRequestsApplyOnTheNextServe) {
  // Requests and errors are kept outside the fixture, so this serve and the next call empty
  // whatever earlier tests left behind.
  TunablesServe();
  TunablesTakeErrors();
  TunablesSnapshot();  // the page is looking
  TunablesRequestSet("count", "40");
  // The second request is refused on its own: the 40 from the first stays in place and exactly one
  // error is left for the page to collect.
  TunablesRequestSet("count", "999");
  EXPECT_EQ(count.value, 1) << "nothing changes before the title thread serves";
  TunablesServe();
  EXPECT_EQ(count.value, 40);
  const std::vector<std::string> errors = TunablesTakeErrors();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("outside its range"), std::string::npos);
  const std::vector<NamedVarRow> rows = TunablesSnapshot();
  ASSERT_EQ(rows.size(), 8u);
  // Row 1 is count, by the order of construction in SetUp; the snapshot shows the value as it
  // stands after the serve.
  EXPECT_EQ(rows[1].value, "40");
}

}  // namespace
}  // namespace title

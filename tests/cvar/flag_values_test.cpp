// Flag values from the command line, the environment and the configuration file, and how they
// rank against each other.
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/cvar/cvar.h"
#include "tests/support/e2e.h"
#include "tests/support/log_capture.h"

namespace {

using prismora::test::ScopedLogCapture;
using prismora::test::TempDir;
using prismora::test::WriteFile;
using zev::cvar::FlagRegistrar;

// Storages for flags that exist only while a test's registrar lives.
bool g_bool = false;
// These outlive the flags and keep what the last test stored, so a test that depends on a starting
// value sets it first.
std::string g_text;
std::string g_other;
int32_t g_int = 0;

// The caller must hold on to the result, since the flag is registered only as long as the
// registrar lives. Flags made here share g_bool, so two at once would write to the same storage.
FlagRegistrar BoolFlag(const char* name) {
  return FlagRegistrar(zev::cvar::MakeBoolEntry(name, &g_bool, false, "Test", "A test bool."));
}

// Runs Init on an argument list shaped like the one main receives, and returns the positional
// arguments it leaves. The list is taken by value because argv needs writable characters that stay
// in place until Init returns.
std::vector<std::string> Parse(std::vector<std::string> args) {
  // The program name goes in before any pointer is taken: inserting moves the strings, and a short
  // string keeps its characters inside itself, so earlier pointers would dangle.
  args.insert(args.begin(), "prismora");
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // The count includes the program name but not the closing null.
  return zev::cvar::Init(static_cast<int>(args.size()), argv.data());
}

// Setting a flag is more lenient than ParseBool: a text outside the six is accepted, stores false
// and logs a warning, where ParseBool gives no value.
TEST(BoolFlag, ExactTextsOnlyAndWarnsOnUnknownText) {
  struct Case {
    const char* text;
    bool value;
    bool warns;
  };
  const Case cases[] = {
      {"1", true, false},     {"yes", true, false},   {"true", true, false},
      {"0", false, false},    {"no", false, false},   {"false", false, false},
      {"True", false, true},  {"YES", false, true},   {"banana", false, true},
      {"", false, true},
  };
  auto flag = BoolFlag("test_bool_table");
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("text \"") + c.text + "\"");
    // Starting from the opposite value makes a setter that stores nothing fail the row.
    g_bool = !c.value;
    ScopedLogCapture log;
    EXPECT_TRUE(zev::cvar::SetFlag("test_bool_table", c.text));  // the setter still accepts it
    EXPECT_EQ(g_bool, c.value);
    const auto warnings =
        log.Matching({"[warning]", "test_bool_table", std::string("\"") + c.text + "\""});
    EXPECT_EQ(warnings.size(), c.warns ? 1u : 0u) << log.All();
    // The flag reads back in one spelling whatever was set: "yes" and "1" both come back as
    // "true".
    EXPECT_EQ(*zev::cvar::GetFlag("test_bool_table"), c.value ? "true" : "false");
  }
}

// Numbers, unlike bools, refuse a bad text outright: the set returns false and the old value
// stays. An accepted text reads back in plain form, so "+12" gives "12" and "-2.5e-3" gives
// "-0.0025".
TEST(NumberFlag, TextsOfEachTypeAcceptedOrRefused) {
  // Declared before the registrars, which hold pointers to them, so that they are destroyed after
  // them.
  uint32_t size = 0;
  double scale = 0;
  FlagRegistrar int_flag(zev::cvar::MakeInt32Entry("test_num_int", &g_int, 0, "Test", "i"));
  FlagRegistrar size_flag(zev::cvar::MakeUint32Entry("test_num_size", &size, 0, "Test", "s"));
  FlagRegistrar scale_flag(zev::cvar::MakeDoubleEntry("test_num_scale", &scale, 0, "Test", "x"));
  struct Case {
    const char* flag;
    const char* text;
    const char* value;  // the flag's text afterwards; null: refused, value unchanged
  };
  const Case cases[] = {
      {"test_num_int", "-12", "-12"},
      {"test_num_int", "+12", "12"},
      {"test_num_int", "2147483648", nullptr},
      {"test_num_int", " 12", nullptr},
      {"test_num_size", "4294967295", "4294967295"},
      {"test_num_size", "-1", nullptr},
      {"test_num_scale", "0.1", "0.1"},
      {"test_num_scale", "-2.5e-3", "-0.0025"},
      {"test_num_scale", "inf", nullptr},
      {"test_num_scale", "nan", nullptr},
      {"test_num_scale", "1e309", nullptr},
      {"test_num_scale", "0,5", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.flag) + " = \"" + c.text + "\"");
    // Rows are not reset, so a refusal is measured against what the rows before it left:
    // "2147483648" must leave the "12" set just above it.
    const std::string before = *zev::cvar::GetFlag(c.flag);
    EXPECT_EQ(zev::cvar::SetFlag(c.flag, c.text), c.value != nullptr);
    EXPECT_EQ(*zev::cvar::GetFlag(c.flag), c.value ? c.value : before);
  }
}

// Only the first equals sign splits an argument, so "--test_cli_text=a=b" gives "a=b". A string
// flag takes the next argument as its value; a bool flag does so only if that is a bool text, so
// "no" is consumed while "level1" stays positional. After a bare "--" nothing is read as a flag.
TEST(CommandLine, ValueAfterEqualsOrAsNextArgument) {
  FlagRegistrar text(zev::cvar::MakeStringEntry("test_cli_text", &g_text, "", "Test", "t"));
  FlagRegistrar other(zev::cvar::MakeStringEntry("test_cli_other", &g_other, "", "Test", "o"));
  auto flag = BoolFlag("test_cli_bool");
  struct Case {
    std::vector<std::string> args;
    std::string text;
    bool flag;
    std::vector<std::string> positional;
  };
  const Case cases[] = {
      {{"--test_cli_text=a=b"}, "a=b", false, {}},
      {{"--test_cli_text", "b"}, "b", false, {}},
      {{"--test_cli_text="}, "", false, {}},
      {{"--test_cli_bool"}, "", true, {}},
      {{"--test_cli_bool", "no"}, "", false, {}},
      {{"--test_cli_bool", "level1"}, "", true, {"level1"}},
      {{"one", "--test_cli_text", "x", "two"}, "x", false, {"one", "two"}},
      {{"--", "--test_cli_text=x"}, "", false, {"--test_cli_text=x"}},
      {{"--test_cli_text"}, "", false, {}},  // no value left: reported and ignored
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    // Cleared for each row, because rows that do not set a flag expect it empty or false.
    g_text.clear();
    g_bool = false;
    EXPECT_EQ(Parse(c.args), c.positional);
    EXPECT_EQ(g_text, c.text);
    EXPECT_EQ(g_bool, c.flag);
  }
}

// Parse still passes the program name, so this also shows that the name is not returned as a
// positional.
TEST(CommandLine, NoArgumentsGivesNoPositionals) { EXPECT_TRUE(Parse({}).empty()); }

TEST(CommandLine, UnknownFlagIsReportedAndIgnored) {
  FlagRegistrar text(zev::cvar::MakeStringEntry("test_unknown_neighbour", &g_text, "", "Test", "t"));
  g_text.clear();
  ScopedLogCapture log;
  // The unknown flag goes together with its value, so "1" does not turn up as a positional, and
  // parsing carries on to the flag after it.
  const auto positional = Parse({"--no_such_flag=1", "--test_unknown_neighbour=kept"});
  EXPECT_TRUE(positional.empty());
  EXPECT_EQ(g_text, "kept");
  EXPECT_EQ(log.Matching({"[warning]", "--no_such_flag"}).size(), 1u) << log.All();
}

// A flag with a range keeps its value when given one outside it, and every source's refusal
// says the range and the value kept, naming the flag as it is written on the command line.
TEST(RangeFlag, ValuesOutsideTheRangeAreRefusedWithTheRangeSaid) {
  uint32_t frames = 512;
  FlagRegistrar flag(zev::cvar::MakeUint32RangeEntry("test_range_frames", &frames, 512, 64, 8192,
                                                     "Test", "f"));
  struct Case {
    const char* text;
    uint32_t value;  // afterwards
  };
  // Both bounds are inside the range, and each row starts from the value the last one left: 63
  // keeps 512, 64 and 8192 are taken, and the last three keep 8192.
  const Case cases[] = {{"10", 512}, {"63", 512}, {"64", 64}, {"8192", 8192}, {"8193", 8192},
                        {"-1", 8192}, {"lots", 8192}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const uint32_t before = frames;
    ScopedLogCapture log;
    Parse({std::string("--test_range_frames=") + c.text});
    EXPECT_EQ(frames, c.value);
    // A row counts as refused when the value did not move and the text is not simply that value
    // again. For "10" the value stays 512 and "512" differs from "10", so one warning is due; for
    // "64" the value moves, so none is.
    const bool refused = c.value == before && std::to_string(before) != c.text;
    const auto lines = log.Matching(
        {"[warning] Flag --test_range_frames: value \"" + std::string(c.text) +
         "\" refused; it takes a whole number from 64 to 8192; it keeps \"" +
         std::to_string(before) + "\""});
    EXPECT_EQ(lines.size(), refused ? 1u : 0u) << log.All();
  }
  // The configuration file's refusal says the same (a flag the command line has not set).
  uint32_t file_frames = 512;
  FlagRegistrar file_flag(zev::cvar::MakeUint32RangeEntry("test_range_file", &file_frames, 512, 64,
                                                          8192, "Test", "f"));
  TempDir dir;
  WriteFile(dir / "p.toml", "test_range_file = 10\n");
  ScopedLogCapture log;
  // A refused setting does not fail the load, which still returns true.
  EXPECT_TRUE(zev::cvar::LoadConfig(dir / "p.toml"));
  EXPECT_EQ(file_frames, 512u);
  EXPECT_EQ(log.Matching({"setting 'test_range_file' refused value \"10\"; it takes a whole "
                          "number from 64 to 8192; it keeps \"512\""})
                .size(),
            1u)
      << log.All();
}

// Thousands of unknown flags name the first hundred and count the rest in one line, and the
// known flag among them still takes its value.
TEST(CommandLine, UnknownFlagsPastAHundredAreCounted) {
  FlagRegistrar text(zev::cvar::MakeStringEntry("test_unknown_many", &g_text, "", "Test", "t"));
  g_text.clear();
  std::vector<std::string> args;
  for (int i = 0; i < 20'000; ++i) args.push_back("--no_such_flag_" + std::to_string(i) + "=1");
  // The known flag comes last, so it is reached only if parsing goes on after the warnings stop.
  args.push_back("--test_unknown_many=kept");
  ScopedLogCapture log;
  Parse(args);
  EXPECT_EQ(g_text, "kept");
  EXPECT_EQ(log.Matching({"[warning]", "Unknown command-line flag"}).size(), 100u);
  EXPECT_EQ(log.Matching({"--no_such_flag_99 ignored"}).size(), 1u);
  // Numbering starts at 0, so flag 99 is the hundredth and 100 the first left unnamed. The blank
  // at the end keeps the search from matching 1000 and up.
  EXPECT_TRUE(log.Matching({"--no_such_flag_100 "}).empty());
  // 20,000 unknown flags less the 100 named leave 19,900.
  EXPECT_EQ(log.Matching({"[warning]", "19900 more unknown command-line flags ignored"}).size(), 1u)
      << log.All().substr(0, 2000);
}

// A mistyped flag is named with the nearest one it could mean; a word far from every flag gets
// no guess.
TEST(CommandLine, AMisspelledFlagNamesTheNearestFlag) {
  bool shown = false;
  FlagRegistrar flag(zev::cvar::MakeBoolEntry("test_fullscreen", &shown, false, "Test", "t"));
  struct Case {
    const char* arg;
    // What follows "Unknown command-line flag " in the warning.
    const char* line;
    bool guessed;
  } cases[] = {
      {"--test_fulscreen=true", "--test_fulscreen ignored; did you mean --test_fullscreen?", true},
      {"--test_fullscren", "--test_fullscren ignored; did you mean --test_fullscreen?", true},
      {"--tset_fullscreen=1", "--tset_fullscreen ignored; did you mean --test_fullscreen?", true},
      {"--hepl", "--hepl ignored; did you mean --help?", true},
      {"--quite_unlike_any_flag=1", "--quite_unlike_any_flag ignored", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arg);
    ScopedLogCapture log;
    Parse({c.arg});
    // The nearest flag is only suggested, never set, even when the mistyped one came with "=true".
    EXPECT_FALSE(shown);
    EXPECT_EQ(log.Matching({"[warning]", std::string("Unknown command-line flag ") + c.line}).size(),
              1u)
        << log.All();
    // The check above finds its text anywhere in a line, so it would also pass for the last row if
    // a guess were added; this count rules that out.
    EXPECT_EQ(log.Matching({"did you mean"}).size(), c.guessed ? 1u : 0u) << log.All();
  }
}

// One flag set by every combination of the three sources, applied in the program's order:
// command line, then environment, then file.
TEST(Precedence, CommandLineOverEnvironmentOverFile) {
  struct Case {
    const char* name;
    bool file, env, cli;
    const char* expected;
  };
  const Case cases[] = {
      {"test_prec_none", false, false, false, "default"},
      {"test_prec_file", true, false, false, "from-file"},
      {"test_prec_env", false, true, false, "from-env"},
      {"test_prec_file_env", true, true, false, "from-env"},
      {"test_prec_cli", false, false, true, "from-cli"},
      {"test_prec_env_cli", false, true, true, "from-cli"},
      {"test_prec_all", true, true, true, "from-cli"},
  };
  TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FlagRegistrar flag(zev::cvar::MakeStringEntry(c.name, &g_text, "default", "Test", "p"));
    // g_text still holds the result of the row before, so it goes back to the default by hand.
    g_text = "default";
    // The variable is ZEV_ and the flag name in capitals: test_prec_env is read from
    // ZEV_TEST_PREC_ENV.
    std::string env_name = "ZEV_" + std::string(c.name);
    // The cast to unsigned char is needed because toupper is undefined for negative values other
    // than EOF.
    for (auto& ch : env_name) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    if (c.cli) Parse({std::string("--") + c.name + "=from-cli"});
    if (c.env) ::setenv(env_name.c_str(), "from-env", 1);
    // The variable is read during this call and removed right after it, so it cannot reach a later
    // row or test.
    zev::cvar::ApplyEnvironment();
    ::unsetenv(env_name.c_str());
    const auto file = dir / "prismora.toml";
    // The file is written for each row, empty when it is not a source, so that the setting of an
    // earlier row does not stay at the same path.
    WriteFile(file, c.file ? std::string(c.name) + " = \"from-file\"\n" : "");
    EXPECT_TRUE(zev::cvar::LoadConfig(file));
    // The strongest source is applied first, so each later one has to leave a value from a
    // stronger source alone: with all three set, the file is read last and "from-cli" still
    // stands.
    EXPECT_EQ(g_text, c.expected);
  }
}

TEST(FlagRegistrar, SecondRegistrationOfANameIsRefusedAndKeepsTheFirst) {
  FlagRegistrar first(zev::cvar::MakeStringEntry("test_twice", &g_text, "one", "Test", "first"));
  {
    // The second registrar has its own storage and lives in an inner block, so that it is
    // destroyed while the first is still registered.
    FlagRegistrar second(zev::cvar::MakeStringEntry("test_twice", &g_other, "two", "Test", "2nd"));
    EXPECT_TRUE(first.registered());
    EXPECT_FALSE(second.registered());
  }
  // The refused registrar did not remove the first one's flag when it went away.
  g_text = "one";
  // The set succeeds and lands in g_text, which shows that the name still leads to the first entry
  // and its storage.
  EXPECT_TRUE(zev::cvar::SetFlag("test_twice", "changed"));
  EXPECT_EQ(g_text, "changed");
}

TEST(FlagRegistrar, ApplyEditsTheRegisteredEntry) {
  FlagRegistrar flag(zev::cvar::MakeStringEntry("test_lifecycle", &g_text, "", "Test", "l"));
  // The edit comes after registration and is read back through ListFlags, so it has to reach the
  // registered entry and not just a copy in the registrar.
  flag.lifecycle(0);
  // Without this the test would pass when the flag is not listed at all, as the check in the loop
  // would never run.
  bool found = false;
  for (const auto& e : zev::cvar::ListFlags()) {
    if (e.name == "test_lifecycle") {
      found = true;
      EXPECT_EQ(e.lifecycle, zev::cvar::Lifecycle::kStartup);
    }
  }
  EXPECT_TRUE(found);
}

TEST(ChangeCallback, RunsAfterEachAcceptedSetWithTheNewText) {
  FlagRegistrar flag(zev::cvar::MakeInt32Entry("test_callback", &g_int, 0, "Test", "c"));
  std::vector<std::string> seen;
  // The callback writes to seen by reference, so it must be unregistered before seen goes out of
  // scope.
  const auto id = zev::cvar::RegisterChangeCallback(
      "test_callback", [&](std::string_view, std::string_view value) { seen.emplace_back(value); });
  EXPECT_TRUE(zev::cvar::SetFlag("test_callback", "7"));
  EXPECT_FALSE(zev::cvar::SetFlag("test_callback", "seven"));  // refused: no callback
  zev::cvar::UnregisterChangeCallback(id);
  // The set still succeeds once the callback is gone, but "8" is not recorded.
  EXPECT_TRUE(zev::cvar::SetFlag("test_callback", "8"));
  EXPECT_EQ(seen, std::vector<std::string>{"7"});
}

}  // namespace

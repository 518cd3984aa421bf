// The configuration file: every bad key costs only itself, with one error naming file, line and
// key, and the other settings still apply.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/cvar/config_file.h"
#include "runtime/cvar/cvar.h"
#include "runtime/cvar/toml_syntax.h"
#include "tests/support/e2e.h"
#include "tests/support/log_capture.h"

namespace {

using prismora::test::ScopedLogCapture;
using prismora::test::TempDir;
using prismora::test::WriteFile;
using zev::cvar::FlagRegistrar;

std::string g_name;
int32_t g_count = 0;
uint32_t g_size = 0;
bool g_on = false;
double g_scale = 0;

class ConfigFile : public ::testing::Test {
 protected:
  void SetUp() override {
    g_name = "default";
    g_count = 1;
    g_size = 2;
    g_on = false;
    g_scale = 1.0;
  }

  FlagRegistrar name_{zev::cvar::MakeStringEntry("cfg_name", &g_name, "default", "Test", "n")};
  FlagRegistrar count_{zev::cvar::MakeInt32Entry("cfg_count", &g_count, 1, "Test", "c")};
  FlagRegistrar size_{zev::cvar::MakeUint32Entry("cfg_size", &g_size, 2, "Test", "s")};
  FlagRegistrar on_{zev::cvar::MakeBoolEntry("cfg_on", &g_on, false, "Test", "o")};
  FlagRegistrar scale_{zev::cvar::MakeDoubleEntry("cfg_scale", &g_scale, 1.0, "Test", "x")};
  TempDir dir_;
};

TEST_F(ConfigFile, EachBadKeyLogsOneErrorAndTheRestApplies) {
  struct Case {
    const char* what;
    const char* text;
    const char* bad_key;  // named in the one error line
    int bad_line;
  };
  // Every file also sets cfg_name (first line) and cfg_on (last line), which must apply.
  const Case cases[] = {
      {"syntax error", "cfg_name = \"set\"\ncfg_count = \"unterminated\ncfg_on = true\n",
       "cfg_count", 2},
      {"value with no key", "cfg_name = \"set\"\n= 4\ncfg_on = true\n", "= 4", 2},
      {"wrong type", "cfg_name = \"set\"\ncfg_count = \"five\"\ncfg_on = true\n", "cfg_count", 2},
      {"bool as a number", "cfg_name = \"set\"\ncfg_on = true\ncfg_on2 = 1\n", "cfg_on2", 3},
      {"unknown key", "cfg_name = \"set\"\nno_such_setting = 3\ncfg_on = true\n",
       "no_such_setting", 2},
      {"negative unsigned", "cfg_name = \"set\"\ncfg_size = -4\ncfg_on = true\n", "cfg_size", 2},
      {"repeated key", "cfg_name = \"set\"\ncfg_on = true\ncfg_name = \"again\"\n", "cfg_name", 3},
      {"unknown key in a table", "cfg_name = \"set\"\ncfg_on = true\n[Test]\nnope = 1\n", "nope",
       4},
      // A table header whose key starts with neither a key character nor a quote: the parser's
      // own assertions must not stop a debug build on it.
      {"header key of a comma", "cfg_name = \"set\"\ncfg_on = true\n[,a]\n", "[,a]", 3},
      // Non-ASCII where the parser looks for white space: its table of such characters is
      // undefined behaviour for most of them, so the line is refused before it is parsed.
      {"a key that is not ASCII", "cfg_name = \"set\"\n\xc3\xa9 = 2\ncfg_on = true\n", "\xc3\xa9",
       2},
      {"a letter after a value", "cfg_name = \"set\"\ncfg_count = 3 \xc3\xa9\ncfg_on = true\n",
       "cfg_count", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    const auto file = dir_ / "prismora.toml";
    WriteFile(file, c.text);
    ScopedLogCapture log;
    EXPECT_TRUE(zev::cvar::LoadConfig(file));
    EXPECT_EQ(g_name, "set");
    EXPECT_TRUE(g_on);
    EXPECT_EQ(g_count, 1);
    EXPECT_EQ(g_size, 2u);
    const auto errors = log.Matching({"[error]"});
    ASSERT_EQ(errors.size(), 1u) << log.All();
    EXPECT_NE(errors[0].find("prismora.toml:" + std::to_string(c.bad_line) + ":"),
              std::string::npos)
        << errors[0];
    EXPECT_NE(errors[0].find(std::string("'") + c.bad_key + "'"), std::string::npos) << errors[0];
  }
}

// A file of mostly garbage lists its first hundred bad lines and counts the rest in one line, so
// it can neither flood the log nor slow the start; the settings among the garbage still apply.
TEST_F(ConfigFile, BadLinesPastTheFirstHundredAreCountedInOneLine) {
  std::string text = "cfg_name = \"set\"\n";
  for (int i = 0; i < 150; ++i) text += "bad line " + std::to_string(i) + " = = =\n";
  text += "cfg_on = true\n";
  const auto file = dir_ / "prismora.toml";
  WriteFile(file, text);
  ScopedLogCapture log;
  EXPECT_TRUE(zev::cvar::LoadConfig(file));
  EXPECT_EQ(g_name, "set");
  EXPECT_TRUE(g_on);
  const auto errors = log.Matching({"[error]"});
  ASSERT_EQ(errors.size(), 101u) << log.All();
  EXPECT_NE(errors[99].find("prismora.toml:101: syntax error at 'bad line 99'"), std::string::npos)
      << errors[99];
  EXPECT_NE(errors[100].find("prismora.toml: 50 more bad lines are ignored"), std::string::npos)
      << errors[100];
}

// The settings under a refused table header are that header's: they go with it, without a line
// each, and neither land in the table above nor at the top level. The next header starts anew.
TEST_F(ConfigFile, ARefusedHeaderTakesItsSettingsAlong) {
  std::string refused = "[a";
  for (int part = 0; part < 64; ++part) refused += ".a";  // 65 parts
  refused += "]";
  struct Case {
    const char* what;
    std::string header;
    const char* shown = nullptr;  // how the error line shows the header, when asked
  };
  const Case cases[] = {
      {"a key of 65 parts", refused},
      {"a header with a comment after it", "[Test.a b]  # two words"},
      {"a table given twice", "[Test]\ncfg_size = 7\n[Test]"},
      // However the header is broken, what is under it was written for it.
      {"a header with no closing bracket", "[Test"},
      {"a header with no closing bracket and a comment", "[Test  # closed later"},
      {"an array-of-tables header with one closing bracket", "[[Test]"},
      {"an array-of-tables header with none", "[[Test"},
      {"text after the header", "[Test] cfg_on"},
      {"a value after the header", "[Test] = 1"},
      {"an empty header", "[]"},
      {"a lone bracket", "["},
      // Refused for characters nobody sees: still a header, and the error line shows them.
      {"a byte-order mark before a later header", "\xEF\xBB\xBF[Test]", "'\\xEF\\xBB\\xBF[Test]'"},
      {"a zero-width space before it", "\xE2\x80\x8B[Test]", "'\\xE2\\x80\\x8B[Test]'"},
      {"a no-break space and a space before it", "\xC2\xA0 [Test]", "'\\xC2\\xA0 [Test]'"},
      {"a zero-width space in it", "[Te\xE2\x80\x8Bst]", "'[Te\\xE2\\x80\\x8Bst]'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    const auto file = dir_ / "prismora.toml";
    const std::string text = "cfg_scale = 2.0\n" + c.header +
                             "\ncfg_name = \"under it\"\ncfg_count = 9\n[Other]\ncfg_on = true\n";
    WriteFile(file, text);
    ScopedLogCapture log;
    EXPECT_TRUE(zev::cvar::LoadConfig(file));
    EXPECT_EQ(g_scale, 2.0);
    EXPECT_EQ(g_name, "default");
    EXPECT_EQ(g_count, 1);
    EXPECT_TRUE(g_on) << "a header after it is read";
    const auto errors = log.Matching({"[error]"});
    ASSERT_EQ(errors.size(), 1u) << log.All();
    EXPECT_NE(errors[0].find("the table and the settings under it are ignored"), std::string::npos)
        << errors[0];
    if (c.shown) {
      EXPECT_NE(errors[0].find(c.shown), std::string::npos) << errors[0];
    }
  }
}

TEST_F(ConfigFile, ValuesOfEveryTypeAndCategoryTablesApply) {
  const auto file = dir_ / "prismora.toml";
  WriteFile(file,
            "cfg_count = -3\ncfg_scale = 0.1234567891\n[Test]\ncfg_size = 4000000000\n"
            "cfg_on = \"yes\"\n[log_levels]\ncore = \"debug\"\n");
  ScopedLogCapture log;
  EXPECT_TRUE(zev::cvar::LoadConfig(file));
  EXPECT_EQ(g_count, -3);
  EXPECT_EQ(g_scale, 0.1234567891);  // no digits lost on the way through text
  EXPECT_EQ(g_size, 4000000000u);
  EXPECT_TRUE(g_on);
  EXPECT_TRUE(log.Matching({"[error]"}).empty()) << log.All();  // log_levels is another reader's
}

// Several editors save UTF-8 with a byte-order mark (EF BB BF) before the first line: the file
// reads as it would without it, its first line included.
TEST_F(ConfigFile, OneLeadingByteOrderMarkIsSkipped) {
  struct Case {
    const char* what;
    const char* text;  // after the mark
  };
  const Case cases[] = {
      {"a setting first", "cfg_name = \"set\"\n[log_levels]\ncore = \"debug\"\n"},
      // The header was refused as not ASCII, and the setting under it read as a top-level one.
      {"a table header first", "[log_levels]\ncore = \"debug\"\n[Test]\ncfg_name = \"set\"\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    const auto file = dir_ / "prismora.toml";
    WriteFile(file, std::string("\xEF\xBB\xBF") + c.text);
    ScopedLogCapture log;
    const zev::cvar::ConfigFile config = zev::cvar::ReadConfigFile(file);
    EXPECT_TRUE(zev::cvar::ApplyConfig(config));
    EXPECT_EQ(g_name, "set");
    EXPECT_TRUE(config.problems.empty()) << config.problems.front().what;
    const toml::table* levels = config.Section("log_levels");
    ASSERT_NE(levels, nullptr);
    EXPECT_EQ((*levels)["core"].value<std::string>(), "debug");
    EXPECT_TRUE(log.Matching({"[error]"}).empty()) << log.All();
  }
}

TEST_F(ConfigFile, UnreadableFileIsOneErrorAndChangesNothing) {
  const auto folder = dir_ / "prismora.toml";
  std::filesystem::create_directories(folder);
  ScopedLogCapture log;
  EXPECT_FALSE(zev::cvar::LoadConfig(folder));
  EXPECT_EQ(g_name, "default");
  EXPECT_EQ(log.Matching({"[error]", "prismora.toml"}).size(), 1u) << log.All();
}

TEST_F(ConfigFile, SaveWritesChangedFlagsAndKeepsOtherReadersTables) {
  const auto file = dir_ / "prismora.toml";
  WriteFile(file, "[log_levels]\ncore = \"debug\"\n");
  g_name = "saved name";
  g_scale = 2.5;
  ASSERT_TRUE(zev::cvar::SaveConfig(file));
  g_name = "default";
  g_scale = 1.0;
  ScopedLogCapture log;
  EXPECT_TRUE(zev::cvar::LoadConfig(file));
  EXPECT_EQ(g_name, "saved name");
  EXPECT_EQ(g_scale, 2.5);
  const auto saved = zev::cvar::ParseConfigFile(file, nullptr);
  ASSERT_TRUE(saved);
  EXPECT_EQ((*saved)["log_levels"]["core"].value<std::string>(), "debug");
  EXPECT_TRUE(log.Matching({"[error]"}).empty()) << log.All();
}

}  // namespace

namespace {

// The checker's first fault in the text is on that line; 0: it finds none.
void ExpectFaultLine(const char* what, std::string_view text, uint32_t fault_line) {
  SCOPED_TRACE(what);
  const auto fault = zev::cvar::FindTomlSyntaxFault(text);
  if (fault_line == 0) {
    EXPECT_FALSE(fault.has_value()) << fault->line << ": " << fault->description;
  } else {
    ASSERT_TRUE(fault.has_value());
    EXPECT_EQ(fault->line, fault_line) << fault->description;
  }
}

// Where the checker refuses a non-ASCII character before the parser sees it: only where TOML
// allows none (the parser would test it for white space); strings and comments keep theirs, and
// no byte sequence reaches the parser's test (the sanitizers catch one that does).
TEST(TomlSyntaxCheck, RefusesNonAsciiOnlyOutsideStringsAndComments) {
  struct Case {
    const char* what;
    const char* text;
    uint32_t fault_line;  // 0: parses
  };
  const Case cases[] = {
      {"in a basic string", "a = \"Zo\xc3\xab\"\n", 0},
      {"after an escaped quote", "a = \"x\\\"\xc3\xab\"\n", 0},
      {"in a literal string", "a = 'Zo\xc3\xab'\n", 0},
      {"in a multi-line basic string", "a = \"\"\"\nZo\xc3\xab\"\"\"\n", 0},
      {"in a multi-line literal string", "a = '''\nZo\xc3\xab'''\n", 0},
      {"after a string closed by five quotes", "a = \"\"\"x\"\"\"\"\" # \xc3\xab\n", 0},
      {"in a comment", "a = 1 # Zo\xc3\xab\n", 0},
      {"a key", "a = 1\n\xc3\xa9 = 2\n", 2},
      {"after a value", "a = 1\nb = 2 \xc3\xa9\n", 2},
      {"a table header", "[\xc3\xa9]\n", 1},
      {"after a line-ending backslash", "a = \"\"\"x\\\n\n  \xc3\xa9\"\"\"\n", 3},
      {"after a string closed on its line", "a = \"x\" \xc3\xa9\n", 1},
      // The parser takes the quote after a number for code, where the scan saw a string.
      {"in what a quote after a number opens", "xuid = 4\"5\xca\xbfn", 1},
      {"same, a line down", "a = 1\nb = 4\"\xc2\xa0\"\n", 2},
      {"a string's bytes that are not UTF-8", "a = \"caf\xe9\"\n", 1},
      {"a comment's bytes that are not UTF-8", "a = 1\n# \xff\n", 2},
      {"a surrogate in a string", "a = \"\xed\xa0\x80\"\n", 1},
  };
  for (const Case& c : cases) ExpectFaultLine(c.what, c.text, c.fault_line);
}

// The parser recurses once per part of a dotted key: a key of thousands of parts is refused
// before it sees it (the stack would overflow), while every key and value a person writes parses.
TEST(TomlSyntaxCheck, RefusesKeysTheParserCannotTake) {
  auto dotted = [](size_t parts) {
    std::string key = "a";
    for (size_t i = 1; i < parts; ++i) key += ".a";
    return key;
  };
  auto quoted = [](size_t parts) {
    std::string key = "'a'";
    for (size_t i = 1; i < parts; ++i) key += ".\"a\"";
    return key;
  };
  std::string floats = "x = [1.5";
  for (int i = 0; i < 200; ++i) floats += ", 1.5";
  floats += "]\n";
  struct Case {
    const char* what;
    std::string text;
    uint32_t fault_line;  // 0: parses
  };
  const Case cases[] = {
      {"64 parts", dotted(64) + " = 1\n", 0},
      {"65 parts", "b = 1\n" + dotted(65) + " = 1\n", 2},
      {"50,000 parts", dotted(50000) + " = 1\n", 1},
      {"a header of 64 parts", "[" + dotted(64) + "]\n", 0},
      {"a header of 120,000 parts", "[" + dotted(120000) + "]\nb = 1\n", 1},
      {"an array-of-tables header", "[[" + dotted(100) + "]]\n", 1},
      {"quoted parts", "b = 1\n" + quoted(100) + " = 1\n", 2},
      {"a key in an inline table", "t = { " + dotted(100) + " = 1 }\n", 1},
      {"dots in a string value", "a = \"" + std::string(5000, '.') + "\"\n", 0},
      {"many floats on a line", floats, 0},
      {"a key of 1024 bytes", std::string(1024, 'k') + " = 1\n", 0},
      {"a key of 1025 bytes", std::string(1025, 'k') + " = 1\n", 1},
      {"a header of 1025 bytes", "[" + std::string(1025, 'k') + "]\n", 1},
      {"a long string value", "a = \"" + std::string(5000, 'v') + "\"\n", 0},
      {"a long array value", "a = [\"" + std::string(5000, 'v') + "\"]\n", 0},
  };
  for (const Case& c : cases) ExpectFaultLine(c.what, c.text, c.fault_line);
}

// The tolerant parse drops such a line alone (a header with the settings under it): the
// settings around it still apply.
TEST(TomlSyntaxCheck, AKeyOfFiftyThousandPartsCostsOnlyItsLine) {
  std::string key = "a";
  for (int i = 1; i < 50000; ++i) key += ".a";
  std::vector<zev::cvar::ConfigProblem> problems;
  const auto root = zev::cvar::ParseConfigText("first = 1\n" + key + " = 2\nlast = 3\n[" + key +
                                                   "]\nunder = 4\n",
                                               "deep.toml", &problems);
  ASSERT_TRUE(root.has_value());
  EXPECT_EQ((*root)["first"].value<int64_t>(), 1);
  EXPECT_EQ((*root)["last"].value<int64_t>(), 3);
  EXPECT_EQ(root->size(), 2u) << "the header's setting went with it";
  ASSERT_EQ(problems.size(), 2u);
  EXPECT_EQ(problems[0].line, 2u);
  EXPECT_EQ(problems[1].line, 4u);
  EXPECT_NE(problems[0].what.find("dotted parts"), std::string::npos) << problems[0].what;
}

}  // namespace

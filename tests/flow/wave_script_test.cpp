// The wave-script language: the line grammar, the walk over a script's lines, the words and
// numbers of the arguments, what each command counts and makes, and the content check that
// refuses a faulty script with its line. Commands run on the spawning tests' fake constructors.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "flow/script_commands.h"
#include "flow/script_load.h"
#include "tests/spawning/spawn_fixtures.h"
#include "wave_script/script_args.h"
#include "wave_script/script_text.h"
#include "wave_script/script_words.h"

namespace wave_script_test {
namespace {

using spawn_test::made;
using title::ScriptArgs;

// Expected name and value of one argument. Holding them as std::string makes EXPECT_EQ compare the
// characters and not the addresses of the tokeniser's stored text.
struct Pair {
  std::string name, value;
};

// Each row checks the return value, the word and the pairs separately, because a failing line
// still leaves in args what was read before the fault: "wait(2)" returns 0 yet has the word
// "wait".
TEST(ScriptTokenise, LinesAndWhatTheyHold) {
  struct Case {
    const char* what;
    std::string line;
    int32_t ok;
    std::string word;
    std::vector<Pair> pairs;
  };
  // One argument more than a line may hold: k0 to k16. The names all differ, so the row fails on
  // the number of arguments and not on a repeated key.
  std::string seventeen = "scatter";
  for (int i = 0; i < 17; ++i) seventeen += " k" + std::to_string(i) + "(1)";
  std::string sixteen = "scatter";
  for (int i = 0; i < 16; ++i) sixteen += " k" + std::to_string(i) + "(1)";
  // Shared by two rows: the line of sixteen, and the line of seventeen, which fails but keeps its
  // first sixteen pairs.
  std::vector<Pair> sixteen_pairs;
  for (int i = 0; i < 16; ++i) sixteen_pairs.push_back({"k" + std::to_string(i), "1"});
  // The rules the rows fix: a value runs from its bracket to the next ")" and is kept as written,
  // spaces included. Spaces may stand before a bracket and between arguments, but a tab between
  // arguments fails the line, although a line of nothing but blanks and tabs passes. A line whose
  // first visible character cannot start a word passes with an empty word.
  const Case cases[] = {
      {"blank", "   \t ", 1, "", {}},
      {"empty", "", 1, "", {}},
      {"word alone", "  wait", 1, "wait", {}},
      {"word and pairs", "scatter count(3) type(Chaser)", 1, "scatter",
       {{"count", "3"}, {"type", "Chaser"}}},
      {"value keeps spaces and punctuation", "ring near( 1, 2 ;x )", 1, "ring",
       {{"near", " 1, 2 ;x "}}},
      {"empty value", "edge side()", 1, "edge", {{"side", ""}}},
      {"space before the bracket", "edge side  (N)", 1, "edge", {{"side", "N"}}},
      {"a name right after a bracket", "edge side(N)type(Chaser)", 1, "edge",
       {{"side", "N"}, {"type", "Chaser"}}},
      {"punctuation first: no word, no fault", "#scatter count(3)", 1, "", {}},
      {"sixteen arguments fit", sixteen, 1, "scatter", sixteen_pairs},
      {"a seventeenth fails the line", seventeen, 0, "scatter", sixteen_pairs},
      {"word then bracket", "wait(2)", 0, "wait", {}},
      {"garbage after the word", "wait ,seconds(2)", 0, "wait", {}},
      {"name without value", "wait seconds", 0, "wait", {}},
      {"bracket last", "wait seconds(", 0, "wait", {}},
      {"no closing bracket", "wait seconds(2", 0, "wait", {}},
      {"tab between arguments", "wait\tseconds(2)", 0, "wait", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh ScriptArgs for each row, so that no word or pair of an earlier line can satisfy the
    // checks.
    ScriptArgs args;
    EXPECT_EQ(title::script_tokenise(args, c.line.data(), c.line.data() + c.line.size()), c.ok);
    EXPECT_EQ(args.word, c.word);
    // An ASSERT, because the loop below indexes args.pairs by the expected size and would read
    // entries that were not filled if fewer came back.
    ASSERT_EQ(args.count, static_cast<int32_t>(c.pairs.size()));
    for (size_t i = 0; i < c.pairs.size(); ++i) {
      EXPECT_EQ(args.pairs[i].name, c.pairs[i].name);
      EXPECT_EQ(args.pairs[i].value, c.pairs[i].value);
    }
  }
}

// The word and the pairs share one store of 512 characters, closing zeros included. The three
// parts fill it exactly, overflow it by the word, and overflow it by the pairs.
TEST(ScriptTokenise, TheTextStoreBoundsWordsAndPairs) {
  ScriptArgs args;
  const std::string long_word(511, 'w');
  EXPECT_EQ(title::script_args_set_word(args, long_word.data(), 511), 1) << "511 + zero fit";
  EXPECT_EQ(args.used, 512);
  // Even a one-letter name with an empty value finds no room after the 512 used. The refusal must
  // leave count at 0, so that no half-stored pair is seen.
  EXPECT_EQ(title::script_args_add_pair(args, "a", 1, "", 0), 0) << "the store is full";
  EXPECT_EQ(args.count, 0);

  ScriptArgs too_long;
  // 512 letters and the zero need 513 places, one too many. Unlike a pair that does not fit, this
  // returns 1: with an empty word the line is treated like one that holds no command.
  const std::string line = std::string(512, 'w') + " count(3)";
  EXPECT_EQ(title::script_tokenise(too_long, line.data(), line.data() + line.size()), 1);
  EXPECT_STREQ(too_long.word, "") << "a word that does not fit is dropped; the line is ignored";

  ScriptArgs full;
  // The two values alone come to 1000 characters against a store of 512, so the line cannot fit
  // although it has just two arguments.
  const std::string value(500, 'v');
  const std::string big = "scatter a(" + value + ") b(" + value + ")";
  EXPECT_EQ(title::script_tokenise(full, big.data(), big.data() + big.size()), 0)
      << "pairs that overflow the store fail the line";
}

// Lookup goes by name and stops at the first match, so count(3) hides count(9). An absent key is
// no error here: it reads as empty text, and from that as 0 or false.
TEST(ScriptArguments, FirstValueWinsAndAbsentKeysReadEmpty) {
  const std::string line = "scatter count(3) count(9) near(2.5)";
  ScriptArgs args;
  ASSERT_EQ(title::script_tokenise(args, line.data(), line.data() + line.size()), 1);
  EXPECT_EQ(title::script_arg_int(args, "count"), 3);
  EXPECT_EQ(title::script_has_name(args, "count"), 1);
  EXPECT_EQ(title::script_has_name(args, "far"), 0);
  EXPECT_STREQ(title::script_find_name(args, "far"), "");
  // This compares addresses, where the line above compares text: an absent key gives the one
  // shared empty string.
  EXPECT_EQ(title::script_find_name(args, "far"), title::kScriptEmptyText);
  EXPECT_EQ(title::script_arg_int(args, "far"), 0);
  EXPECT_EQ(title::script_arg_float(args, "near"), 2.5f);
  // The value 3 must come back as exactly 1, so the result is a flag and not the number.
  EXPECT_EQ(title::script_arg_bool(args, "count"), 1);
  EXPECT_EQ(title::script_arg_bool(args, "far"), 0);
}

// The return value says whether the whole text was a number in range, and the output is written
// either way. "12x" gives 12 and false.
TEST(ScriptArguments, NumbersReadAsAPrefixWithoutOverflow) {
  struct IntCase {
    const char* text;
    int32_t value;
    bool clean;
  };
  // Out-of-range integers stop at the nearest limit. 2147483647 and 2147483648 both give
  // 2147483647, and the return value alone tells the exact one from the clamped one.
  const IntCase ints[] = {
      {"12", 12, true},          {" -7 ", -7, true},
      {"+4", 4, true},           {"12x", 12, false},
      {"x12", 0, false},         {"", 0, false},
      {"2147483647", 2147483647, true},
      {"-2147483648", std::numeric_limits<int32_t>::min(), true},
      {"2147483648", 2147483647, false},
      {"99999999999999999999", 2147483647, false},
      {"-99999999999999999999", std::numeric_limits<int32_t>::min(), false},
  };
  for (const IntCase& c : ints) {
    SCOPED_TRACE(c.text);
    // Starting at -1 shows that unreadable text really stores 0 and does not leave the variable
    // untouched.
    int32_t v = -1;
    EXPECT_EQ(title::script_read_int(c.text, &v), c.clean);
    EXPECT_EQ(v, c.value);
  }
  struct FloatCase {
    const char* text;
    float value;
    bool clean;
  };
  // Floats differ from integers on overflow: "1e99" gives 0 and not a largest value, and the words
  // "inf" and "nan" are refused, so no non-finite number can come out of these texts.
  const FloatCase floats[] = {
      {"2.5", 2.5f, true},  {" -0.25", -0.25f, true}, {"+3", 3.0f, true},
      {"1e2", 100.0f, true}, {"4m", 4.0f, false},     {"", 0.0f, false},
      {"1e99", 0.0f, false}, {"inf", 0.0f, false},     {"nan", 0.0f, false},
  };
  for (const FloatCase& c : floats) {
    SCOPED_TRACE(c.text);
    float v = -1.0f;
    EXPECT_EQ(title::script_read_float(c.text, &v), c.clean);
    EXPECT_EQ(v, c.value);
  }
  // The decimal point is the script's, whatever the process locale says.
  const std::string old = std::setlocale(LC_NUMERIC, nullptr);
  // German writes the decimal point as a comma, so a reader that follows the locale would stop at
  // "2" in "2.5". Where this locale is not installed, setlocale returns null and the check is
  // passed over.
  if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr) {
    float v = 0.0f;
    EXPECT_TRUE(title::script_read_float("2.5", &v));
    EXPECT_EQ(v, 2.5f);
  }
  // The locale belongs to the whole process, so it is put back for the tests that follow. The old
  // name was copied into a string because a later setlocale call may overwrite the text it
  // returned.
  std::setlocale(LC_NUMERIC, old.c_str());
}

TEST(ScriptWords, TypeWordsPlacesAndSides) {
  int32_t n = 0;
  const title::ScriptTypeWord* words = title::script_type_words(&n);
  // Stops here if the table's size changes, since the loop below reads order[i] for each of its n
  // entries.
  ASSERT_EQ(n, 25) << "the no-enemy word and 24 type words";
  // The spawn code of each word in table order. 12 and 16 stand twice because two words share each
  // of them; 13, 23 and 24 have no word, so a script cannot name them.
  const int32_t order[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 12,
                           14, 15, 16, 16, 17, 18, 19, 20, 21, 22, 25};
  for (int32_t i = 0; i < n; ++i) {
    EXPECT_EQ(title::spawn_code_number(words[i].code), order[i]) << words[i].word;
  }

  struct Case {
    std::string value;
    int32_t code;
  };
  // Type words are matched with their case. An unknown word, an empty one and None all give 0, so
  // the code cannot tell a misspelling from a deliberate None; script_check_text makes that
  // distinction.
  const Case types[] = {{"Chaser", 2}, {"Drifter", 12}, {"Gate", 16}, {"ArcGuard", 25},
                        {"None", 0},   {"chaser", 0},   {"", 0},      {"Nothing", 0}};
  for (const Case& c : types) {
    const std::string line = "x type(" + c.value + ")";
    ScriptArgs args;
    ASSERT_EQ(title::script_tokenise(args, line.data(), line.data() + line.size()), 1);
    EXPECT_EQ(title::spawn_code_number(title::script_keyword_code(args, "type")), c.code)
        << c.value;
  }
  // Sides are looser than types and places: an initial or the full word, in either case. Anything
  // else gives -1, because 0 is already north.
  const Case sides[] = {{"N", 0}, {"south", 1}, {"e", 2}, {"West", 3}, {"X", -1}, {"", -1}};
  for (const Case& c : sides) EXPECT_EQ(title::script_side_code(c.value.c_str()), c.code) << c.value;
  EXPECT_EQ(title::script_place_code("North"), 0);
  EXPECT_EQ(title::script_place_code("Centre"), 8);
  EXPECT_EQ(title::script_place_code("Player"), 10);
  // Place words are matched with their case, unlike sides.
  EXPECT_EQ(title::script_place_code("player"), -1);
}

// The expected value is a fixed worth per code times the count: code 4 is worth 3, so two give 6,
// and code 12 is worth 4, so five give 20. Codes outside the known range are worth 0.
TEST(ScriptWords, ExpectedValueByCode) {
  struct Case {
    int32_t code, count, value;
  };
  // The last rows hold the edges: a negative count passes through the product (2 x -3 = -6), and a
  // product too large for int32_t, 8 times its maximum, stops at the maximum and does not wrap.
  const Case cases[] = {
      {4, 2, 6},  {10, 1, 3}, {16, 1, 3}, {17, 1, 3}, {18, 1, 3}, {5, 3, 15}, {6, 1, 8},
      {11, 1, 8}, {7, 4, 4},  {14, 1, 1}, {8, 1, 6},  {12, 5, 20}, {9, 9, 0}, {13, 1, 0},
      {15, 1, 0}, {19, 1, 0}, {21, 1, 0}, {23, 1, 0}, {1, 1, 2},  {2, 1, 2},  {3, 1, 2},
      {20, 1, 2}, {22, 1, 2}, {24, 1, 2}, {25, 1, 2}, {0, 5, 0},  {26, 5, 0}, {-1, 5, 0},
      {2, -3, -6},
      {6, std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max()},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(title::script_expected_value(title::spawn_code_from_number(c.code), c.count), c.value)
        << "code " << c.code;
  }
}

TEST(ScriptLines, EveryLineEndingAndCommentsWalkTheSameLines) {
  struct Case {
    const char* what;
    const char* text;
    std::vector<std::pair<int32_t, std::string>> lines;
  };
  // A call with an empty range is still possible: a line holding just a comment and an empty first
  // line both reach the callback, so callers must accept s == e.
  const Case cases[] = {
      {"empty", "", {}},
      {"LF", "a\nb\n", {{1, "a"}, {2, "b"}}},
      {"CRLF", "a\r\nb\r\n", {{1, "a"}, {2, "b"}}},
      {"CR", "a\rb", {{1, "a"}, {2, "b"}}},
      {"blank lines keep the numbers", "a\n\n\r\nb", {{1, "a"}, {4, "b"}}},
      {"comment", "a ; b\n;c\nd", {{1, "a "}, {2, ""}, {3, "d"}}},
      {"leading newline", "\na", {{1, ""}, {2, "a"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::pair<int32_t, std::string>> seen;
    // The callback gets a range into the script text with no zero at its end, so the line is
    // copied by its two pointers.
    title::script_for_each_line(c.text, [&](const char* s, const char* e, int32_t line) {
      seen.emplace_back(line, std::string(s, e));
    });
    EXPECT_EQ(seen, c.lines);
  }
}

// Loading reads commands into script_commands; the parser's reports are counted.
class ScriptLoad : public spawn_test::SpawnTest {
 protected:
  void SetUp() override {
    SpawnTest::SetUp();
    // The report count is global and keeps adding up, so each test starts it from zero.
    title::script_parse_error_count_clear();
  }
  void TearDown() override {
    // The loaded commands are global too and would otherwise outlive the test.
    title::script_commands_clear();
    SpawnTest::TearDown();
  }
  // There is no bounds check: a test must first assert what Loaded returned.
  static title::ScriptCommand* Command(int32_t i) { return title::script_commands.items[i]; }
  // Tests call this repeatedly without clearing and expect the count of the newest text alone, so
  // a load has to replace the earlier commands and not append to them.
  static int32_t Loaded(const char* text) {
    title::script_load_text(7, text);
    return title::script_commands.count;
  }
};

TEST_F(ScriptLoad, TextsWithoutCommandsLoadNothingAndReportNothing) {
  // The last text holds two lines that start with punctuation. The tokeniser passes them with an
  // empty word, so the loader ignores them silently, while script_check_text reports such a line
  // as a fault.
  for (const char* text : {"", "; only a comment\n;another", "\n\n\r\n\r", "   \n\t\n",
                           "#not a command\n-2 wait\n"}) {
    EXPECT_EQ(Loaded(text), 0) << text;
  }
  EXPECT_EQ(title::script_parse_error_count(), 0);
}

TEST_F(ScriptLoad, BadLinesAreReportedAndSkipped) {
  struct Case {
    const char* what;
    const char* text;
    int32_t commands, reports;
  };
  // A good line after a bad one must still load, so one fault costs one line and not the rest of
  // the script. A count out of bounds is milder: it is reported, but its command is kept with a
  // clamped count.
  const Case cases[] = {
      {"word then garbage", "wait ,seconds(1)\nwait seconds(1)", 1, 1},
      {"unknown command", "spawn type(Chaser)\nwait seconds(1)", 1, 1},
      {"case counts", "Wait seconds(1)", 0, 1},
      {"word then bracket", "wait(2)", 0, 1},
      {"count beyond the bound is clamped and reported", "scatter count(2000000000) type(Chaser)",
       1, 1},
      {"a negative count too", "ring count(-5) type(Chaser) near(50)", 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    title::script_parse_error_count_clear();
    EXPECT_EQ(Loaded(c.text), c.commands);
    EXPECT_EQ(title::script_parse_error_count(), c.reports);
  }
  // The rows above see just that the line was kept and reported; this shows the value it was kept
  // with.
  Loaded("scatter count(2000000000) type(Chaser)");
  EXPECT_EQ(Command(0)->count(), title::kScriptCountMax);
}

TEST_F(ScriptLoad, FieldsAndTheirInitialValues) {
  // Nine lines must give nine commands in the same order, because the casts below pick each
  // command's class by its index. A skipped line would shift them and make the casts undefined.
  ASSERT_EQ(Loaded("scatter count(4) type(Dodger)\n"
                   "scatter count(2) type(Chaser) near(10) far(20) near(99)\n"
                   "wait seconds(2.5)\n"
                   "wait\n"
                   "edge side(s) type(Wanderer) formation(2)\n"
                   "ring count(6) type(Chaser) near(80) place(Centre) angle(90)\n"
                   "ring count(6) type(Chaser) near(80) place(North)\n"
                   "cluster type(Splitter) place(Corner) near(40) count(3)\n"
                   "cluster type(Splitter) place(Nowhere) count(3)\n"),
            9);
  const auto* s0 = static_cast<title::ScriptScatterCommand*>(Command(0));
  EXPECT_EQ(s0->near_, title::kSpawnClearance);
  EXPECT_EQ(s0->far_, title::kScatterFar);
  EXPECT_EQ(s0->code_, title::kSpawnDodger);
  const auto* s1 = static_cast<title::ScriptScatterCommand*>(Command(1));
  // near(99) at the end of the line is ignored: the first value given wins here as well.
  EXPECT_EQ(s1->near_, 10.0f);
  EXPECT_EQ(s1->far_, 20.0f);
  EXPECT_EQ(static_cast<title::ScriptWaitCommand*>(Command(2))->seconds_, 2.5f);
  EXPECT_EQ(static_cast<title::ScriptWaitCommand*>(Command(3))->seconds_, 0.0f);
  const auto* e = static_cast<title::ScriptEdgeCommand*>(Command(4));
  EXPECT_EQ(e->side_, 1);
  EXPECT_EQ(e->formation_, 2);
  const auto* r0 = static_cast<title::ScriptRingCommand*>(Command(5));
  EXPECT_EQ(r0->anchor_, 1);
  // Scripts give degrees and the command keeps radians: 90 becomes pi / 2.
  EXPECT_NEAR(r0->start_angle_, 1.5707963f, 1e-6f);
  EXPECT_EQ(static_cast<title::ScriptRingCommand*>(Command(6))->anchor_, 0)
      << "a place other than Player or Centre leaves the lead player";
  EXPECT_EQ(static_cast<title::ScriptClusterCommand*>(Command(7))->place_, title::kPlaceCorner);
  // An unknown place loads as -1 with no report, as the final check of this test shows. The
  // content check is what refuses such a word.
  EXPECT_EQ(static_cast<title::ScriptClusterCommand*>(Command(8))->place_, -1);
  EXPECT_EQ(title::script_parse_error_count(), 0);
}

TEST_F(ScriptLoad, CountsAndExpectedValuesPerCommand) {
  struct Case {
    const char* line;
    int32_t count, value;
  };
  // The value is the count times the type's worth: five Chargers at 8 give 40. An edge's count
  // comes from its side, 29 for N and S and 19 for E and W. Formations 1 and 2 take half of that,
  // rounded down: 29 / 2 = 14 and 19 / 2 = 9. Without a known side the count is 0.
  const Case cases[] = {
      {"scatter count(5) type(Charger)", 5, 40},
      {"scatter count(0) type(Charger)", 0, 0},
      {"scatter count(5)", 5, 0},
      {"wait seconds(9)", 0, 0},
      {"edge side(N) type(Chaser)", 29, 58},
      {"edge side(S) type(Chaser) formation(1)", 14, 28},
      {"edge side(e) type(Chaser) formation(0)", 19, 38},
      {"edge side(W) type(Chaser) formation(2)", 9, 18},
      {"edge side(N) type(Chaser) formation(-1)", 29, 58},
      // A formation beyond 2 makes a whole line, and is counted as one.
      {"edge side(N) type(Chaser) formation(3)", 29, 58},
      {"edge side(Q) type(Chaser)", 0, 0},
      {"edge type(Chaser)", 0, 0},
      {"ring count(8) type(Wanderer) near(100)", 8, 32},
      {"cluster count(3) type(Attractor)", 3, 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    ASSERT_EQ(Loaded(c.line), 1);
    EXPECT_EQ(Command(0)->count(), c.count);
    EXPECT_EQ(Command(0)->expected_value(), c.value);
  }
}

// count() is worked out without spawning anything, so it has to agree with what execute() then
// makes. This runs both on the same command.
TEST_F(ScriptLoad, EachCommandMakesWhatItCounts) {
  // The ring with place(Player) needs a lead player to stand around.
  AddPlayer({100.0f, 50.0f});
  struct Case {
    const char* line;
    size_t made;
    int32_t code;
  };
  const Case cases[] = {
      {"scatter count(3) type(Chaser) near(10) far(300)", 3, 2},
      {"scatter count(-2) type(Chaser)", 0, 0},
      {"edge side(N) type(Wanderer)", 29, 12},
      {"edge side(W) type(Wanderer) formation(1)", 9, 12},
      {"edge side(E) type(Wanderer) formation(2)", 9, 12},
      {"edge side(N) type(Wanderer) formation(3)", 29, 12},
      {"edge side(Z) type(Wanderer)", 0, 0},
      {"ring count(6) type(Tumbler) near(100) place(Player)", 6, 22},
      {"cluster type(Splitter) place(Centre) near(30) count(4)", 4, 4},
      {"scatter count(3) type(Nothing)", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // The fake constructors append to made, so the enemies of the row before must go first.
    made.clear();
    ASSERT_EQ(Loaded(c.line), 1);
    title::ScriptCursor cursor{0, 0, 0.0f};
    Command(0)->execute(cursor);
    ASSERT_EQ(made.size(), c.made);
    for (const spawn_test::Made& m : made) EXPECT_EQ(m.code, c.code);
    // Rows that make nothing are left out of the comparison: a scatter of an unknown type still
    // counts its 3 although no enemy appears.
    if (c.made > 0) {
      EXPECT_EQ(static_cast<int32_t>(made.size()), Command(0)->count());
    }
  }
}

TEST_F(ScriptLoad, RingsAndClustersStandWhereTheirPlaceSays) {
  AddPlayer({100.0f, 50.0f});
  ASSERT_EQ(Loaded("ring count(4) type(Chaser) near(100) place(Player)\n"
                   "ring count(4) type(Chaser) near(100) place(Centre)\n"
                   "cluster type(Chaser) place(SouthWest) near(0) count(1)\n"
                   "wait seconds(1.5)\n"),
            4);
  title::ScriptCursor cursor{0, 0, 0.0f};
  for (int32_t i = 0; i < 4; ++i) Command(i)->execute(cursor);
  // The commands append in script order: 0 to 3 are the first ring, 4 to 7 the second and 8 is the
  // cluster. The wait adds none.
  ASSERT_EQ(made.size(), 9u);
  // The lead stands at (100, 50) and the radius is 100, so angle 0 gives (100 + 100, 50).
  EXPECT_NEAR(made[0].at.x, 200.0f, 1e-3f) << "angle 0 lies on +x from the lead";
  EXPECT_NEAR(made[0].at.y, 50.0f, 1e-3f);
  EXPECT_NEAR(made[4].at.x, 100.0f, 1e-3f) << "the ring about the centre";
  EXPECT_NEAR(made[4].at.y, 0.0f, 1e-3f);
  EXPECT_NEAR(made[8].at.x, title::kArenaExtentX, 1.0f);
  EXPECT_NEAR(made[8].at.y, title::kArenaExtentY, 1.0f);
  EXPECT_EQ(cursor.wait, 1.5f) << "a wait sets the cursor's wait";
}

TEST(ScriptPlaces, PositionsOfThePlaceWords) {
  // These positions are built from the arena's half extents, which are set here because this test
  // has no fixture to do it.
  title::arena_extent_x = 500.0f;
  title::arena_extent_y = 330.0f;
  struct Case {
    int32_t place;
    float x, y;
  };
  // North has a negative y, so y grows southward. Place 10, the word Player, gives the centre:
  // this function does not look up a player, and a command that wants one must do so itself.
  // Numbers outside the list also give the centre.
  const Case cases[] = {{0, 0, -330},   {1, 500, -330}, {2, 500, 0},  {3, 500, 330},
                        {4, 0, 330},    {5, -500, 330}, {6, -500, 0}, {7, -500, -330},
                        {8, 0, 0},      {10, 0, 0},     {-1, 0, 0},   {11, 0, 0}};
  for (const Case& c : cases) {
    // Starting away from the origin proves that an unknown place writes (0, 0) and does not leave
    // the point as it was.
    title::Point2 p{7.0f, 7.0f};
    title::script_place_position(p, c.place);
    EXPECT_EQ(p.x, c.x) << c.place;
    EXPECT_EQ(p.y, c.y) << c.place;
  }
}

// The content check is stricter than the loader: formation(3), an unknown place and a repeated key
// all load without a report, yet each is a fault here. Each text holds exactly one fault, and the
// message is matched by a fragment, so its wording may change around that.
TEST(ScriptCheck, FaultsAreNamedWithTheirLines) {
  struct Case {
    const char* what;
    const char* text;
    int32_t line;
    const char* says;
  };
  const Case cases[] = {
      {"grammar", "wait seconds(1)\nwait(2)", 2, "bad line"},
      {"unknown command", "\n\nspawn type(Chaser)", 3, "unknown command 'spawn'"},
      {"unknown key", "scatter count(1) type(Chaser) radius(3)", 1, "no argument 'radius'"},
      {"repeated key", "scatter count(1) count(2) type(Chaser)", 1, "given twice"},
      {"count too large", "scatter count(300) type(Chaser)", 1, "from 0 to 256"},
      {"count not a number", "scatter count(many) type(Chaser)", 1, "whole number"},
      {"number", "ring count(3) type(Chaser) near(1e99) place(Player)", 1, "finite number"},
      {"negative distance", "scatter count(3) type(Chaser) near(-4)", 1, "at least 0"},
      {"type", "scatter count(3) type(Chasr)", 1, "names no enemy type"},
      {"no type", "cluster count(3) place(Centre) near(9)", 1, "names no type"},
      {"side", "edge side(Up) type(Chaser)", 1, "one of N, S, E, W"},
      {"no side", "edge type(Chaser)", 1, "names no side"},
      {"formation", "edge side(N) type(Chaser) formation(3)", 1, "half wall"},
      {"place", "cluster type(Chaser) place(Moon) near(9) count(1)", 1, "names no place"},
      {"ring place", "ring count(2) type(Chaser) near(9) place(Corner)", 1, "'Player' or 'Centre'"},
      {"stray character", "; fine\n  .wait seconds(1)", 2, "does not start with a command"},
      {"CRLF lines", "wait seconds(1)\r\nwait seconds(x)\r\n", 2, "finite number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<title::ScriptFault> faults = title::script_check_text(c.text);
    // Guards faults[0] below, and also shows that one mistake does not set off further faults.
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_EQ(faults[0].line, c.line);
    EXPECT_NE(faults[0].message.find(c.says), std::string::npos) << faults[0].message;
  }
  // A script that must pass: a trailing comment, a lower-case side, an edge without a formation,
  // and type(None), which is a valid word even though its code is 0.
  EXPECT_TRUE(title::script_check_text("scatter count(1) type(Chaser) ; one\nwait seconds(2)\n"
                                       "edge side(n) type(None)\n")
                  .empty());
}

// The stages as shipped: each parses with no report and brings enemies in.
TEST_F(ScriptLoad, EveryShippedStageScriptLoadsCleanly) {
  for (int32_t stage = 1; stage <= 20; ++stage) {
    char name[32];
    std::snprintf(name, sizeof name, "stage_%02d.txt", stage);
    const std::string path = std::string(PRISMORA_SOURCE_DIR) + "/content/data/scripts/" + name;
    // Opened in binary so that the file's own line endings reach the script reader unchanged on
    // any platform.
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << path;
    std::ostringstream text;
    text << in.rdbuf();
    SCOPED_TRACE(name);
    EXPECT_TRUE(title::script_check_text(text.str().c_str()).empty());
    // Loading adds to the report count, so it is cleared per stage to let a failure point at the
    // right script.
    title::script_parse_error_count_clear();
    // File names count from 1, while the number passed to the loader counts from 0.
    title::script_load_text(static_cast<uint32_t>(stage - 1), text.str().c_str());
    EXPECT_EQ(title::script_parse_error_count(), 0);
    // A script can parse without a fault and still bring in almost nothing. Summing the counts
    // catches that; waits add 0 to the sum.
    int32_t scheduled = 0;
    for (int32_t i = 0; i < title::script_commands.count; ++i) {
      scheduled += Command(i)->count();
    }
    EXPECT_GT(scheduled, 20) << "a stage worth playing";
  }
}

}  // namespace
}  // namespace wave_script_test

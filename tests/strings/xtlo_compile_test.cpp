// The string compiler: what it refuses (each fault reported with its file and line), and that
// the shipped sources compile into a file the title's reader accepts, the same bytes every time.
#include <gtest/gtest.h>

#include <string>

#include "tests/strings/strings_fixture.h"
#include "strings/strings_file.h"
#include "tools/xtlo/xtlo_check.h"
#include "tools/xtlo/xtlo_source.h"
#include "tools/xtlo/xtlo_writer.h"

namespace {

using strings_test::ShippedFont;
using strings_test::SmallInput;

// One faulty input and the error it must produce. The text takes the place of one whole file of
// SmallInput while the others stay valid, so the fault can be reported against a file that was not
// replaced: a Spanish file without id 2 is reported at en.toml:2, where English defines that id.
struct RefusalCase {
  const char* what;
  int file;           // 0..4 a language, 5 the fixed texts
  const char* text;   // replaces that file
  const char* where;  // expected "file:line"
  const char* why;    // expected part of the message
};

const RefusalCase kRefusals[] = {
    {"id 0", 0, "1.kPlay = \"Play\"\n0.kZero = \"Zero\"\n", "en.toml:2:", "outside 1..176"},
    {"id 177", 0, "177.kPlay = \"Play\"\n", "en.toml:1:", "outside 1..176 or 201..260"},
    {"id 200, between the title's and the system screens'", 0, "200.kPlay = \"Play\"\n",
     "en.toml:1:", "outside 1..176 or 201..260"},
    {"id 261", 0, "261.kPlay = \"Play\"\n", "en.toml:1:", "outside 1..176 or 201..260"},
    {"id that is not a number", 0, "1.kPlay = \"Play\"\nplay = \"Play\"\n",
     "en.toml:2:", "not a number"},
    {"id written twice", 0,
     "1.kPlay = \"Play\"\n2.kOptions = \"Options\"\n5.kPlayAgain = \"Play\"\n"
     "01.kAgain = \"Again\"\n",
     "en.toml:4:", "given twice"},
    {"repeated key translated differently", 1, "1 = \"Spielen\"\n2 = \"Optionen\"\n5 = \"Los\"\n",
     "en.toml:3:", "repeats the key of string 1"},
    {"id missing in a language", 3, "1 = \"Jugar\"\n5 = \"Jugar\"\n",
     "en.toml:2:", "no text in es.toml"},
    {"id only in a translation", 4,
     "1 = \"Gioca\"\n2 = \"Opzioni\"\n5 = \"Gioca\"\n9 = \"Altro\"\n",
     "it.toml:4:", "not in en.toml"},
    {"character the font cannot draw", 2, "1 = \"Jouer\"\n2 = \"10 €\"\n5 = \"Jouer\"\n",
     "fr.toml:2:", "no glyph"},
    {"typographic quote", 2, "1 = \"Jouer\"\n2 = \"l’arène\"\n5 = \"Jouer\"\n",
     "fr.toml:2:", "no glyph"},
    {"character outside the 8-bit set", 1, "1 = \"Spielen\"\n2 = \"Ω\"\n5 = \"Spielen\"\n",
     "de.toml:2:", "not in the 8-bit character set"},
    {"unknown tag", 0, "1.kPlay = \"Play\"\n2.kLabel = \"{NOPE}\"\n5.kPlayAgain = \"Play\"\n",
     "en.toml:2:", "unknown tag"},
    {"code 0", 0, "1.kPlay = \"Play\"\n2.kLabel = \"a\\u0000b\"\n5.kPlayAgain = \"Play\"\n",
     "en.toml:2:", "control code 0x00"},
    {"code 4", 0, "1.kPlay = \"Play\"\n2.kLabel = \"a\\u0004b\"\n5.kPlayAgain = \"Play\"\n",
     "en.toml:2:", "control code 0x04"},
    {"code 7", 0, "1.kPlay = \"Play\"\n2.kLabel = \"a\\u0007b\"\n5.kPlayAgain = \"Play\"\n",
     "en.toml:2:", "control code 0x07"},
    {"tab", 0, "1.kPlay = \"Play\"\n2.kLabel = \"a\\tb\"\n5.kPlayAgain = \"Play\"\n",
     "en.toml:2:", "control code 0x09"},
    {"newline", 0, "1.kPlay = \"Play\"\n2.kLabel = \"a\\nb\"\n5.kPlayAgain = \"Play\"\n",
     "en.toml:2:", "control code 0x0A"},
    {"carriage return", 0, "1.kPlay = \"Play\"\n2.kLabel = \"a\\rb\"\n5.kPlayAgain = \"Play\"\n",
     "en.toml:2:", "control code 0x0D"},
    {"code 13 by its tag", 0,
     "1.kPlay = \"Play\"\n2.kLabel = \"{MARK_2}\"\n5.kPlayAgain = \"Play\"\n",
     "en.toml:2:", "control code 0x0D"},
    {"text of 512 characters", 0, nullptr /* built below */, "en.toml:2:", "512 characters"},
    {"format whose kinds differ", 5, "[formats]\nTIME = { text = \"%d:%02d\", args = \"ds\" }\n",
     "fixed.toml:2:", "takes arguments \"dd\""},
    {"format with a conversion the title never passes", 5,
     "[formats]\nP = { text = \"%p\", args = \"\" }\n", "fixed.toml:2:", "'%p'"},
    {"plain text holding a conversion", 5, "[texts]\nTITLE = \"100%\"\n",
     "fixed.toml:2:", "unfinished conversion"},
    {"plain text taking an argument", 5, "[texts]\nTITLE = \"%s\"\n",
     "fixed.toml:2:", "a plain text takes none"},
    {"format without its kinds", 5, "[formats]\nTIME = \"%d\"\n", "fixed.toml:2:", "a format is"},
    {"fixed name that is no C++ name", 5, "[texts]\n\"2D\" = \"x\"\n",
     "fixed.toml:2:", "not a C++ name"},
    {"TOML syntax error", 0, "1.kPlay = \"Play\n", "en.toml:1:", ""},
    // The names English gives its ids.
    {"English id without a name", 0, "1.kPlay = \"Play\"\n2 = \"Options\"\n",
     "en.toml:2:", "string 2 has no name"},
    {"id with two names", 0, "1.kPlay = \"Play\"\n2.kOptions = \"Options\"\n1.kStart = \"Go\"\n",
     "en.toml:3:", "string 1 has two names, kPlay and kStart"},
    {"name given to two ids", 0,
     "1.kPlay = \"Play\"\n2.kOptions = \"Options\"\n5.kPlay = \"Play\"\n",
     "en.toml:3:", "the name kPlay is given to strings 1 and 5"},
    {"name without the k", 0, "1.play = \"Play\"\n", "en.toml:1:", "'play' is not a name"},
    {"name without a capital after the k", 0, "1.kplay = \"Play\"\n",
     "en.toml:1:", "'kplay' is not a name"},
    {"name that is no identifier", 0, "1.\"kPlay now\" = \"Play\"\n",
     "en.toml:1:", "'kPlay now' is not a name"},
    {"name with an underscore", 0, "1.kPlay_Game = \"Play\"\n",
     "en.toml:1:", "'kPlay_Game' is not a name"},
    {"translation that names its string", 1, "1.kPlay = \"Spielen\"\n",
     "de.toml:1:", "string 1 is not a text"},
};

TEST(XtloCompile, RefusesEachFaultWithFileAndLine) {
  for (const RefusalCase& c : kRefusals) {
    xtlo::StringInput input = SmallInput();
    // The row with a null text gets 512 letters for string 2, one more than the longest text the
    // next test expects to pass. It sits on the second line, hence en.toml:2.
    const std::string text = c.text != nullptr
                                 ? std::string(c.text)
                                 : "1.kPlay = \"Play\"\n2.kLabel = \"" + std::string(512, 'A') +
                                       "\"\n5.kPlayAgain = \"Play\"\n";
    (c.file < 5 ? input.languages[c.file] : input.fixed).text = text;
    xtlo::StringSources sources;
    const auto error = xtlo::CompileStrings(input, ShippedFont(), sources);
    // An assert, since error is dereferenced just below. A row that compiles therefore ends the
    // whole test, while the two checks after it let later rows run.
    ASSERT_TRUE(error.has_value()) << c.what;
    const std::string message = error->ToString();
    EXPECT_EQ(message.rfind(c.where, 0), 0u) << c.what << ": " << message;
    EXPECT_NE(message.find(c.why), std::string::npos) << c.what << ": " << message;
  }
}

TEST(XtloCompile, AcceptsTheLimitsOfWhatItRefuses) {
  xtlo::StringInput input = SmallInput();
  // 511 characters, a lower-case accented letter drawn as its capital, a symbol tag, ids 1
  // and 176, and a percent sign written as %% in a format.
  const std::string texts[] = {"\"Play\"", "\"" + std::string(511, 'a') + "\"", "\"é{BOMB}\""};
  input.languages[0].text =
      "1.kPlay = " + texts[0] + "\n2.kLong = " + texts[1] + "\n176.kLast = " + texts[2] + "\n";
  // Starts at 1 because language 0 is English, the one file that names its ids; a translation that
  // does so is refused.
  for (int l = 1; l < xtlo::kLanguageCount; ++l) {
    input.languages[l].text =
        "1 = " + texts[0] + "\n2 = " + texts[1] + "\n176 = " + texts[2] + "\n";
  }
  // Replaces all the fixed texts of SmallInput, so PCT is the single entry and fixed[0] below
  // refers to it.
  input.fixed.text = "[formats]\nPCT = { text = \"%s %d%%\", args = \"sd\" }\n";
  xtlo::StringSources sources;
  const auto error = xtlo::CompileStrings(input, ShippedFont(), sources);
  ASSERT_FALSE(error.has_value()) << error->ToString();
  ASSERT_EQ(sources.strings.size(), 3u);
  // Strings are stored one after another, not at their ids: index 1 is id 2 and index 2 is id 176.
  // Here texts[0] is the English text.
  EXPECT_EQ(sources.strings[1].texts[0].size(), 511u);
  // The accented letter takes two bytes in the UTF-8 source and one, 0xE9, once compiled; the tag
  // becomes the single code 0x02.
  EXPECT_EQ(sources.strings[2].texts[0], "\xE9\x02");
  // The %% prints a percent sign and takes no argument, so only %s and %d appear in the kinds.
  EXPECT_EQ(sources.fixed[0].kinds, "sd");
}

// The names live in the code only: renaming every string changes the id header and leaves the
// string file and the built-in key table byte for byte as they were.
TEST(XtloCompile, NamesReachTheIdHeaderAndNothingElse) {
  xtlo::StringInput renamed = SmallInput();
  // Ids and texts equal those of SmallInput, so a difference in the output can come only from the
  // names.
  renamed.languages[0].text =
      "1.kStart = \"Play\"\n2.kSettings = \"Options\"\n5.kRestart = \"Play\"\n";
  xtlo::StringSources first, second;
  ASSERT_FALSE(xtlo::CompileStrings(SmallInput(), ShippedFont(), first));
  ASSERT_FALSE(xtlo::CompileStrings(renamed, ShippedFont(), second));
  EXPECT_EQ(xtlo::BuildStringFile(first), xtlo::BuildStringFile(second));
  EXPECT_EQ(xtlo::KeyTableHeader(first), xtlo::KeyTableHeader(second));
  const std::string header = xtlo::StringIdHeader(first);
  for (const char* line : {"inline constexpr int32_t kPlay = 1;\n",
                           "inline constexpr int32_t kOptions = 2;\n",
                           "inline constexpr int32_t kPlayAgain = 5;\n"}) {
    // The searched line includes the semicolon, so the value must be exactly 1 and not the start
    // of 10.
    EXPECT_NE(header.find(line), std::string::npos) << line << "in\n" << header;
  }
  // Shows that the new names took effect; otherwise the equal files above could come from a rename
  // that was ignored.
  EXPECT_NE(header, xtlo::StringIdHeader(second));
}

// The system screens' texts (201..260) are in every section and found by their English text, as
// the shell reads them, but no slot of the title holds them: neither the key table nor the
// title's id names list them; their names go to the system screens' own namespace.
TEST(XtloCompile, SystemScreenTextsReachTheFileButNotTheTitlesSlots) {
  xtlo::StringInput input = SmallInput();
  input.languages[0].text += "201.kSystemSignIn = \"Sign in\"\n";
  for (int l = 1; l < xtlo::kLanguageCount; ++l) {
    // Once English has id 201, each translation needs it too or the compile is refused. The German
    // word serves for all four, as only the german section is read below.
    input.languages[l].text += "201 = \"Anmelden\"\n";
  }
  xtlo::StringSources sources;
  const auto error = xtlo::CompileStrings(input, ShippedFont(), sources);
  ASSERT_FALSE(error.has_value()) << error->ToString();
  EXPECT_EQ(xtlo::KeyTableHeader(sources).find("Sign in"), std::string::npos);
  const std::string ids = xtlo::StringIdHeader(sources);
  const size_t system_names = ids.find("namespace title::SystemStringId");
  ASSERT_NE(system_names, std::string::npos) << ids;
  EXPECT_GT(ids.find("kSystemSignIn = 201;"), system_names) << ids;

  const std::vector<uint8_t> file = xtlo::BuildStringFile(sources);
  title::XtloMemorySource source(file.data(), file.size());
  title::XtloStringTable table;
  ASSERT_TRUE(title::strings_table_load(table, source, "german")) << table.failure;
  // The search goes by the English text although the german section is loaded: keys stay English,
  // only the texts are translated.
  const uint32_t id = title::strings_table_find_by_name(table, "Sign in");
  EXPECT_EQ(id, 201u);
  const uint8_t* text = title::strings_table_find_by_id(table, id);
  // The first unit tells the languages apart: Anmelden begins with A, while the English text would
  // give S.
  EXPECT_EQ(title::xtlo_text_unit(text, 0), 'A');
}

TEST(XtloCompile, ShippedSourcesCompileAndReadBackInEverySection) {
  xtlo::StringInput input;
  // Reading and compiling share one error, and compiling is skipped when reading failed, so the
  // assertion shows the first fault.
  auto error = xtlo::ReadStringInput(strings_test::ShippedStringsFolder(),
                                     strings_test::ShippedStringsFolder() + "/fixed.toml", input);
  xtlo::StringSources sources;
  if (!error) error = xtlo::CompileStrings(input, ShippedFont(), sources);
  ASSERT_FALSE(error.has_value()) << error->ToString();
  const std::vector<uint8_t> file = xtlo::BuildStringFile(sources);
  EXPECT_EQ(file, xtlo::BuildStringFile(sources)) << "two builds differ";
  const xtlo::CheckResult check = xtlo::CheckStringFile(file);
  EXPECT_TRUE(check.ok);
  ASSERT_EQ(check.lines.size(), 6u);
  for (size_t l = 1; l < check.lines.size(); ++l) {
    EXPECT_NE(check.lines[l].find(std::to_string(sources.strings.size()) + " texts"),
              std::string::npos)
        << check.lines[l];
  }
}

TEST(XtloCheck, ReportsACorruptSectionAndAMissingOne) {
  std::vector<uint8_t> file = strings_test::SmallFile();
  // Passing while intact shows that the refusal further down comes from the cut.
  EXPECT_TRUE(xtlo::CheckStringFile(file).ok);
  // The last section's block runs past the end of a shortened file.
  file.resize(file.size() - 2);
  const xtlo::CheckResult check = xtlo::CheckStringFile(file);
  EXPECT_FALSE(check.ok);
  // Italian is the last language of SmallInput, so the two missing bytes fall in its section and
  // its line is the last one.
  EXPECT_EQ(check.lines.back(), "section italian: refused: block outside the file");
  // Four bytes cannot hold the header, so the refusal is about the whole file and names no
  // section.
  const xtlo::CheckResult garbage = xtlo::CheckStringFile({'O', 'L', 'T', 'X'});
  EXPECT_FALSE(garbage.ok);
  EXPECT_EQ(garbage.lines.at(0), "refused: file shorter than its header");
}

}  // namespace

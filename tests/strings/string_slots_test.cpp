// The string slots over the shipped string file: the language choice, the texts each language
// gets, what a bad or missing file leaves, the never-fetched report and the narrowing of wide
// units.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "runtime/cvar/runtime_flags.h"
#include "runtime/kernel/files.h"
#include "strings/string_keys.h"
#include "strings/string_slots.h"
#include "tests/strings/strings_fixture.h"
#include "tests/support/log_capture.h"
#include "tools/xtlo/xtlo_writer.h"

namespace {

using namespace title;

// Builds the file from the shipped sources in memory. The compile step is skipped when reading
// failed, and an error marks the test as failed but does not stop it, so the caller still gets a
// file built from whatever was compiled.
std::vector<uint8_t> ShippedFile() {
  xtlo::StringInput input;
  xtlo::StringSources sources;
  auto error = xtlo::ReadStringInput(strings_test::ShippedStringsFolder(),
                                     strings_test::ShippedStringsFolder() + "/fixed.toml", input);
  if (!error) error = xtlo::CompileStrings(input, strings_test::ShippedFont(), sources);
  if (error) ADD_FAILURE() << error->ToString();
  return xtlo::BuildStringFile(sources);
}

// Kept at namespace scope because the routine that fills it is a plain function with no state of
// its own. SetUp empties it for each test.
std::vector<std::string> missing_paths;
void RecordMissing(const char* path) { missing_paths.emplace_back(path); }

class StringSlots : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep tests that run at the same time out of each other's
    // folders.
    root_ = std::filesystem::temp_directory_path() /
            ("prismora-strings-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(root_);
    zev::kernel::SetGameDataRoot(root_);
    // Each test starts with a good file in place; those about bad or missing files overwrite or
    // remove it before they reload.
    WriteFile(ShippedFile());
    missing_paths.clear();
    strings_set_missing_file_routine(RecordMissing);
  }
  void TearDown() override {
    // The routine, the data root and the language variable are global, so each is put back before
    // the next test.
    strings_set_missing_file_routine(nullptr);
    zev::kernel::SetGameDataRoot({});
    std::filesystem::remove_all(root_);
    cvars::language.clear();
  }
  void WriteFile(const std::vector<uint8_t>& bytes) {
    // Truncating lets a test replace the file from SetUp. The stream closes when the function
    // returns, so the bytes are written out before a following reload.
    std::ofstream out(root_ / "strings.xtlo", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  // Returns a copy, so comparisons go by content and a kept text survives a later reload.
  static std::string Slot(int id) { return string_slots.slots[id].text; }

  std::filesystem::path root_;
};

TEST_F(StringSlots, ConsoleLanguagesMapToTheFiveAndTheVariableChangesOnlyWhenItDiffers) {
  struct Case {
    const char* flag;
    uint32_t language;
  };
  // The numbers 3 to 6 stand for themselves, while 0, 2, 7 and 12 fall back to 1. Names such as
  // "de" are accepted as well and give 3.
  const Case cases[] = {{"1", 1}, {"2", 1}, {"7", 1}, {"12", 1}, {"0", 1}, {"3", 3},
                        {"4", 4}, {"5", 5}, {"6", 6}, {"de", 3}, {"it", 6}};
  for (const Case& c : cases) {
    strings_reset_for_test(1);
    // The variable goes back to 1 for each case, so a result of 1 counts as no change: "7" leaves
    // the flag and the counter alone, while "de" stores 3, sets the flag and raises the counter to
    // 1.
    language_var.value = 1;
    language_var.flags = 0;
    named_var_values_changed = 0;
    cvars::language = c.flag;
    strings_choose_language_and_load();
    EXPECT_EQ(strings_current_language(), c.language) << c.flag;
    EXPECT_EQ(language_var.value, int32_t(c.language)) << c.flag;
    const bool changed = c.language != 1;
    EXPECT_EQ((language_var.flags & kNamedVarChanged) != 0, changed) << c.flag;
    EXPECT_EQ(named_var_values_changed, changed ? 1 : 0) << c.flag;
  }
}

TEST_F(StringSlots, EachLanguageGetsItsSectionsTexts) {
  struct Case {
    int id;
    std::array<const char*, 5> texts;  // English, German, French, Spanish, Italian
  };
  // The texts are in the slots' single-byte codes. Literals such as "Dr\xFC" "cke" are split
  // because a hex escape takes in every hex digit after it, and the c would become part of the
  // number.
  const Case cases[] = {
      {1, {"Play", "Spielen", "Jouer", "Jugar", "Gioca"}},
      {8, {"Resume", "Weiter", "Reprendre", "Continuar", "Riprendi"}},
      {113, {"Break up the group?", "Die Gruppe aufl\xF6sen?", "Dissoudre le groupe ?",
             "\xBF" "Disolver el grupo?", "Sciogliere il gruppo?"}},
      {120, {"Press \x10 to begin", "Dr\xFC" "cke \x10, um zu beginnen",
             "Appuyez sur \x10 pour commencer", "Pulsa \x10 para empezar", "Premi \x10 per iniziare"}},
      {174, {"Blast", "Explosion", "D\xE9" "flagration", "Explosi\xF3n", "Esplosione"}},
  };
  // The entries line up with the columns of texts, so index 1 is language 3, German. There is no
  // column for 2.
  const uint32_t languages[] = {1, 3, 4, 5, 6};
  for (int l = 0; l < 5; ++l) {
    strings_reset_for_test(languages[l]);
    strings_reload();
    for (const Case& c : cases) EXPECT_EQ(Slot(c.id), c.texts[l]) << "id " << c.id << " language " << languages[l];
  }
}

TEST_F(StringSlots, OutOfRangeIdsShareOneEmptyTextAndMarkNothing) {
  strings_reset_for_test(1);
  strings_reload();
  // Ids 177, 1000 and uint32_t(-1), which is 4294967295, must all give the same pointer; EXPECT_EQ
  // on two char pointers compares addresses, not characters.
  const char* a = strings_get(177);
  EXPECT_EQ(strings_get(uint32_t(-1)), a);
  EXPECT_EQ(strings_get(1000), a);
  EXPECT_STREQ(a, "");
  // This has to run before the fetch of id 0 below, which is in range and does mark its slot.
  for (const StringSlot& slot : string_slots.slots) ASSERT_EQ(slot.used, 0);
  EXPECT_STREQ(strings_get(0), "") << "slot 0 is never filled";
  EXPECT_EQ(string_slots.slots[0].used, 1);
}

TEST_F(StringSlots, AReloadIsIdempotentAndKeepsUsedFlags) {
  strings_reset_for_test(4);
  strings_reload();
  strings_get(1);
  strings_get(65);
  std::vector<std::string> first;
  // The texts are copied out because the second reload writes to the same slots.
  for (const StringSlot& slot : string_slots.slots) first.emplace_back(slot.text);
  strings_reload();
  for (int id = 0; id < kStringSlotCount; ++id) {
    EXPECT_EQ(Slot(id), first[id]) << id;
    // The conditional binds more loosely than ||, so this expects 1 for ids 1 and 65 and 0 for the
    // rest.
    EXPECT_EQ(string_slots.slots[id].used, id == 1 || id == 65 ? 1 : 0) << id;
  }
}

TEST_F(StringSlots, TheReportListsExactlyTheKeysNeverFetched) {
  strings_reset_for_test(1);
  strings_reload();
  strings_get(1);
  strings_get(2);
  // Fetching id 2 twice must not change the report: it lacks that key once, like id 1.
  strings_get(2);
  std::multiset<std::string> expected;
  for (const StringKeyPair& pair : kBuiltinStringKeys) {
    // An id of 0 ends the key table.
    if (pair.id == 0) break;
    if (pair.id != 1 && pair.id != 2) expected.insert(std::string("  ") + pair.key);
  }
  prismora::test::ScopedLogCapture capture;
  strings_report_unfetched(0);
  std::multiset<std::string> listed;
  bool counted = false;
  for (const std::string& line : capture.Lines()) {
    // Skips to the text after the level tag. For a line without "[info]" the inner find gives
    // npos, the outer one then finds nothing either, and the line is passed over.
    const size_t at = line.find("] ", line.find("[info]"));
    if (at == std::string::npos) continue;
    const std::string message = line.substr(at + 2);
    // Two leading spaces mark a key line, which is why the expected keys were stored with them.
    if (message.rfind("  ", 0) == 0) listed.insert(message);
    if (message == std::to_string(expected.size()) + " of the table's keys were never fetched") counted = true;
  }
  EXPECT_EQ(listed, expected);
  EXPECT_TRUE(counted) << capture.All();
}

TEST_F(StringSlots, ABadFileKeepsTheBuiltInTextsWithOneWarningNamingTheCheck) {
  struct Case {
    const char* what;
    void (*corrupt)(std::vector<uint8_t>&);
    const char* check;
  };
  // The version is stored high byte first in bytes 4 to 7, so setting byte 7 to 2 turns version 1
  // into 2.
  const Case cases[] = {
      {"reversed magic", [](auto& f) { f[0] = 'O', f[1] = 'L', f[2] = 'T', f[3] = 'X'; }, "wrong magic"},
      {"version 2", [](auto& f) { f[7] = 2; }, "version other than 1"},
      {"cut short", [](auto& f) { f.resize(f.size() / 2); }, "block outside the file"},
      {"empty", [](auto& f) { f.clear(); }, "file shorter than its header"},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> file = ShippedFile();
    c.corrupt(file);
    WriteFile(file);
    // Italian is asked for so that the check can tell the sources apart: an accepted file would
    // give "Gioca", while the built-in text is "Play".
    strings_reset_for_test(6);
    // A new capture for each case keeps the count of one warning free of the earlier cases' lines.
    prismora::test::ScopedLogCapture capture;
    strings_reload();
    EXPECT_EQ(Slot(1), "Play") << c.what;
    EXPECT_EQ(Slot(68), "Paused") << c.what;
    EXPECT_EQ(capture.Matching({"[warn", "strings.xtlo"}).size(), 1u) << c.what << "\n" << capture.All();
    EXPECT_EQ(capture.Matching({"[warn", c.check}).size(), 1u) << c.what << "\n" << capture.All();
  }
}

TEST_F(StringSlots, AMissingFileTakesTheDiscErrorPathNamingIt) {
  // SetUp has written a good file, so it must be removed first.
  std::filesystem::remove(root_ / "strings.xtlo");
  strings_reset_for_test(3);
  strings_reload();
  ASSERT_EQ(missing_paths.size(), 1u);
  EXPECT_EQ(missing_paths[0], "game:\\strings.xtlo");
  EXPECT_EQ(Slot(1), "Play") << "the built-in texts stay when the routine returns";
}

TEST_F(StringSlots, LanguageZeroSkipsTheFile) {
  // With the file gone, an attempt to open it would be recorded in missing_paths, so an empty list
  // shows that it was never looked for.
  std::filesystem::remove(root_ / "strings.xtlo");
  strings_reset_for_test(0);
  strings_reload();
  EXPECT_TRUE(missing_paths.empty());
  EXPECT_EQ(Slot(1), "Play");
}

TEST_F(StringSlots, FileTextsAreNarrowedAndCutAt511Characters) {
  // A German section whose text of "Play" is 600 units, typographic forms included.
  xtlo::StringSources sources;
  // One entry is filled twice, as push_back stores a copy. The texts run English, German, French,
  // Spanish, Italian, and the first is also the key by which a slot finds its text.
  xtlo::StringEntry entry;
  entry.id = 1;
  entry.texts = {"Play", std::string(600, 'A'), "x", "x", "x"};
  sources.strings.push_back(entry);
  entry.id = 2;
  // In the file these codes become wide units, and narrowing brings them back: 0x92 is U+2019 and
  // ends as a plain apostrophe, 0x97 is U+2014 and ends as a hyphen, while the ligatures 0x8C and
  // 0x9C return unchanged.
  entry.texts = {kBuiltinStringKeys[1].key, "\x92" "a\x97" "b\x8C\x9C", "x", "x", "x"};
  sources.strings.push_back(entry);
  WriteFile(xtlo::BuildStringFile(sources));
  strings_reset_for_test(3);
  strings_reload();
  EXPECT_EQ(Slot(1), std::string(511, 'A'));
  EXPECT_EQ(Slot(kBuiltinStringKeys[1].id), "'a-b\x8C\x9C");
}

TEST(StringNarrowing, WideUnitsBecomeCodesTheFontDraws) {
  struct Case {
    uint16_t unit;
    uint8_t code;
  };
  // Units up to 0xFF keep their value, and typographic quotes and dashes take their ASCII forms. A
  // unit with no code gives '?' and is not cut to its low byte: 0x0107 would otherwise turn into
  // the control code 7. Each unit gives one code, so an ellipsis becomes a single full stop.
  const Case cases[] = {{0x0041, 'A'},  {0x00E9, 0xE9}, {0x00FF, 0xFF}, {0x2019, '\''},
                        {0x2018, '\''}, {0x201C, '"'},  {0x201E, '"'},  {0x2013, '-'},
                        {0x2014, '-'},  {0x2026, '.'},  {0x0152, 0x8C}, {0x0153, 0x9C},
                        {0x20AC, '?'},  {0x0100, '?'},  {0x0104, '?'},  {0x0107, '?'},
                        {0x4E2D, '?'},  {0xFFFF, '?'}};
  for (const Case& c : cases) {
    EXPECT_EQ(strings_narrow_unit(c.unit), c.code) << std::hex << c.unit;
  }
}

}  // namespace

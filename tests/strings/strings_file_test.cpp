// The string-file reader: lookups in a good file, and a table of corrupt files each refused with
// the check that caught it (the fuzz target covers the rest).
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "strings/strings_file.h"
#include "tests/strings/strings_fixture.h"
#include "tools/xtlo/xtlo_writer.h"

namespace {

using title::XtloMemorySource;
using title::XtloStringTable;

// Reads a number stored high byte first. Each byte is widened to uint32_t before the shift, since
// a byte of 0x80 or more shifted by 24 would not fit a signed int. The caller must make sure that
// four bytes exist at this position.
uint32_t Get32(const std::vector<uint8_t>& f, size_t at) {
  return (uint32_t{f[at]} << 24) | (uint32_t{f[at + 1]} << 16) | (uint32_t{f[at + 2]} << 8) | f[at + 3];
}
// The counterpart of Get32, with the same byte order and the same demand on the position.
void Put32(std::vector<uint8_t>& f, size_t at, uint32_t v) {
  f[at] = uint8_t(v >> 24), f[at + 1] = uint8_t(v >> 16), f[at + 2] = uint8_t(v >> 8), f[at + 3] = uint8_t(v);
}

// Where the parts of a file lie, read from its own header and directory.
struct Layout {
  // Positions counted from the start of the file. The file itself stores table and index relative
  // to the directory, so LayoutOf adds dir to both.
  size_t dir = 0, dir_size = 0, table = 0, index = 0;
  // In an entry the name takes the first 16 bytes, the section's offset follows at 16 and its size
  // at 20.
  size_t Section(int n) const { return table + size_t(n) * title::kXtloSectionEntrySize; }
};
// Trusts the header and directory it reads, so it has to be called on a good file, before a test
// damages it.
Layout LayoutOf(const std::vector<uint8_t>& f) {
  Layout l;
  l.dir = Get32(f, 8);
  l.dir_size = Get32(f, 12);
  l.table = l.dir + Get32(f, l.dir);
  l.index = l.dir + Get32(f, l.dir + 8);
  return l;
}

// Keeps the low byte of each unit up to the zero unit. That suits texts below U+0100; U+0152 would
// come out as 'R', 0x52, so the French check compares the unit itself.
std::string Text(const uint8_t* units) {
  std::string out;
  for (size_t i = 0; title::xtlo_text_unit(units, i) != 0; ++i) {
    out += char(title::xtlo_text_unit(units, i) & 0xFF);
  }
  return out;
}

// Moves the directory's end (and every section after it) by pad bytes of zeros.
std::vector<uint8_t> PadDirectory(std::vector<uint8_t> f, size_t pad) {
  // These positions stay valid after the insertion, because the section table lies inside the
  // directory and so before the new bytes.
  const Layout l = LayoutOf(f);
  f.insert(f.begin() + long(l.dir + l.dir_size), pad, 0);
  Put32(f, 12, uint32_t(l.dir_size + pad));
  // Section offsets count from the start of the file, so all five move by pad. The offsets inside
  // the directory are relative to it and need no change.
  for (int s = 0; s < 5; ++s) Put32(f, l.Section(s) + 16, uint32_t(Get32(f, l.Section(s) + 16) + pad));
  return f;
}

TEST(StringsFile, LooksKeysUpByUnsignedBytesAndIdsInTheLoadedSection) {
  const std::vector<uint8_t> file = strings_test::SmallFile();
  XtloMemorySource source(file.data(), file.size());
  XtloStringTable table;
  ASSERT_TRUE(title::strings_table_load(table, source, "german")) << table.failure;
  // A lookup by name returns the key's id, or 0 when the key is absent.
  EXPECT_EQ(title::strings_table_find_by_name(table, "Play"), 1u);
  EXPECT_EQ(title::strings_table_find_by_name(table, "Options"), 2u);
  EXPECT_EQ(title::strings_table_find_by_name(table, "Pla"), 0u) << "a prefix is another key";
  EXPECT_EQ(title::strings_table_find_by_name(table, "Playing"), 0u);
  EXPECT_EQ(Text(title::strings_table_find_by_id(table, 1)), "Spielen");
  // Ids 1 and 5 carry the same German text, and each is found on its own.
  EXPECT_EQ(Text(title::strings_table_find_by_id(table, 5)), "Spielen");
  EXPECT_EQ(Text(title::strings_table_find_by_id(table, 3)), "") << "an id the section lacks";
  EXPECT_EQ(Text(title::strings_table_find_by_id(table, 0xFFFFFFFFu)), "");

  // French: the ligature is stored as U+0152, the other language files' texts unchanged.
  ASSERT_TRUE(title::strings_table_load(table, source, "french"));
  // The same table is loaded a second time here, so its lookups now answer from the French
  // section.
  const uint8_t* oe = title::strings_table_find_by_id(table, 2);
  EXPECT_EQ(title::xtlo_text_unit(oe, 0), 0x0152);
}

TEST(StringsFile, HighByteKeysSortAfterAsciiAndAreFound) {
  xtlo::StringInput input = strings_test::SmallInput();
  // Sorted by unsigned bytes the keys run Z, Zone, Écran, an order that differs from their ids 3,
  // 1, 2. É is stored as the byte 0xC9, which is 201 unsigned but -55 as a signed char, and
  // compared that way it would come before 'Z', which is 90.
  input.languages[0].text = "1.kZone = \"Zone\"\n2.kScreen = \"Écran\"\n3.kZ = \"Z\"\n";
  for (int l = 1; l < xtlo::kLanguageCount; ++l) {
    input.languages[l].text = "1 = \"Zone\"\n2 = \"Écran\"\n3 = \"Z\"\n";
  }
  xtlo::StringSources sources;
  // CompileStrings returns an error or nothing, so false means success.
  ASSERT_FALSE(xtlo::CompileStrings(input, strings_test::ShippedFont(), sources));
  const std::vector<uint8_t> file = xtlo::BuildStringFile(sources);
  XtloMemorySource source(file.data(), file.size());
  XtloStringTable table;
  ASSERT_TRUE(title::strings_table_load(table, source, "default"));
  EXPECT_EQ(title::strings_table_find_by_name(table, "\xC9" "cran"), 2u);
  EXPECT_EQ(title::strings_table_find_by_name(table, "Z"), 3u);
  EXPECT_EQ(title::strings_table_find_by_name(table, "Zone"), 1u);
}

TEST(StringsFile, TheFirstOfTwoSectionsOfOneNameWins) {
  std::vector<uint8_t> file = strings_test::SmallFile();
  const Layout l = LayoutOf(file);
  // Entry 1 is the German section already; renaming entry 2 gives two of that name. Eight bytes
  // cover the new name and its terminator.
  std::memcpy(&file[l.Section(2)], "german\0\0", 8);
  XtloMemorySource source(file.data(), file.size());
  XtloStringTable table;
  ASSERT_TRUE(title::strings_table_load(table, source, "german"));
  EXPECT_EQ(Text(title::strings_table_find_by_id(table, 1)), "Spielen");
}

TEST(StringsFile, BlocksOfExactlyTheLimitAreRead) {
  const std::vector<uint8_t> file = PadDirectory(strings_test::SmallFile(), 0);
  const size_t dir_size = LayoutOf(file).dir_size;
  // The padding brings the directory to exactly kXtloBlockLimit, 0x400000 bytes. One byte more is
  // refused, as the corrupt cases below show.
  const std::vector<uint8_t> big = PadDirectory(file, title::kXtloBlockLimit - dir_size);
  XtloMemorySource source(big.data(), big.size());
  XtloStringTable table;
  EXPECT_TRUE(title::strings_table_load(table, source, "italian")) << table.failure;
  EXPECT_EQ(Text(title::strings_table_find_by_id(table, 1)), "Gioca");
}

// One way to damage a good file, the section then asked for and the exact failure text expected.
// Some cases leave the file intact and ask for a name it lacks.
struct CorruptCase {
  const char* what;
  const char* section;  // loaded
  std::function<void(std::vector<uint8_t>&, const Layout&)> corrupt;
  const char* failure;
};

TEST(StringsFile, CorruptFilesFailWithTheCheckThatCaughtThem) {
  // Some rows also fix the order of the checks. A section size of 0x400001 runs past the end of
  // the file too, but must be reported as too large. The name without a terminator is in entry 4,
  // while the German entry wanted is entry 1. Large counts test for wrap-around: with entries of
  // 16 + 4 + 4 = 24 bytes, 0x0AAAAAAB of them come to 0x100000008, which in 32 bits would look
  // like 8 bytes.
  const CorruptCase cases[] = {
      {"magic in reverse order", "german", [](auto& f, auto&) { std::memcpy(&f[0], "OLTX", 4); },
       "wrong magic"},
      {"version 0", "german", [](auto& f, auto&) { Put32(f, 4, 0); }, "version other than 1"},
      {"version 2", "german", [](auto& f, auto&) { Put32(f, 4, 2); }, "version other than 1"},
      {"directory of 0x400001 bytes", "german",
       [](auto& f, auto& l) { f = PadDirectory(f, title::kXtloBlockLimit + 1 - l.dir_size); },
       "block larger than 4 MiB"},
      {"section of 0x400001 bytes", "german",
       [](auto& f, auto& l) { Put32(f, l.Section(1) + 20, title::kXtloBlockLimit + 1); },
       "block larger than 4 MiB"},
      {"file shorter than its header", "german", [](auto& f, auto&) { f.resize(15); },
       "file shorter than its header"},
      {"directory past the end of the file", "german",
       [](auto& f, auto&) { Put32(f, 8, uint32_t(f.size())); }, "block outside the file"},
      {"no section of the name", "klingon", [](auto&, auto&) {}, "no section of that name"},
      {"wanted name is a prefix of the entry's", "germ", [](auto&, auto&) {},
       "no section of that name"},
      {"entry's name is a prefix of the wanted one", "germanx", [](auto&, auto&) {},
       "no section of that name"},
      {"section count 0", "default", [](auto& f, auto& l) { Put32(f, l.dir + 4, 0); },
       "no section of that name"},
      {"section name without its terminator", "german",
       [](auto& f, auto& l) { std::memset(&f[l.Section(4)], 'x', 16); },
       "section name without its terminator"},
      {"file ending inside the section", "italian", [](auto& f, auto&) { f.resize(f.size() - 1); },
       "block outside the file"},
      {"section table outside the directory", "german",
       [](auto& f, auto& l) { Put32(f, l.dir, uint32_t(l.dir_size - 8)); },
       "section table outside the directory"},
      {"section count past the directory", "german",
       [](auto& f, auto& l) { Put32(f, l.dir + 4, 0x0AAAAAAB); }, "section table outside the directory"},
      {"name index offset past the directory", "german",
       [](auto& f, auto& l) { Put32(f, l.dir + 8, uint32_t(l.dir_size + 1)); },
       "name index outside the directory"},
      {"key count past the directory", "german",
       [](auto& f, auto& l) { Put32(f, l.index, 0x7FFFFFFF); }, "name index outside the directory"},
      {"key entries offset past the directory", "german",
       [](auto& f, auto& l) { Put32(f, l.index + 4, 0xFFFFFFF0); }, "name index outside the directory"},
      {"key offset past the directory", "german",
       [](auto& f, auto& l) { Put32(f, l.index + 8 + 4, 0x10000); }, "key outside the directory"},
      {"key without its terminator", "german",
       [](auto& f, auto& l) {
         // The first key is pointed at the directory's last byte, which is made a letter, so the
         // key would run on past the end. Key offsets are relative to the name index, hence the
         // subtraction.
         const size_t end = l.dir + l.dir_size;
         f[end - 1] = 'A';
         Put32(f, l.index + 8 + 4, uint32_t(end - 1 - l.index));
       },
       "key outside the directory"},
      {"text count past the section", "german",
       [](auto& f, auto& l) { Put32(f, Get32(f, l.Section(1) + 16), 1000); },
       "text table outside the section"},
      {"text offset past the section", "german",
       [](auto& f, auto& l) { Put32(f, Get32(f, l.Section(1) + 16) + 8 + 4, 0x10000); },
       "text outside the section"},
      {"text without its terminator", "german",
       [](auto& f, auto& l) {
         // The first text is pointed at the section's last byte, where a whole 16-bit unit no
         // longer fits. Text offsets count from the start of the section.
         const size_t block = Get32(f, l.Section(1) + 16);
         const uint32_t size = Get32(f, l.Section(1) + 20);
         Put32(f, block + 8 + 4, size - 1);
       },
       "text outside the section"},
  };
  for (const CorruptCase& c : cases) {
    // Every case damages a fresh copy, and the layout is read before the damage because the
    // corrupted fields could no longer be followed.
    std::vector<uint8_t> file = strings_test::SmallFile();
    const Layout layout = LayoutOf(file);
    c.corrupt(file, layout);
    XtloMemorySource source(file.data(), file.size());
    XtloStringTable table;
    EXPECT_FALSE(title::strings_table_load(table, source, c.section)) << c.what;
    ASSERT_NE(table.failure, nullptr) << c.what;
    EXPECT_STREQ(table.failure, c.failure) << c.what;
  }
}

TEST(StringsFile, AFailedSectionReadKeepsTheDirectoryUntilDestroyed) {
  std::vector<uint8_t> file = strings_test::SmallFile();
  // Losing the last byte affects the Italian section, which ends the file; the directory is still
  // read in full.
  file.resize(file.size() - 1);
  XtloMemorySource source(file.data(), file.size());
  XtloStringTable table;
  EXPECT_FALSE(title::strings_table_load(table, source, "italian"));
  // The load fails after the directory block was read, so the table still holds that block and
  // strings_table_destroy has to release it.
  EXPECT_NE(table.directory, nullptr);
  EXPECT_EQ(table.section, nullptr);
  title::strings_table_destroy(table);
  EXPECT_EQ(table.directory, nullptr);
  // A destroyed table can still be asked: it finds no key and returns 0.
  EXPECT_EQ(title::strings_table_find_by_name(table, "Play"), 0u);
}

}  // namespace

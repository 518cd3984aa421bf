// Malformed images, each the compiler's output with one mutation, are refused by the start-up
// path with one log line naming the file and the fault; the descrambler's edge cases.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "data_test_support.h"
#include "runtime/kernel/files.h"
#include "tests/support/e2e.h"
#include "foundation/datamodule/data_image_format.h"
#include "foundation/datamodule/data_module_load.h"
#include "runtime/base/big_endian.h"
#include "tools/datac/datac_image.h"

namespace {

using namespace title;
using Bytes = std::vector<std::uint8_t>;

// The rows below lean on this shape. Two records give two symbols, so key 0 can be copied over key
// 1, and the last byte of the image ends the string area of object 1, which the terminator row
// overwrites.
constexpr const char* kFixtureSource = R"(
[Tri]
type = "Shape"
corners = [[0.0, 0.0, 0.0], [1.0, 0.0, 0.0]]

[Tint]
type = "ShapeColour"
name = "red"
r = 1.0
)";

// Counts calls to the disc-error routine, which is a plain function with no context argument, so
// the count lives at file scope and each load is preceded by a reset.
int g_disc_errors = 0;
void RecordDiscError() { ++g_disc_errors; }

// The header is 8 bytes followed by a big-endian offset and count pair per table: table t has its
// offset at 8 + 8t and its count at 12 + 8t, so table 2 uses bytes 24 and 28. Eight pairs fill the
// 72-byte header.
std::uint32_t Offset(const Bytes& b, ImageTable t) { return load_be32(b.data() + 8 + 8 * t); }
std::uint32_t Count(const Bytes& b, ImageTable t) { return load_be32(b.data() + 12 + 8 * t); }
// Both setters write big-endian at a byte position from the start of the image. The caller must
// keep the whole word inside the buffer.
void Set32(Bytes& b, std::size_t at, std::uint32_t v) { zev::store_be32(b.data() + at, v); }
void Set16(Bytes& b, std::size_t at, std::uint32_t v) { zev::store_be16(b.data() + at, v); }

// Index of the first field entry whose code is (or is not) 6.
std::size_t FieldWithCode(const Bytes& b, bool enumerator) {
  // Entries are 8 bytes with the code in byte 6. The value returned is the entry's byte position
  // in the image, not its ordinal, so callers add 2 or 4 to reach its 16-bit words.
  for (std::uint32_t i = 0; i < Count(b, kTableFields); ++i) {
    const std::size_t at = Offset(b, kTableFields) + 8 * i;
    if ((b[at + 6] == kMemberEnumerator) == enumerator) return at;
  }
  // ADD_FAILURE marks the test failed but does not stop it, so a value must still be returned.
  ADD_FAILURE() << "no such field";
  return 0;
}

// One way to spoil a good image. The label goes into the failure trace, the function edits a
// private copy, and the fault text is looked for in the log together with the file name.
struct Mutation {
  const char* what;
  std::function<void(Bytes&)> mutate;
  const char* fault;
};

// Points the game data root at a temporary folder and the disc-error path at the counter, so the
// load reads a real file and a refusal comes back to the test.
class MalformedImages : public ::testing::Test {
 protected:
  void SetUp() override {
    set_fatal_disc_error_routine(RecordDiscError);
    zev::kernel::SetGameDataRoot(dir_.path());
  }
  // The routine is process-wide, so it is cleared before another test can reach this counter.
  void TearDown() override { set_fatal_disc_error_routine(nullptr); }

  // Writes the image as a data file and runs the start-up file steps on it.
  bool Load(const std::string& name, const Bytes& image, datatest::LinkFixture& link) {
    // Written under the root that SetUp installed, which is where the "game:" path given to the
    // loader leads.
    datatest::WriteFile(dir_ / name, image);
    ModuleRecord* module = nullptr;
    const std::string guest = "game:\\" + name;
    const bool ok = module_load_file(link.pool, guest.c_str(), &module);
    // The record is released whether or not the load succeeded. The pool keeps its symbols: the
    // unmutated test still counts two after this call.
    modloader_free_record(module);
    return ok;
  }

  prismora::test::TempDir dir_;
};

TEST_F(MalformedImages, EachMutationIsRefusedWithItsOwnLineNamingTheFileAndTheFault) {
  // The plain format lets the rows edit string bytes directly. The image is compiled once and
  // copied for each row.
  const Bytes valid = datatest::CompileText(kFixtureSource, kImageFormatPlain);
  ASSERT_FALSE(valid.empty());
  // Each row breaks one rule and leaves the rest of the image as compiled, so the expected text
  // identifies the check that fired. Numbers in the texts follow from the edit: 0xFFFFFFF0 is
  // reported as offset 4294967280.
  const std::vector<Mutation> mutations = {
      {"71 bytes", [](Bytes& b) { b.resize(71); }, "header: 71 bytes, shorter than the 72-byte header"},
      {"bad magic", [](Bytes& b) { b[0] = 'X'; }, "header: magic is not \"FLSK\""},
      {"format 0", [](Bytes& b) { Set32(b, 4, 0); }, "header: format word 0 is neither 1 nor 2"},
      {"format 3", [](Bytes& b) { Set32(b, 4, 3); }, "header: format word 3 is neither 1 nor 2"},
      {"empty table at an unaligned offset",
       [](Bytes& b) { Set32(b, 8 + 8 * kTableBases, Offset(b, kTableBases) + 2); Set32(b, 12 + 8 * kTableBases, 0); },
       "base table: offset"},
      {"count over its limit", [](Bytes& b) { Set32(b, 12 + 8 * kTableSymbols, 0x8000001); }, "symbol table: offset"},
      {"offset plus size overflows", [](Bytes& b) { Set32(b, 8 + 8 * kTableObjects, 0xFFFFFFF0u); }, "object table: offset 4294967280"},
      {"unterminated last name", [](Bytes& b) { b[Offset(b, kTableNames) + Count(b, kTableNames) - 1] = 'x'; },
       "names blob: last name is not terminated"},
      {"format-1 string area without terminator", [](Bytes& b) { b.back() = 'x'; }, "object 1: string area is not terminated"},
      {"kind 4", [](Bytes& b) { Set16(b, Offset(b, kTableTypes) + 6, 4); }, "type 0: kind 4 above 3"},
      {"base that is not a record", [](Bytes& b) { Set16(b, Offset(b, kTableBases), 0); }, "base 0: base type is not a record"},
      {"field past its type's end", [](Bytes& b) { Set16(b, FieldWithCode(b, false) + 4, 0xFFF0); }, "offset past the end of type"},
      {"enumerator with a type index", [](Bytes& b) { Set16(b, FieldWithCode(b, true) + 2, 0); },
       "enumerator with a type, offset, code or array flag"},
      {"duplicate key",
       [](Bytes& b) { Set32(b, Offset(b, kTableSymbols) + 8, load_be32(b.data() + Offset(b, kTableSymbols))); },
       "symbol 1: key not above previous"},
      {"first key 0", [](Bytes& b) { Set32(b, Offset(b, kTableSymbols), 0); }, "symbol 0: key 0"},
      {"object with 0 blocks", [](Bytes& b) { Set32(b, Offset(b, kTableObjects) + 4, 0); }, "object 0: no blocks"},
      {"layout one byte short",
       [](Bytes& b) { Set32(b, Offset(b, kTableObjects) + 8, load_be32(b.data() + Offset(b, kTableObjects) + 8) - 1); },
       "object 0: layout size"},
      {"trailing blob bytes",
       [](Bytes& b) {
         // The data count is in bytes. It grows by 4 together with the file, so the table still
         // fits the image and the surplus after the last object is the only thing left to report.
         Set32(b, 12 + 8 * kTableData, Count(b, kTableData) + 4);
         b.resize(b.size() + 4, 0);
       },
       "data blob: bytes left over after the last object"},
  };
  for (const Mutation& m : mutations) {
    SCOPED_TRACE(m.what);
    Bytes image = valid;
    m.mutate(image);
    // A new pool and new exports per row, so the zero counts checked below belong to this image
    // alone.
    datatest::LinkFixture link;
    datatest::LogCapture log;
    g_disc_errors = 0;
    // The address difference gives the row's index, as the vector is contiguous: the fourth row
    // loads fixture_3.flsk. A name of its own ties the log line to this row.
    const std::string name = std::string("fixture_") + std::to_string(&m - mutations.data()) + ".flsk";
    EXPECT_FALSE(Load(name, image, link));
    EXPECT_EQ(g_disc_errors, 1);
    EXPECT_TRUE(log.Contains(name, m.fault)) << (log.Lines().empty() ? "no log line" : log.Lines().back());
    EXPECT_EQ(link.pool->count, 0u) << "a refused image changes nothing";
    EXPECT_EQ(link.exports.shapes.size, 0u);
  }
}

// The control for the mutation test: the same source is accepted unedited, so the refusals come
// from the edits.
TEST_F(MalformedImages, TheUnmutatedFixtureLinksInBothFormats) {
  for (std::uint32_t format : {kImageFormatPlain, kImageFormatScrambled}) {
    datatest::LinkFixture link;
    g_disc_errors = 0;
    EXPECT_TRUE(Load("valid.flsk", datatest::CompileText(kFixtureSource, format), link));
    EXPECT_EQ(g_disc_errors, 0);
    // One symbol each for Tri and Tint.
    EXPECT_EQ(link.pool->count, 2u);
  }
}

TEST(Descrambler, EdgeCasesAndRoundTrip) {
  // The 9s are sentinels that show which bytes a call wrote.
  std::uint8_t out[4] = {9, 9, 9, 9};
  const std::uint8_t src[4] = {1, 2, 3, 4};
  modloader_descramble(out, src, 0);
  modloader_descramble(out, src, -1);
  EXPECT_EQ(out[0], 9) << "length 0 or below writes nothing";
  // The length includes the terminator, so length 1 leaves no room for text: out[0] becomes 0 and
  // out[1] keeps its 9.
  modloader_descramble(out, src, 1);
  EXPECT_EQ(out[0], 0) << "length 1 writes only the terminator";
  EXPECT_EQ(out[1], 9);

  std::vector<std::uint8_t> plain(300), scrambled(300), back(300);
  // 37 is odd, so the pattern runs through all 256 byte values before repeating, zeros inside the
  // area included.
  for (std::size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<std::uint8_t>(i * 37 + 11);
  // Descrambling ends the area with a 0 of its own. The pattern would put 66 at index 299, and the
  // round trip could then not compare equal.
  plain.back() = 0;
  modloader_scramble(scrambled.data(), plain.data(), 300);
  EXPECT_NE(scrambled, plain);
  EXPECT_EQ(scrambled.back(), 0) << "the raw area also ends in 0";
  modloader_descramble(back.data(), scrambled.data(), 300);
  EXPECT_EQ(back, plain);
}

}  // namespace

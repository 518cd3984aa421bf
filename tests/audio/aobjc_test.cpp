/*
 * Assembles text descriptions of audio graphs into binary images and checks the bytes, the way
 * back through the disassembler, and the error messages. Which opcodes exist depends on a shared
 * op registry, so the tests add, remove and restore op classes around the assembler calls.
 */
#include "audio/registry/op_class_registry.h"
#include "tools/aobjc/aobjc.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "audio/graph/audio_op.h"
#include "tests/audio/support/fixture_bytes.h"
#include "tests/audio/support/op_registry_guard.h"
#include "tests/audio/support/test_ops.h"

namespace prismora::aobjc {
namespace {

// A file that cannot be opened gives an empty string, not an error.
std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The build supplies the source directory, so the fixtures are found from whatever directory the
// tests run in.
std::filesystem::path Root() { return std::filesystem::path(PRISMORA_SOURCE_DIR); }

// The test ops are in; whatever a test takes out or puts in goes with the fixture.
class Aobjc : public ::testing::Test {
  // The framework builds a new fixture object for each test, so the ops are registered before the
  // body runs and the registry is restored when the member is destroyed.
  prismora::test::ScopedTestOps test_ops_;
};

TEST_F(Aobjc, TheInterfaceSourceGivesTheHandMadeBytes) {
  const std::filesystem::path path = Root() / "content/audio/graphs/interface.txt";
  const Result result = Assemble({{path.string(), ReadText(path)}});
  // The message is evaluated only when the assertion fails, so errors[0] is not read from an empty
  // list.
  ASSERT_TRUE(result.errors.empty()) << result.errors[0];
  EXPECT_EQ(result.image, prismora::test::InterfaceFixtureBytes());
}

TEST_F(Aobjc, AssembleDisassembleAssembleIsByteIdenticalForEveryFixture) {
  std::vector<std::filesystem::path> fixtures;
  for (const char* dir : {"content/audio/graphs", "tests/audio/fixtures"}) {
    for (const auto& entry : std::filesystem::directory_iterator(Root() / dir)) {
      if (entry.path().extension() == ".txt") fixtures.push_back(entry.path());
    }
  }
  // Without a minimum, empty directories would let the loop below pass having checked nothing.
  ASSERT_GE(fixtures.size(), 3u);
  for (const std::filesystem::path& path : fixtures) {
    // The test ops' rows stand over the gain and sample-length ops': a source that uses no test
    // op is assembled without them.
    const std::string text = ReadText(path);
    const bool uses_test_ops = text.find("test_") != std::string::npos;
    if (!uses_test_ops) prismora::test::audio_unregister_test_ops();
    const Result first = Assemble({{path.string(), text}});
    ASSERT_TRUE(first.errors.empty()) << path << ": " << first.errors[0];
    // Has to run under the same registered ops as the assembly above, since the same row can stand
    // for different ops.
    const Listing listing = Disassemble(first.image, path.string());
    ASSERT_TRUE(listing.error.empty()) << listing.error;
    // The source name differs from the first run, so equal images also show that the name leaves
    // no trace in the bytes.
    const Result second = Assemble({{"listing", listing.text}});
    ASSERT_TRUE(second.errors.empty()) << second.errors[0] << "\n" << listing.text;
    EXPECT_EQ(second.image, first.image) << path;
    // The next source in the list may use the test ops, so they go back in before the loop moves
    // on.
    if (!uses_test_ops) prismora::test::audio_register_test_ops();
  }
}

TEST_F(Aobjc, ErrorsNameTheFileAndLine) {
  struct Case {
    const char* what;
    const char* source;
    const char* error;
  };
  const Case cases[] = {
      {"unknown opcode", "graph g\nwhistle w\n", "g.txt:2: unknown opcode 'whistle'"},
      {"classless opcode", "graph g\nop190 w\n", "g.txt:2: unknown opcode 'op190'"},
      {"unknown field", "graph g\ncontrol v default 1 loud 2\n",
       "g.txt:2: unknown field 'loud' of control"},
      {"missing field", "graph g\n\n# note\ncontrol v\n", "g.txt:4: missing field 'default' of control"},
      {"missing value", "graph g\ncontrol v default\n", "g.txt:2: missing value of field 'default'"},
      {"duplicate op name", "graph g\ncounter a\ncounter a\n", "g.txt:3: duplicate op name 'a'"},
      {"unknown reference", "graph g\ncue c target nobody\n",
       "g.txt:2: unknown reference 'nobody'"},
      {"index past the op count", "graph g\ncounter n\ncue c target 2\n",
       "g.txt:3: index 2 past the op count 2"},
      {"non-finite constant", "graph g\ncontrol v default inf\n",
       "g.txt:2: non-finite constant 'inf' in field 'default'"},
      {"cue target without event kind", "graph g\ncontrol v default 1\ncue c target v\n",
       "g.txt:3: cue target 'v' has no event kind"},
      {"unbuilt class", "graph g\nsaturator1 k\n", "g.txt:2: class of 'saturator1' is not built"},
      {"no graph line", "counter n\n", "g.txt:1: the first line must be 'graph NAME'"},
      {"a required reference left out", "graph g\nmix1 m source -\n",
       "g.txt:2: a reference is required here"},
  };
  // The unbuilt class case relies on this removal.
  title::op_class_remove(109);  // every class is built: take one out (the fixture puts it back)
  for (const Case& c : cases) {
    const Result result = Assemble({{"g.txt", c.source}});
    EXPECT_FALSE(result.errors.empty()) << c.what;
    // A failed EXPECT does not leave the test, and errors[0] must not be read from an empty list.
    if (result.errors.empty()) continue;
    EXPECT_EQ(result.errors[0], c.error) << c.what;
    EXPECT_TRUE(result.image.empty()) << c.what;
  }
}

// A plain TEST without the fixture, so no test ops are registered here.
TEST(AobjcTestOps, TestClassesAreUnknownWithoutTheSwitch) {
  // Without the switch rows 97 and 100 are the gain and sample-length ops.
  const Result result = Assemble({{"t.txt", "graph g\ntest_tone t freq 440 level - glide 0\n"}});
  ASSERT_FALSE(result.errors.empty());
  EXPECT_EQ(result.errors[0], "t.txt:2: unknown opcode 'test_tone'");
}

}  // namespace
}  // namespace prismora::aobjc

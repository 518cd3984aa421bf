// The records of the multi-channel classes as text and as bytes: what the assembler refuses,
// what the loader refuses in a file made by hand, and that every record reads back as written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/graph/audio_image.h"
#include "audio/graph/audio_op.h"
#include "audio/graph/opcode_table.h"
#include "audio/registry/op_class_registry.h"
#include "tests/audio/support/image_builder.h"
#include "tests/audio/support/op_registry_guard.h"
#include "tools/aobjc/aobjc.h"

namespace prismora::test {
namespace {

// Pushes multi-channel records through the assembler, the loader's validation and the
// disassembler. Broken text must fail with an exact message that gives the line, and broken words
// must fail validation with the rule, record and opcode. Sound text goes the whole way round:
// assembled, listed, assembled again from the listing, and compared as image bytes. The hand-made
// words are needed because the assembler refuses such indices and constants before an image
// exists.
class ChannelRecords : public ::testing::Test {
  // Held as a member so that the test ops are registered before a test body runs and for as long
  // as it lasts; the read-back graph uses test_tone.
  ScopedTestOps test_ops_;
};

TEST_F(ChannelRecords, TheAssemblerRefusesBrokenInputsNamingOpAndLine) {
  struct Case {
    const char* what;
    const char* line;
    const char* error;
  };
  const Case cases[] = {
      {"nine inputs", "mix1x1 a master 1 inputs -,-,-,-,-,-,-,-,-",
       "g.txt:3: op 'a' (mix1x1): 9 inputs, at most 8"},
      {"inputs twice", "mix1x1 a master 1 inputs - inputs -",
       "g.txt:3: op 'a' (mix1x1): inputs given twice"},
      {"an input naming no op", "mix1x1 a master 1 inputs v,ghost",
       "g.txt:3: unknown reference 'ghost'"},
      {"an input index past the count", "mix1x1 a master 1 inputs 7",
       "g.txt:3: index 7 past the op count 2"},
      {"a gain from no op", "mix1x1 a master ghost", "g.txt:3: unknown reference 'ghost'"},
      {"a bad selector", "mix1x1 a master v:x",
       "g.txt:3: op 'a' (mix1x1): master: selector 'x' is not an unsigned number"},
      {"a non-finite constant", "mix1x1 a master nan",
       "g.txt:3: op 'a' (mix1x1): master: non-finite constant 'nan'"},
      {"an entry target past the count", "mix1x1 a master 1 entry 9*1",
       "g.txt:3: index 9 past the op count 2"},
      {"an entry gain from no op", "mix1x1 a master 1 entry v*ghost",
       "g.txt:3: unknown reference 'ghost'"},
      {"a missing input", "pan2 a master 1", "g.txt:3: missing field 'pan' of pan2"},
  };
  for (const Case& c : cases) {
    const std::string source = std::string("graph g\ncontrol v default 1\n") + c.line + "\n";
    const aobjc::Result result = aobjc::Assemble({{"g.txt", source}});
    ASSERT_FALSE(result.errors.empty()) << c.what;
    EXPECT_EQ(result.errors[0], c.error) << c.what;
  }
}

TEST_F(ChannelRecords, TheLoaderRefusesIndicesAndConstantsTheRecordCannotHold) {
  const uint32_t one = ImageBuilder::f(1.0f);
  // Infinity as raw float bits, to be stored in the record just as the bits of 1.0 are.
  const uint32_t inf = 0x7F800000u;
  struct Case {
    const char* what;
    std::vector<uint32_t> words;  // a mix1x1 record after its name; op 0 is the record
    const char* rule;
  };
  // Word order: master op, selector and constant; input count; entry count; the input indices;
  // then four words per entry, namely target, gain op, gain selector and gain constant. With one
  // record in the image, 0 is the only op index in range. Each case breaks one word: the last one
  // targets op 0, which is valid, and fails on gain op 4.
  const Case cases[] = {
      {"master from op 5", {5, 0, 0, 0, 0}, "input op index >= count"},
      {"master constant infinite", {title::kNoIndex, 0, inf, 0, 0}, "non-finite constant"},
      {"input op 3", {title::kNoIndex, 0, one, 1, 0, 3}, "input op index >= count"},
      {"entry target op 2", {title::kNoIndex, 0, one, 0, 1, 2, title::kNoIndex, 0, one},
       "entry target >= count"},
      {"entry gain from op 4", {title::kNoIndex, 0, one, 0, 1, 0, 4, 0, 0},
       "input op index >= count"},
  };
  for (const Case& c : cases) {
    // Kept in a named vector because parsing gets a pointer to these bytes and the image is still
    // read by the validation below.
    std::vector<uint8_t> bytes = ImageBuilder("g").named(61, "a", c.words).bytes();
    title::AudioImage image;
    // Parsing must succeed, so that the refusal is shown to come from validation and not from a
    // malformed file.
    ASSERT_EQ(title::audio_image_parse(&image, "g", bytes.data(),
                                       static_cast<uint32_t>(bytes.size())),
              0u);
    const title::ImageFault fault = title::audio_image_validate(image, &title::op_class_built);
    EXPECT_EQ(fault.rule, c.rule) << c.what;
    EXPECT_EQ(fault.record, 0u) << c.what;
    EXPECT_EQ(fault.opcode, 61u) << c.what;
  }
}

TEST_F(ChannelRecords, EveryClassReadsBackAsWritten) {
  // The op a mixes the forms a record can hold: a selector, an empty input, an entry without a
  // gain, one with a constant gain and one with no target and a gain taken from v. Constants such
  // as 0.1, which has no exact binary form, must be listed with enough digits to read back to the
  // same bits.
  const std::string source =
      "graph g\n"
      "control v default 0.5\n"
      "vector dir x 0 y 0 z 1\n"
      "test_tone tone freq 440 level v glide 0\n"
      "mix1x1 a master v:3 inputs v,-,tone entry tone*0.5 entry -*v\n"
      "pan2 b master 1 pan -0.25 entry tone\n"
      "pan5 c master 1 angle v second 0.1 focus 1 entry tone\n"
      "xfade d position v entry b\n"
      "dualpan e master 1 pan0 -1 pan1 1 entry b\n"
      "dualsurround f master 1 angle0 0 angle1 0.5 second0 0 second1 0 focus0 1 focus1 0.5 "
      "entry b\n"
      "diag5 g5 gain 2 entry c\n"
      "boundlink h inputs tone entry a entry -\n"
      "pan6 i master 1 angle v second 0 focus 1 level 0.25 entry tone\n"
      "map5to6 j gain 1 level 0 entry c\n"
      "diag6 k master 1 entry i*2\n"
      "matrix2x4 l p0 1 p1 0 p2 0 p3 0 p4 0 p5 1 p6 0 p7 0 entry b\n"
      "quadsurround m master 1 angle0 0 second0 0 focus0 1 angle1 0.5 second1 0 focus1 1 "
      "angle2 -0.5 second2 0 focus2 1 angle3 1 second3 0 focus3 v entry l\n";
  const aobjc::Result first = aobjc::Assemble({{"g.txt", source}});
  ASSERT_TRUE(first.errors.empty()) << first.errors[0];
  const aobjc::Listing listing = aobjc::Disassemble(first.image, "g.aobj");
  ASSERT_TRUE(listing.error.empty()) << listing.error;
  // Checks one line of the listing as text: the comparison of images alone wouldn't notice a
  // listing that spells the same record differently.
  EXPECT_NE(listing.text.find("mix1x1 a master v:3 inputs v,-,tone entry tone*0.5 entry -*v"),
            std::string::npos)
      << listing.text;
  const aobjc::Result second = aobjc::Assemble({{"listing", listing.text}});
  ASSERT_TRUE(second.errors.empty()) << second.errors[0] << "\n" << listing.text;
  EXPECT_EQ(second.image, first.image);
}

}  // namespace
}  // namespace prismora::test

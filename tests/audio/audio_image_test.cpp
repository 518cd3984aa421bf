/*
 * Tests how graph images are measured, parsed, validated and loaded. Images are big-endian bytes
 * made by ImageBuilder, then damaged word by word where a refusal is wanted. Record sizes are
 * compared with a second, hand-kept table, so a slip in the engine's own table shows up as a
 * mismatch. Parsing only looks at the header and points the image into the caller's bytes;
 * validation then walks the records and names the first broken rule. Tests that change the shared
 * opcode or class tables put them back before they end.
 */
#include "audio/graph/audio_image.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/base/audio_memory.h"
#include "audio/graph/audio_op.h"
#include "audio/graph/opcode_table.h"
#include "audio/registry/op_class_registry.h"
#include "tests/audio/support/image_builder.h"

namespace title {
namespace {

using prismora::test::ImageBuilder;

// The record framing, transcribed apart from the engine's table: D = base + m1 x W(k1) +
// m2 x W(k2), and the op object size.
struct FramingCase {
  std::vector<uint32_t> opcodes;
  // The base leaves out the opcode word, but k1 and k2 count from the record's start, where that
  // word lies. A zero multiplier means there is no such count. Opcode 70 with both counts at 3
  // takes 4 + 12 + 16 x 3 + 4 x 3 = 76 bytes.
  uint32_t base, m1, k1, m2, k2, object;
};
// The list is built once and handed out by reference, so the pointers FramingOf returns stay
// valid.
const std::vector<FramingCase>& Framings() {
  static const std::vector<FramingCase> cases = {
      {{3, 6, 9}, 4, 0, 0, 0, 0, 20},
      {{12, 14, 16, 184}, 4, 0, 0, 0, 0, 24},
      {{0, 2, 7, 8, 18}, 8, 0, 0, 0, 0, 20},
      {{13, 15, 17, 185}, 8, 0, 0, 0, 0, 24},
      {{38, 41, 45, 172, 177}, 12, 0, 0, 0, 0, 20},
      {{1, 4, 171, 175}, 16, 0, 0, 0, 0, 20},
      {{97, 100}, 16, 0, 0, 0, 0, 24},
      {{24, 35}, 24, 0, 0, 0, 0, 20},
      {{29}, 28, 0, 0, 0, 0, 20},
      {{176}, 32, 0, 0, 0, 0, 20},
      {{30, 39, 115}, 36, 0, 0, 0, 0, 20},
      {{26, 174}, 44, 0, 0, 0, 0, 20},
      {{109, 110, 111}, 52, 0, 0, 0, 0, 24},
      {{118, 119}, 56, 0, 0, 0, 0, 24},
      {{46}, 60, 0, 0, 0, 0, 20},
      {{127, 128, 129, 130, 131, 148, 149, 150, 173, 188}, 64, 0, 0, 0, 0, 24},
      {{48}, 68, 0, 0, 0, 0, 20},
      {{22}, 72, 0, 0, 0, 0, 20},
      {{112}, 76, 0, 0, 0, 0, 24},
      {{133, 134, 135, 139, 141, 142, 144, 145, 146, 147}, 88, 0, 0, 0, 0, 24},
      {{23}, 96, 0, 0, 0, 0, 20},
      {{178, 179}, 124, 0, 0, 0, 0, 32},
      {{21}, 192, 0, 0, 0, 0, 20},
      {{31, 32, 36, 37}, 8, 12, 8, 0, 0, 24},
      {{169}, 12, 4, 12, 0, 0, 24},
      {{70}, 12, 16, 12, 4, 8, 32},
      {{170}, 20, 48, 8, 0, 0, 24},
      {{61, 64, 69, 183}, 24, 16, 24, 4, 20, 32},
      {{19}, 28, 16, 28, 0, 0, 24},
      {{49}, 28, 12, 28, 0, 0, 24},
      {{62, 182}, 36, 16, 36, 4, 32, 32},
      {{65}, 48, 16, 48, 4, 44, 32},
      {{63}, 60, 16, 60, 4, 56, 32},
      {{52, 53}, 72, 4, 72, 0, 0, 48},
      {{181}, 72, 16, 72, 4, 68, 32},
      {{56, 57}, 80, 4, 80, 0, 0, 36},
      {{54}, 84, 4, 16, 4, 84, 44},
      {{66}, 96, 16, 96, 4, 92, 32},
      {{186}, 120, 16, 120, 4, 116, 32},
      {{187}, 168, 16, 168, 4, 164, 32},
  };
  return cases;
}

// Returns null for an opcode without a class, which the framing test takes as a bare opcode word.
const FramingCase* FramingOf(uint32_t opcode) {
  for (const FramingCase& c : Framings()) {
    for (uint32_t op : c.opcodes) {
      if (op == opcode) return &c;
    }
  }
  return nullptr;
}

TEST(AudioImageFraming, EveryOpcodeMeasuresAsTheFormatSays) {
  for (uint32_t opcode = 0; opcode <= 200; ++opcode) {
    const FramingCase* c = FramingOf(opcode);
    for (uint32_t w : {0u, 1u, 3u}) {
      std::vector<uint8_t> record(4096, 0);
      store_be32(record.data(), opcode);
      if (c) {
        if (c->m1) store_be32(record.data() + c->k1, w);
        if (c->m2) store_be32(record.data() + c->k2, w);
      }
      // An opcode without a row in the list measures 4 bytes and raises no fault. Refusing it is
      // left to validation, which reports "unknown opcode".
      const uint64_t expected = c ? 4 + c->base + (c->m1 + c->m2) * w : 4;
      const char* fault = nullptr;
      EXPECT_EQ(op_record_bytes(record.data(), record.size(), &fault), expected)
          << "opcode " << opcode << " W " << w;
      EXPECT_EQ(fault, nullptr);
      // Opcode 102 is the exception: it has no framing row and no class, yet an object size of 24.
      // Opcode 54 is the one whose object grows with a count, by 4 bytes an entry.
      const uint64_t object =
          opcode == 102 ? 24 : (!c ? 0 : c->object + (opcode == 54 ? 4 * w : 0));
      EXPECT_EQ(op_record_object_size(record.data(), record.size()), object)
          << "opcode " << opcode;
    }
    const OpcodeRow* row = opcode_row(opcode);
    // Opcodes from kOpcodeCount up have no row at all, while the measuring above still gives them
    // 4 bytes.
    if (opcode >= kOpcodeCount) {
      EXPECT_EQ(row, nullptr) << opcode;
    } else {
      EXPECT_EQ(row->has_class, c != nullptr) << opcode;
      EXPECT_EQ(opcode_row_by_text(row->text), row) << opcode;
    }
  }
}

// A class the title does not build brings its own row: while registered it stands in the
// opcode's place, by number and by name, framed as the opcode; unregistered, the table's own row
// is back. The tables' rows themselves are never a test's.
TEST(AudioImageFraming, ARegisteredRowStandsInTheOpcodesPlaceUntilItGoes) {
  for (const uint32_t opcode : {kOpcodeGain, kOpcodeSampleLength, kOpcodeProbe}) {
    SCOPED_TRACE(opcode);
    const OpcodeRow* own = opcode_row(opcode);
    ASSERT_NE(own, nullptr);
    EXPECT_NE(std::string(own->text).rfind("test_", 0), 0u) << own->text;
    // Copying the opcode's own row keeps its framing, so only the name and field count differ.
    OpcodeRow mine = *own;
    mine.text = "own_row";
    mine.field_count = 1;
    opcode_table_register_row(opcode, &mine);
    EXPECT_EQ(opcode_row(opcode), &mine);
    EXPECT_EQ(opcode_row_by_text("own_row"), &mine);
    EXPECT_EQ(opcode_row_by_text(own->text), nullptr) << "the opcode's own class is out of reach";
    uint8_t record[64] = {};
    store_be32(record, opcode);
    const char* fault = nullptr;
    EXPECT_EQ(op_record_bytes(record, sizeof record, &fault), 4 + own->data.base);
    // The table holds the address of mine, not a copy, so the row has to be taken out before mine
    // goes out of scope at the end of the pass.
    opcode_table_register_row(opcode, nullptr);
    EXPECT_EQ(opcode_row(opcode), own);
    EXPECT_EQ(opcode_row_by_text(own->text), own);
    EXPECT_EQ(opcode_row_by_text("own_row"), nullptr);
  }
}

TEST(AudioImageFraming, VariableRecordsOfTheFormatsExamples) {
  uint8_t record[512] = {};
  const char* fault = nullptr;
  store_be32(record, 19);
  EXPECT_EQ(op_record_bytes(record, sizeof record, &fault), 32u);
  // The count word of opcode 19 is at offset 28 and its entries take 16 bytes, so a count of 2
  // turns 32 bytes into 64.
  store_be32(record + 28, 2);
  EXPECT_EQ(op_record_bytes(record, sizeof record, &fault), 64u);
  // Opcode 54: 88 + 4 W(16) + 4 W(84) in the file; 48 + 4 W(16) with its opcode word in the
  // table.
  std::memset(record, 0, sizeof record);
  store_be32(record, 54);
  // Two different counts show which one feeds which size. The record grows by both, 4 x 3 + 4 x 5,
  // to 120 bytes; the object grows only by the count at 16. The framing loop writes the same
  // number to both and cannot tell them apart.
  store_be32(record + 16, 3);
  store_be32(record + 84, 5);
  EXPECT_EQ(op_record_bytes(record, sizeof record, &fault), 88u + 12 + 20);
  EXPECT_EQ(4 + op_record_object_size(record, sizeof record), 48u + 12);
}

TEST(AudioImageFraming, WordsAndRecordsPastTheAvailableBytesAreNamed) {
  uint8_t record[64] = {};
  store_be32(record, 19);
  const char* fault = nullptr;
  EXPECT_EQ(op_record_bytes(record, 20, &fault), 0u);
  EXPECT_STREQ(fault, "W past end");
  // The count word fills bytes 28 to 31, so 31 available bytes are one short of reading it and 32
  // are just enough.
  EXPECT_EQ(op_record_bytes(record, 31, &fault), 0u);
  EXPECT_STREQ(fault, "W past end");
  EXPECT_EQ(op_record_bytes(record, 32, &fault), 32u);
  // A successful measure clears the fault left by the call before it.
  EXPECT_EQ(fault, nullptr);
  store_be32(record + 28, 1);  // one more entry: 48 bytes
  EXPECT_EQ(op_record_bytes(record, 47, &fault), 0u);
  EXPECT_STREQ(fault, "record past end");
}

// Takes the bytes by reference because the image keeps a pointer to them; the vector must outlive
// the image and must not be resized meanwhile.
AudioImage Parsed(std::vector<uint8_t>& bytes) {
  AudioImage image;
  EXPECT_EQ(audio_image_parse(&image, "test", bytes.data(), static_cast<uint32_t>(bytes.size())),
            0u);
  return image;
}

// Accepts any opcode as built, so a fault found with it comes from the image's structure and not
// from the class registry.
bool AllBuilt(uint32_t) { return true; }

TEST(AudioImageParse, BadMagicIsFiveAndLeavesTheRestAlone) {
  std::vector<uint8_t> bytes = ImageBuilder("g").bytes();
  bytes[0] = 'X';
  AudioImage image;
  image.record_count = 77;
  EXPECT_EQ(audio_image_parse(&image, "x", bytes.data(), static_cast<uint32_t>(bytes.size())), 5u);
  // The data pointer is stored even when the magic is refused, but the record count keeps its old
  // value. A caller must go by the return code, not by the pointer.
  EXPECT_EQ(image.data, bytes.data());
  EXPECT_EQ(image.record_count, 77u);
  std::vector<uint8_t> shorter(3, 'A');
  EXPECT_EQ(audio_image_parse(&image, "x", shorter.data(), 3), 5u);
}

TEST(AudioImageValidate, SoundImagesPass) {
  std::vector<uint8_t> empty = ImageBuilder("empty").bytes();
  EXPECT_FALSE(audio_image_validate(Parsed(empty), &AllBuilt));
  std::vector<uint8_t> two = ImageBuilder("g")
                                 .named(0, "volume", {ImageBuilder::f(1.0f)})
                                 .named(2, "hit", {0})
                                 .bytes();
  EXPECT_FALSE(audio_image_validate(Parsed(two), &AllBuilt));
}

TEST(AudioImageValidate, MalformedImagesAreRefusedWithTheirRule) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* rule;
    uint32_t record;
  };
  // The record number reported when the fault lies in the header or text area and belongs to no
  // record.
  constexpr uint32_t kHeader = 0xFFFFFFFFu;
  auto with = [](std::vector<uint8_t> b, size_t at, uint32_t word) {
    store_be32(b.data() + at, word);
    return b;
  };
  // The header takes 20 bytes, the first record 8 and the second 12, which puts the text at 40.
  // The cases below patch by these offsets: 20 is the first opcode, 24 its name and 36 the cue's
  // target.
  const std::vector<uint8_t> base =
      ImageBuilder("g").named(3, "hits").named(2, "hit", {0}).bytes();  // text area at 40
  std::vector<uint8_t> unterminated = base;
  unterminated.resize(41);  // "g" without its NUL
  std::vector<uint8_t> short_header(base.begin(), base.begin() + 19);
  // The limits are hit exactly where possible. The program is 20 bytes and a record takes at least
  // 4, so 5 could fit and a count of 6 cannot. With two ops the highest valid target is 1, so 2 is
  // refused. The word 0x7FC00000 is a NaN.
  const Case cases[] = {
      {"short header", short_header, "short header", kHeader},
      {"text area past the end", with(base, 8, 500), "text past end", kHeader},
      {"text area inside the header", with(base, 8, 4), "text past end", kHeader},
      {"second text past the end", with(base, 12, 500), "text past end", kHeader},
      {"graph name without its NUL", unterminated, "unterminated name", kHeader},
      {"count beyond the program", with(base, 16, 6), "count too large", kHeader},
      {"a count in the billions", with(base, 16, 0xFFFFFFF0u), "count too large", kHeader},
      {"unknown opcode 190", with(base, 20, 190), "unknown opcode", 0},
      {"cue target past the op count", with(base, 36, 2), "op index >= count", 1},
      {"name past the end", with(base, 24, 400), "name past end", 0},
      {"variable record whose W lies past the end",
       ImageBuilder("g").op(19, {0, 0, 0}).bytes(), "W past end", 0},
      {"variable record running past the end",
       ImageBuilder("g").op(31, {0, 0x10000}).bytes(), "record past end", 0},
      {"classless opcode between ops", ImageBuilder("g").named(3, "a").op(190, {}).named(3, "b").bytes(),
       "unknown opcode", 1},
      {"non-finite control default",
       ImageBuilder("g").named(0, "v", {0x7FC00000u}).bytes(), "non-finite constant", 0},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = c.bytes;
    AudioImage image;
    const uint32_t parsed =
        audio_image_parse(&image, "t", bytes.data(), static_cast<uint32_t>(bytes.size()));
    // Only the short header is refused by the parse itself, so it never reaches validation; a
    // parse failure in another case fails the test here.
    if (parsed != 0) {
      EXPECT_STREQ(c.rule, "short header") << c.what;
      continue;
    }
    const ImageFault fault = audio_image_validate(image, &AllBuilt);
    EXPECT_EQ(fault.rule, c.rule) << c.what;
    EXPECT_EQ(fault.record, c.record) << c.what;
  }
}

TEST(AudioImageValidate, ClassesNotBuiltAreRefused) {
  std::vector<uint8_t> bytes = ImageBuilder("g").op(109, std::vector<uint32_t>(13, 0)).bytes();
  op_class_remove(109);  // every class is built: take one out
  const ImageFault fault = audio_image_validate(Parsed(bytes), &op_class_built);
  // Registered again before the checks, so the shared registry is whole for later tests even if an
  // expectation fails.
  op_class_register(109, nullptr, 0);
  EXPECT_EQ(fault.rule, "class not yet built");
  EXPECT_EQ(fault.opcode, 109u);
  // The first record starts right after the 20-byte header, hence offset 20.
  EXPECT_EQ(audio_image_fault_text("bank.aobj", fault),
            "bank.aobj: record 0 at offset 20, opcode 109: class not yet built");
}

TEST(AudioImageLoad, MissingFileAndBadMagicLoadNothingAndLeakNothing) {
  // Both failed loads must return the live block count to this value, including whatever they
  // allocated before they gave up.
  const int32_t blocks = g_audio_live_blocks.load();
  AudioImageList list;
  EXPECT_EQ(audio_file_load_whole(&list, "no/such/bank.aobj"), nullptr);
  std::vector<uint8_t> bytes = ImageBuilder("g").bytes();
  bytes[1] = 0;
  EXPECT_EQ(audio_image_load_bytes(&list, bytes.data(), static_cast<uint32_t>(bytes.size()), "m"),
            nullptr);
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(g_audio_live_blocks.load(), blocks);
}

}  // namespace
}  // namespace title

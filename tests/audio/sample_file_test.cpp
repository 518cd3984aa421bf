/*
 * Checks the sample set loader by building a set's bytes in memory, writing them as set.smp in a
 * temporary game root and reading the result, the filled record and the printed errors. Load
 * drives every case but the missing file: it binds a DataSetReader to the fixture's one record and
 * runs it. The same bytes can arrive two ways, copied into audio blocks through the system's files
 * or read in place through HeldInMemory, whose callbacks share g_held and g_at. TearDown then
 * releases the record and compares the live block count with the one taken in SetUp, so each test
 * is also a leak check.
 */
#include "audio/sources/sample_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "audio/base/adpcm_format.h"
#include "audio/base/audio_file.h"
#include "audio/base/audio_memory.h"
#include "runtime/kernel/files.h"
#include "tests/audio/audio_hooks.h"
#include "tests/audio/support/sample_set_bytes.h"
#include "tests/support/e2e.h"

namespace title {
namespace {

using prismora::test::RampPcm;
using prismora::test::SampleSetBytes;

// A valid mono ADPCM entry's data: one silent block covering `end` samples (<= 64).
std::vector<uint8_t> AdpcmData(uint32_t end, uint8_t header = 0x00) {
  // The sample count goes into the byte at index 4 and is cut to eight bits, so `end` must stay
  // below 256. `header` is byte 8, the first of the block itself; 0x50 puts 5 in its upper four
  // bits, which the loader refuses as a predictor above 4.
  std::vector<uint8_t> d = {8, 0, 0, 0, static_cast<uint8_t>(end), 0, 0, 0, header};
  // Pads the block to its full size with zeros, the silence; the header byte already counts as
  // part of it.
  d.resize(8 + kAdpcmBlockBytes, 0);
  return d;
}

// Compressed entry data of n bytes: one record holding an (undecoded) packet of n - 8 bytes.
std::vector<uint8_t> OpusRecords(uint32_t n) {
  // The packet length is stored high byte first in bytes 6 and 7. For n = 16 they are 0 and 8,
  // followed by eight filler bytes; for n = 8 the record holds an empty packet. n must be at least
  // 8, or the unsigned subtraction wraps.
  std::vector<uint8_t> d = {0, 0, 0, 0, 0, 0, static_cast<uint8_t>((n - 8) >> 8),
                            static_cast<uint8_t>(n - 8)};
  d.resize(n, 0x55);
  return d;
}

// File callbacks that hold the one file they open in memory and offer its bytes in place, as
// the title's mapped files do; the close lets go of them (a loader keeps them past it).
std::shared_ptr<const std::string> g_held;
// The read position in g_held. It never passes the size, because open sets it to 0, seek clamps it
// and read advances by no more than is left.
uint32_t g_at = 0;

// The lambdas capture nothing, so the open file lives in the two globals and the handle is
// ignored. Only one file can be open at a time: another open replaces g_held and starts again from
// 0.
AudioFileCallbacks HeldInMemory() {
  AudioFileCallbacks cb;
  cb.open = [](const char* path, uint32_t) -> uint32_t {
    const auto host = zev::kernel::ResolveGuestPath(path);
    // 0 is the handle of a failed open; a successful one is always 1.
    if (!host) return 0;
    g_held = std::make_shared<const std::string>(prismora::test::ReadFile(*host));
    g_at = 0;
    return 1;
  };
  cb.read = [](uint32_t, void* buffer, uint32_t bytes, uint32_t* got) -> uint32_t {
    // A read across the end is cut to the bytes left and still succeeds, so the caller sees a
    // short file only through `got`. With 40 bytes held and 30 already read, a request for 20
    // gives 10, and the next one gives 0.
    const uint32_t left = static_cast<uint32_t>(g_held->size()) - g_at;
    *got = bytes < left ? bytes : left;
    std::memcpy(buffer, g_held->data() + g_at, *got);
    g_at += *got;
    return 1;
  };
  // Seeks from the start of the file, using the low word alone; a target past the end lands on the
  // end, which keeps the subtraction in read from wrapping.
  cb.seek = [](uint32_t, uint32_t low, uint32_t) -> uint32_t {
    g_at = low < g_held->size() ? low : static_cast<uint32_t>(g_held->size());
    return 1;
  };
  cb.close = [](uint32_t) -> uint32_t {
    // Drops this reference only. If view handed out another, the string and the pointers into it
    // stay valid.
    g_held.reset();
    return 1;
  };
  cb.size = [](uint32_t) -> uint32_t { return static_cast<uint32_t>(g_held->size()); };
  // `keep` shares ownership of the string, so the returned pointer is good for as long as the
  // caller holds it, even after close.
  cb.view = [](uint32_t, std::shared_ptr<const void>* keep) -> const uint8_t* {
    *keep = g_held;
    return reinterpret_cast<const uint8_t*>(g_held->data());
  };
  return cb;
}

class SampleFileReader : public ::testing::Test {
 protected:
  void SetUp() override {
    zev::kernel::SetGameDataRoot(dir_.path());
    // Taken before any load, so blocks that were already live do not count as leaks.
    live_at_start_ = g_audio_live_blocks.load();
  }
  void TearDown() override {
    // The record's samples and entries go first and its name is freed separately; the count is
    // compared only after both, since either would show up as a live block.
    sample_resource_release(&file_);
    audio_mem_free(file_.file_name, false);
    file_.file_name = nullptr;
    audio_file_set_callbacks({});
    EXPECT_EQ(g_audio_live_blocks.load(), live_at_start_) << "the load left blocks behind";
  }
  // Loads through the system's file service (the samples copied into blocks) or, in place,
  // through callbacks that hold the file in memory.
  void UseFilesInPlace(bool in_place) {
    audio_file_set_callbacks(in_place ? HeldInMemory() : AudioFileCallbacks{});
  }
  // The file is written as set.smp but named without an extension, so every load also relies on
  // the loader adding it. Each call overwrites the file and sets up the same record again, which
  // lets one test load many sets in a row.
  uint32_t Load(const std::string& bytes) {
    prismora::test::WriteFile(dir_ / "set.smp", bytes);
    sample_resource_init(&file_, "game:\\set");
    DataSetReader reader;
    reader_record_init(&reader, &file_);
    return audio_file_reader_load(&reader);
  }
  // Gives the newest error line, or an empty string when nothing was printed, so a search in it
  // simply fails.
  std::string LastError() const {
    const std::vector<std::string> e = prints_.errors();
    return e.empty() ? std::string() : e.back();
  }

  prismora::test::TempDir dir_;
  prismora::test::AudioPrintCapture prints_;
  SampleResourceFile file_;
  int32_t live_at_start_ = 0;
};

TEST_F(SampleFileReader, LoadsDescriptionsAndDataInOrder) {
  const std::vector<uint8_t> a = RampPcm(4), b = RampPcm(12);
  ASSERT_EQ(Load(SampleSetBytes("sfx", 2)
                     .Pcm16("a", 1, false, 8)
                     .Pcm16("b", 2, true, 24)
                     .Data(a)
                     .Data(b)
                     .text()),
            kSampleLoadOk);
  EXPECT_STREQ(file_.header.name, "sfx");
  ASSERT_EQ(file_.entries.size(), 2u);
  EXPECT_STREQ(file_.entries[1]->name, "b");
  EXPECT_EQ(sample_entry_channels(*file_.entries[1]), 2u);
  EXPECT_TRUE(sample_entry_looping(*file_.entries[1]));
  EXPECT_FALSE(sample_entry_looping(*file_.entries[0]));
  ASSERT_NE(file_.entries[1]->samples, nullptr);
  // The second entry has 24 bytes, twelve two-byte samples, so index 23 is its last byte. The
  // first entry has only 8, so swapped chunks could not pass.
  EXPECT_EQ(file_.entries[1]->samples[23], 12) << "the second data chunk went to the second entry";
}

// Each case breaks one rule of an otherwise plausible set. A chunk's size counts its own header,
// which is why 0 and 4 are both too small. The ADPCM block holds 64 samples, so a length of 65 is
// the first one past the data, and the 6 bytes described for the PCM entry meet a chunk of 4.
TEST_F(SampleFileReader, RefusesMalformedFilesWithTheirResultAndALineNamingTheFile) {
  const std::vector<uint8_t> four = RampPcm(2);
  struct Case {
    const char* what;
    std::string bytes;
    uint32_t result;
    // A part of the expected line. It may stand in any error captured so far, because the last
    // line can be a more general one.
    const char* message;
  } cases[] = {
      {"short header", SampleSetBytes("s", 1).text().substr(0, 40), kSampleLoadFailed, "header"},
      {"entry count 0", SampleSetBytes("s", 0).text(), kSampleLoadFailed, "no entries"},
      {"version 3", SampleSetBytes("s", 1, false, 3).text(), kSampleLoadVersion, "too old"},
      {"version 5", SampleSetBytes("s", 1, false, 5).text(), kSampleLoadVersion, "newer"},
      {"wrong magic", "XXXX" + SampleSetBytes("s", 1).text().substr(4), kSampleLoadMalformed,
       "magic"},
      {"chunk size 0", SampleSetBytes("s", 1).RawChunkHeader(kSampleEntryTag, 0).text(),
       kSampleLoadMalformed, "below its own header"},
      {"chunk size 4", SampleSetBytes("s", 1).RawChunkHeader(kSampleEntryTag, 4).text(),
       kSampleLoadMalformed, "below its own header"},
      {"chunk past the end", SampleSetBytes("s", 1).RawChunkHeader(kSampleDataTag, 4000).text(),
       kSampleLoadMalformed, "past the file"},
      {"type 5", SampleSetBytes("s", 1).Entry(5, "x", 4, 80).Data(four).text(),
       kSampleLoadMalformed, "type 5"},
      {"type 7 chunk of 77", SampleSetBytes("s", 1).Entry(7, "x", 41, 77).Byte(0).Data(AdpcmData(64)).text(),
       kSampleLoadMalformed, "needs 76"},
      {"data before a description", SampleSetBytes("s", 1).Data(four).text(),
       kSampleLoadMalformed, "no description"},
      {"more data chunks than entries",
       SampleSetBytes("s", 1).Pcm16("a", 1, false, 4).Data(four).Data(four).text(),
       kSampleLoadMalformed, "no description"},
      {"fewer data chunks", SampleSetBytes("s", 1).Pcm16("a", 1, false, 4).text(),
       kSampleLoadMalformed, "refused"},
      {"data size unlike its description",
       SampleSetBytes("s", 1).Pcm16("a", 1, false, 6).Data(four).text(), kSampleLoadMalformed,
       "says 6"},
      {"predictor above 4",
       SampleSetBytes("s", 1).Entry(7, "x", 41, 76).Data(AdpcmData(64, 0x50)).text(),
       kSampleLoadMalformed, "predictor above 4"},
      {"ADPCM length 0", SampleSetBytes("s", 1).Entry(7, "x", 41, 76).Data(AdpcmData(0)).text(),
       kSampleLoadMalformed, "length 0"},
      {"ADPCM length past the data",
       SampleSetBytes("s", 1).Entry(7, "x", 41, 76).Data(AdpcmData(65)).text(),
       kSampleLoadMalformed, "past the data"},
      {"PCM channel count 0", SampleSetBytes("s", 1).Pcm16("a", 0, false, 4).Data(four).text(),
       kSampleLoadMalformed, "channel count"},
      {"streamed data chunk before the last description",
       SampleSetBytes("s", 2, true).Pcm16("a", 1, false, 4).Data(four).Pcm16("b").text(),
       kSampleLoadMalformed, "entries-only"},
  };
  // Both ways of reading must refuse the same bytes with the same result.
  for (bool in_place : {false, true}) {
    UseFilesInPlace(in_place);
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.what << (in_place ? ", in place" : ", copied"));
      EXPECT_EQ(Load(c.bytes), c.result);
      EXPECT_NE(LastError().find("game:\\set.smp"), std::string::npos) << LastError();
      bool found = false;
      for (const std::string& e : prints_.errors()) found |= e.find(c.message) != std::string::npos;
      EXPECT_TRUE(found) << "no line says " << c.message << "; last: " << LastError();
      EXPECT_TRUE(file_.entries.empty()) << "a refused load keeps no entry";
      EXPECT_EQ(file_.file_bytes, nullptr) << "nor the file's bytes";
    }
  }
}

TEST_F(SampleFileReader, VersionsBelowAndAboveGetDifferentMessages) {
  Load(SampleSetBytes("s", 1, false, 3).text());
  // Copied before the second load, whose own error becomes the last one. Both lines name the same
  // file, so a difference has to come from the wording or the version.
  const std::string old_version = LastError();
  Load(SampleSetBytes("s", 1, false, 5).text());
  EXPECT_NE(old_version, LastError());
}

TEST_F(SampleFileReader, SkipsForeignChunksAndEndsExactlyAtTheFileEnd) {
  const std::vector<uint8_t> four = RampPcm(2);
  // The foreign chunk lies between the description and its data, so the loader has to step over it
  // by its size to reach the data chunk.
  EXPECT_EQ(Load(SampleSetBytes("s", 1)
                     .Pcm16("a", 1, false, 4)
                     .Chunk(FourCc('N', 'O', 'T', 'E'), {1, 2, 3})
                     .Data(four)
                     .text()),
            kSampleLoadOk);
  // The skip is reported on the error channel although the load succeeds.
  EXPECT_NE(LastError().find("NOTE"), std::string::npos) << "the skipped chunk is named";
}

TEST_F(SampleFileReader, StreamedSetsStopAfterTheirDescriptions) {
  const std::vector<uint8_t> four = RampPcm(2);
  // Two data chunks for one entry would be refused in a set held in memory; here they pass because
  // reading ends with the last description.
  ASSERT_EQ(Load(SampleSetBytes("music", 1, true).Pcm16("theme", 1, true, 4).Data(four).Data(four).text()),
            kSampleLoadOk);
  EXPECT_EQ(file_.entries[0]->samples, nullptr) << "streamed data are not loaded";
  EXPECT_EQ(Load(SampleSetBytes("music", 1, true).Pcm16("theme", 1, true, 4).text()), kSampleLoadOk)
      << "missing data chunks are no fault for a streamed set";
}

TEST_F(SampleFileReader, FormatBlockSizesByType) {
  struct Case {
    // The size of the description chunk depends on the type: 76 for ADPCM and 92 for the
    // compressed types. The 8 extra bytes of a 100-byte chunk are what turn on the seek table
    // flag.
    uint32_t type, chunk;
    uint32_t result;
    uint32_t flags;
  } cases[] = {
      {kSampleTypeAdpcm, 76, kSampleLoadOk, 0},
      {kSampleTypeOpus, 92, kSampleLoadOk, 0},
      {kSampleTypeOpus, 100, kSampleLoadOk, kEntryFlagSeekTable},
      {kSampleTypeOpusAlt, 92, kSampleLoadOk, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << " chunk " << c.chunk);
    // The described size is taken from these bytes, so only the chunk size can decide the result.
    const std::vector<uint8_t> data = c.type == kSampleTypeAdpcm ? AdpcmData(64) : OpusRecords(16);
    ASSERT_EQ(Load(SampleSetBytes("s", 1)
                       .Entry(c.type, "x", static_cast<uint32_t>(data.size()), c.chunk)
                       .Data(data)
                       .text()),
              c.result);
    EXPECT_EQ(file_.entries[0]->flags & kEntryFlagSeekTable, c.flags);
  }
}

TEST_F(SampleFileReader, OpusEntriesShareOneBlockFreedOnce) {
  const std::vector<uint8_t> a = OpusRecords(16), b = OpusRecords(8);
  ASSERT_EQ(Load(SampleSetBytes("s", 2)
                     .Entry(kSampleTypeOpus, "a", 16, 92)
                     .Entry(kSampleTypeOpus, "b", 8, 92)
                     .Data(a)
                     .Data(b)
                     .text()),
            kSampleLoadOk);
  EXPECT_EQ(file_.entries[0]->samples, file_.shared_block);
  // The entries' data lie end to end in the block, so the second starts after the first one's 16
  // bytes. Neither pointer may be freed by itself.
  EXPECT_EQ(file_.entries[1]->samples, file_.shared_block + 16);
  // TearDown's block count shows the shared block and the entries were each freed once.
}

TEST_F(SampleFileReader, InPlaceEveryEntryReadsTheFileItselfWhichTheRecordHoldsUntilReleased) {
  const std::vector<uint8_t> pcm = RampPcm(4), adpcm = AdpcmData(64);
  const std::vector<uint8_t> opus_a = OpusRecords(16), opus_b = OpusRecords(8);
  const std::string bytes = SampleSetBytes("s", 4)
                                .Pcm16("pcm", 1, false, 8)
                                .Entry(kSampleTypeAdpcm, "adpcm", 41, 76)
                                .Entry(kSampleTypeOpus, "a", 16, 92)
                                .Entry(kSampleTypeOpus, "b", 8, 92)
                                .Data(pcm)
                                .Data(adpcm)
                                .Data(opus_a)
                                .Data(opus_b)
                                .text();
  const std::vector<std::vector<uint8_t>> data = {pcm, adpcm, opus_a, opus_b};
  ASSERT_EQ(Load(bytes), kSampleLoadOk);
  // Counted while the copied load is still alive, then released, so the second load is measured
  // from the same starting point.
  const int32_t copied_blocks = g_audio_live_blocks.load();
  sample_resource_release(&file_);

  UseFilesInPlace(true);
  ASSERT_EQ(Load(bytes), kSampleLoadOk);
  // Four entries account for three sample blocks, since the two compressed ones share theirs.
  EXPECT_EQ(g_audio_live_blocks.load(), copied_blocks - 3)
      << "no block for the PCM, the ADPCM or the shared compressed samples";
  EXPECT_EQ(file_.shared_block, nullptr);
  ASSERT_EQ(g_held, nullptr) << "the file is closed";
  ASSERT_NE(file_.file_bytes, nullptr);
  // The view callback stored the string's own shared pointer, so this address is the string
  // object, not its first byte. The cast holds only for files opened through HeldInMemory.
  const auto* held = static_cast<const std::string*>(file_.file_bytes.get());
  const auto* start = reinterpret_cast<const uint8_t*>(held->data());
  ASSERT_EQ(held->size(), bytes.size());
  for (size_t i = 0; i < data.size(); ++i) {
    SCOPED_TRACE(file_.entries[i]->name);
    const uint8_t* samples = file_.entries[i]->samples;
    // The pointer has to lie inside the held string; equal bytes alone would also be true of a
    // copy.
    ASSERT_GE(samples, start);
    ASSERT_LE(samples + data[i].size(), start + held->size());
    EXPECT_EQ(std::vector<uint8_t>(samples, samples + data[i].size()), data[i]);
  }
  // A weak pointer watches the bytes without owning them; a shared one here would keep them alive
  // past the release.
  const std::weak_ptr<const void> watch = file_.file_bytes;
  sample_resource_release(&file_);
  EXPECT_TRUE(watch.expired()) << "the release lets go of the file's bytes";
  // TearDown's block count shows nothing in the file was freed as a block.
}

TEST_F(SampleFileReader, AMissingFileIsResultSixAndANameKeepsOneExtension) {
  // Nothing has been written to the game root, so the open fails. The name already ends in .smp
  // and must not gain a second extension.
  sample_resource_init(&file_, "game:\\absent.smp");
  EXPECT_STREQ(file_.file_name, "game:\\absent.smp");
  DataSetReader reader;
  reader_record_init(&reader, &file_);
  EXPECT_EQ(audio_file_reader_load(&reader), kSampleLoadNoFile);
}

}  // namespace
}  // namespace title

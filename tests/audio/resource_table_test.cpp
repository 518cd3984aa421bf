/*
 * Writes small sample set files under a temporary game data root and drives the resource table
 * over them by name and by handle. A name becomes a file through the search paths or the name
 * hook; acquiring an entry loads its set or takes one more reference on it, and the last release
 * frees it. The handle values the tests expect hold the slot in the low 10 bits, the generation in
 * the next 10 and the entry index from bit 20. A fake streamer logs the calls made for streamed
 * sets, and the captured prints show which failures are said and which are only counted.
 */
#include "audio/sources/resource_table.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "audio/base/audio_memory.h"
#include "audio/graph/adpcm_cursor.h"
#include "runtime/kernel/files.h"
#include "tests/audio/audio_hooks.h"
#include "tests/audio/support/sample_set_bytes.h"
#include "tests/support/e2e.h"

namespace title {
namespace {

using prismora::test::RampPcm;
using prismora::test::SampleSetBytes;

// Records what the table asks of the streamer.
class FakeStreams final : public SampleStreamService {
 public:
  // One fixed request number is enough, as a test has at most one streamed set; its close is
  // matched by the 7 in the log.
  int32_t stream_request_open(const char*) override {
    log.push_back("open request");
    return 7;
  }
  void stream_request_close(int32_t request) override {
    log.push_back("close request " + std::to_string(request));
  }
  // Slots count up from 100, so each entry's stream can be told apart in the log and in a resolved
  // source.
  int32_t stream_open(int32_t, uint32_t, uint32_t, uint32_t, bool, uint32_t) override {
    log.push_back("open stream " + std::to_string(next));
    return next++;
  }
  void stream_close(int32_t slot) override { log.push_back("close stream " + std::to_string(slot)); }
  std::vector<std::string> log;
  int32_t next = 100;
};

// Each test makes its table as a local, so the table is gone before TearDown compares the live
// block count with the one taken in SetUp. A block that outlives its table fails whichever test
// leaked it.
class ResourceTable : public ::testing::Test {
 protected:
  void SetUp() override {
    zev::kernel::SetGameDataRoot(dir_.path());
    std::filesystem::create_directories(dir_ / "a");
    std::filesystem::create_directories(dir_ / "b");
    live_at_start_ = g_audio_live_blocks.load();
  }
  void TearDown() override {
    // The hook is static and would otherwise stay in place for the tests that follow.
    AudioResourceTable::set_name_hook(nullptr);
    EXPECT_EQ(g_audio_live_blocks.load(), live_at_start_) << "the table left blocks behind";
  }
  // Writes a set of two entries: "one" with 4 bytes that plays once and "two" with 8 bytes that
  // loops. The differing sizes and loop flags show which entry a lookup really reached.
  void Write(const std::string& file, const std::string& set_name, bool streamed = false) {
    prismora::test::WriteFile(dir_ / file, SampleSetBytes(set_name, 2, streamed)
                                               .Pcm16("one", 1, false, 4)
                                               .Pcm16("two", 1, true, 8)
                                               .Data(RampPcm(2))
                                               .Data(RampPcm(4))
                                               .text());
  }
  prismora::test::TempDir dir_;
  prismora::test::AudioPrintCapture prints_;
  int32_t live_at_start_ = 0;
};

TEST_F(ResourceTable, SharesADataSetAcrossItsEntriesAndCountsReferences) {
  Write("a/sfx.smp", "sfx");
  {
    AudioResourceTable table;
    table.resource_table_add_search_path("game:\\a\\");
    uint32_t one = 0, two = 0;
    // Starts at neither 0 nor 1, so the 0 expected below proves that the call wrote it.
    uint8_t streamed = 9;
    ASSERT_EQ(table.resource_table_acquire("sfx", "one", &one, &streamed), kResourceOk);
    // Set and entry names match here whatever their case, and the streamed flag may be left out
    // with a null pointer. The type lookup by names further down is stricter and wants the exact
    // case.
    ASSERT_EQ(table.resource_table_acquire("SFX", "TWO", &two, nullptr), kResourceOk);
    EXPECT_EQ(streamed, 0);
    EXPECT_EQ(one, 0x400u);
    EXPECT_EQ(two, 0x400u | (1u << 20)) << "same low 20 bits, the entry index above";
    EXPECT_EQ(table.loaded_count(), 1u) << "one load";
    EXPECT_EQ(table.audio_resource_find("sfx", false)->ref_count, 2);
    EXPECT_EQ(table.audio_resource_sample_type(two), kSampleTypePcm16);
    EXPECT_EQ(table.resource_entry_type("sfx", "two"), kSampleTypePcm16);
    EXPECT_EQ(table.resource_entry_type("sfx", "TWO"), kResourceTypeUnknown) << "exact names";
    SampleSource source;
    ASSERT_EQ(table.resolve_by_handle(two, &source), kResourceOk);
    EXPECT_TRUE(source.looping);
    EXPECT_EQ(source.data_size, 8u);
    EXPECT_EQ(source.stream, -1);
    // Two acquires hold the set, so a release by name takes the count from 2 to 1. The release by
    // handle below takes the last reference, and either entry's handle would do, since the count
    // belongs to the set.
    EXPECT_EQ(table.resource_table_release("sfx"), kResourceOk);
    EXPECT_TRUE(table.audio_resource_contains("sfx")) << "one reference left";
    EXPECT_EQ(table.audio_resource_release(one), kResourceOk);
    EXPECT_FALSE(table.audio_resource_contains("sfx"));
    EXPECT_EQ(table.audio_resource_release(one), kResourceNoDataSet) << "released twice";
    EXPECT_EQ(table.resource_table_release("sfx"), kResourceNoDataSet);
  }
}

TEST_F(ResourceTable, AnswersUnknownNamesAndHandlesWithTheirResults) {
  Write("a/sfx.smp", "sfx");
  Write("a/sfx_music.smp", "sfx_music");
  AudioResourceTable table;
  table.resource_table_add_search_path("game:\\a\\");
  // Starts non-zero to show that a failed acquire clears the handle instead of leaving the old
  // value.
  uint32_t h = 1;
  EXPECT_EQ(table.resource_table_acquire("absent", "one", &h, nullptr), kResourceNoDataSet);
  EXPECT_EQ(h, 0u);
  // The file exists and has to be loaded before the entry can be looked for. Nothing else refers
  // to the set, so the failed lookup must drop it again.
  EXPECT_EQ(table.resource_table_acquire("sfx", "three", &h, nullptr), kResourceNoEntry);
  EXPECT_FALSE(table.audio_resource_contains("sfx")) << "a failed entry lookup frees a new set";
  EXPECT_EQ(table.audio_resource_release(0), kResourceNullHandle);
  EXPECT_EQ(table.audio_resource_sample_type(0), kResourceNullHandle);
  SampleSource source;
  EXPECT_EQ(table.resolve_by_handle(0, &source), kResourceNullHandle);
  ASSERT_EQ(table.resource_table_acquire("sfx_music", "one", &h, nullptr), kResourceOk);
  EXPECT_EQ(table.audio_resource_find("sfx", false), nullptr) << "whole names, never prefixes";
  // With true the search goes by the loaded file's full name, extension included and case ignored.
  // The path without "_music.smp" finds nothing, while the whole path in capitals does.
  EXPECT_EQ(table.audio_resource_find("game:\\a\\sfx", true), nullptr);
  EXPECT_NE(table.audio_resource_find("GAME:\\A\\SFX_MUSIC.SMP", true), nullptr);
  EXPECT_EQ(table.resolve_by_names("sfx_music", "nine", &source), kResourceNoEntry);
  EXPECT_EQ(table.resolve_by_names("sfx", "one", &source), kResourceNoDataSet);
  EXPECT_EQ(table.resource_entry_type("sfx", "one"), kResourceTypeUnknown) << "loads nothing";
  EXPECT_EQ(table.loaded_count(), 1u);
}

// Failed lookups are said at each data set's first; the table's end says the count of the rest.
TEST_F(ResourceTable, FailedLookupsPastEachSetsFirstAreCountedOnce) {
  {
    // The inner scope ends the table before the prints are read, because the count of the unsaid
    // failures comes out only as the table is destroyed.
    AudioResourceTable table;
    EXPECT_TRUE(table.first_failure_in_set("sfx"));
    EXPECT_TRUE(table.first_failure_in_set("music"));
    // The loop alternates between the two sets, which have both had their first failure, so all 96
    // calls are counted and none is to be said.
    for (int i = 0; i < 96; ++i) EXPECT_FALSE(table.first_failure_in_set(i % 2 ? "sfx" : "music"));
    EXPECT_TRUE(prints_.errors().empty()) << "nothing said before the table goes";
  }
  const std::vector<std::string> said = prints_.errors();
  ASSERT_EQ(said.size(), 1u);
  EXPECT_NE(said[0].find("96 more sample lookups or starts failed in the 2 data sets"),
            std::string::npos)
      << said[0];
}

// A set cut short on disk while it plays: each sound's start reads a zeroed header and is refused.
// The players only count the refusals in their set; the title's report names the set once, and
// the table's end counts the rest.
TEST_F(ResourceTable, StartsRefusedInACutSetAreSaidOnceAndTheRestCounted) {
  Write("a/sfx.smp", "sfx");
  {
    AudioResourceTable table;
    table.resource_table_add_search_path("game:\\a\\");
    uint32_t handle = 0;
    ASSERT_EQ(table.resource_table_acquire("sfx", "two", &handle, nullptr), kResourceOk);
    SampleSource source;
    ASSERT_EQ(table.resolve_by_handle(handle, &source), kResourceOk);
    const std::vector<uint8_t> lost(64, 0);  // what the lost pages read as
    for (int frame = 0; frame < 3; ++frame) {
      for (int sound = 0; sound < 20; ++sound) {
        SampleCursor cursor;
        sample_cursor_init(&cursor, 1, 48000, lost.data(), static_cast<uint32_t>(lost.size()), -1,
                           false, false);
        // Ties the cursor to the set's own count of refusals. The cursor is gone at the end of
        // each turn, so this is how the table learns of the refused start.
        cursor.refused_starts = source.refused_starts;
        EXPECT_FALSE(adpcm_cursor_start(&cursor));
      }
      // Checked before the report of the same frame: nothing is said in frame 0, and from frame 1
      // on there is just the line that frame 0's report printed.
      EXPECT_EQ(prints_.errors().size(), frame == 0 ? 0u : 1u) << "the players said nothing";
      table.report_refused_starts();
    }
    const std::vector<std::string> said = prints_.errors();
    ASSERT_EQ(said.size(), 1u);
    EXPECT_NE(said[0].find("sample data set sfx: a sound refused at its start"), std::string::npos)
        << said[0];
    EXPECT_EQ(table.audio_resource_release(handle), kResourceOk);
  }
  const std::vector<std::string> said = prints_.errors();
  ASSERT_EQ(said.size(), 2u);
  // 3 frames of 20 sounds make 60 refusals; one was said by the report, which leaves 59 for the
  // table's end.
  EXPECT_NE(said[1].find("59 more sample lookups or starts failed in the 1 data sets"),
            std::string::npos)
      << said[1];
}

TEST_F(ResourceTable, TriesEachSearchPathInOrder) {
  Write("b/late.smp", "late");
  AudioResourceTable table;
  // The file lies only under b, so the first path has to miss without ending the search.
  table.resource_table_add_search_path("game:\\a\\");
  table.resource_table_add_search_path("game:\\b\\");
  uint32_t h = 0;
  EXPECT_EQ(table.resource_table_acquire("late", "one", &h, nullptr), kResourceOk);
  EXPECT_STREQ(table.audio_resource_find("late", false)->file.file_name, "game:\\b\\late.smp");
}

TEST_F(ResourceTable, AFailedLoadLeavesNothingFindable) {
  // The entry declares 4 bytes but no data follows it, so the load fails after the file was found.
  // The caller gets the loader's own result, not the one for a missing set, and TearDown checks
  // that the half-made set left no blocks.
  prismora::test::WriteFile(dir_ / "a/bad.smp", SampleSetBytes("bad", 1).Pcm16("one", 1, false, 4).text());
  AudioResourceTable table;
  table.resource_table_add_search_path("game:\\a\\");
  uint32_t h = 0;
  EXPECT_EQ(table.resource_table_acquire("bad", "one", &h, nullptr), kSampleLoadMalformed);
  EXPECT_FALSE(table.audio_resource_contains("bad"));
  EXPECT_EQ(table.loaded_count(), 0u);
}

TEST_F(ResourceTable, NamesResolveOnlyUnderTheGameDataRoot) {
  Write("a/sfx.smp", "sfx");
  AudioResourceTable table;
  table.resource_table_add_search_path("game:\\a\\");
  table.resource_table_add_search_path("cache:\\");
  table.resource_table_add_search_path("game:\\..\\");
  const std::string long_name(128, 'x');
  for (const std::string& name : {std::string("../x"), std::string("/x"), std::string("cache:\\x"),
                                  std::string("a\\sfx"), long_name}) {
    SCOPED_TRACE(name);
    // Any non-zero value will do; the refused acquire must set it to 0.
    uint32_t h = 5;
    EXPECT_EQ(table.resource_table_acquire(name.c_str(), "one", &h, nullptr), kResourceNoDataSet);
    EXPECT_EQ(h, 0u);
    EXPECT_NE(prints_.errors().back().find("refused"), std::string::npos) << prints_.errors().back();
  }
  bool paths_refused = false;
  // The loop above looks at the latest message only, so the search path's refusal is looked for
  // among all of them.
  for (const std::string& e : prints_.errors()) paths_refused |= e.find("cache:\\ refused") != std::string::npos;
  EXPECT_TRUE(paths_refused) << "a search path off the game data is refused";
}

TEST_F(ResourceTable, TheNameHookMayNameOneFileDirectly) {
  Write("b/direct.smp", "direct");
  // The lambda captures nothing and can therefore serve as a plain function pointer. It fills the
  // direct path without an extension, and the table still finds direct.smp. A direct path is held
  // to the game data root like any other, so the one that climbs out with ".." is refused.
  AudioResourceTable::set_name_hook([](const char* name, char* direct) -> const char* {
    if (std::string(name) == "escape") {
      std::snprintf(direct, 128, "game:\\..\\outside");
    } else {
      std::snprintf(direct, 128, "game:\\b\\direct");
    }
    return name;
  });
  AudioResourceTable table;
  uint32_t h = 0;
  EXPECT_EQ(table.resource_table_acquire("any", "one", &h, nullptr), kResourceOk)
      << "no search path is tried";
  EXPECT_EQ(table.resource_table_acquire("escape", "one", &h, nullptr), kResourceNoDataSet);
}

TEST_F(ResourceTable, ReleasingAStreamedSetClosesItsStreamsThenItsRequest) {
  Write("a/music.smp", "music", true);
  FakeStreams streams;
  AudioResourceTable table;
  table.set_stream_service(&streams);
  table.resource_table_add_search_path("game:\\a\\");
  uint32_t one = 0, two = 0;
  uint8_t streamed = 0;
  ASSERT_EQ(table.resource_table_acquire("music", "one", &one, &streamed), kResourceOk);
  ASSERT_EQ(table.resource_table_acquire("music", "two", &two, nullptr), kResourceOk);
  EXPECT_EQ(streamed, 1);
  SampleSource a, b;
  ASSERT_EQ(table.resolve_by_handle(one, &a), kResourceOk);
  ASSERT_EQ(table.resolve_by_names("music", "two", &b), kResourceOk);
  EXPECT_EQ(a.stream, 100);
  EXPECT_EQ(b.stream, 101);
  // A streamed entry has no data in memory; its source carries the stream's slot instead.
  EXPECT_EQ(a.data, nullptr);
  EXPECT_EQ(table.resource_table_release("music"), kResourceOk);
  // The three are one request for the whole set and one stream for each of its two entries.
  EXPECT_EQ(streams.log.size(), 3u) << "nothing closed while a reference is left";
  EXPECT_EQ(table.audio_resource_release(two), kResourceOk);
  // The streams must go before the request they were opened on.
  EXPECT_EQ(streams.log, (std::vector<std::string>{"open request", "open stream 100",
                                                   "open stream 101", "close stream 100",
                                                   "close stream 101", "close request 7"}));
}

TEST_F(ResourceTable, HandsOutHandlesUntilItsThousandAndTwentyFourSlotsAreFull) {
  AudioResourceTable table;
  table.resource_table_add_search_path("game:\\a\\");
  const std::string bytes = SampleSetBytes("x", 1).Pcm16("one", 1, false, 4).Data(RampPcm(2)).text();
  auto acquire = [&](int i) {
    const std::string name = "s" + std::to_string(i);
    std::string file = bytes;
    // Overwrites as many characters as the new name has, so the file keeps its length and what
    // follows the name stays at its offset.
    file.replace(18, name.size(), name);  // the set's own name in the header
    prismora::test::WriteFile(dir_ / ("a/" + name + ".smp"), file);
    uint32_t h = 0;
    const uint32_t result = table.resource_table_acquire(name.c_str(), "one", &h, nullptr);
    // A failure is marked in the high bits. Handles of entry 0 fit in the low 20 bits and can't
    // carry the whole mark, so one return value tells both cases.
    return result == kResourceOk ? h : 0xDEAD0000u | result;
  };
  EXPECT_EQ(acquire(0), 0x400u);
  EXPECT_EQ(acquire(1), 0x401u);
  EXPECT_EQ(table.resource_table_release("s0"), kResourceOk);
  // The new generation, 2 << 10 = 0x800, keeps the released handle 0x400 from matching the slot's
  // new set.
  EXPECT_EQ(acquire(2), 0x800u) << "slot 0 again, generation 2";
  // s1 and s2 are loaded at this point, and these 30 more make 32.
  for (int i = 3; i < 33; ++i) acquire(i);
  EXPECT_EQ(acquire(33), 0x420u) << "the 33rd set grows the pool: slot 32, generation 1";
  // 33 sets are loaded before this loop, and its 991 bring the table to 1024.
  for (int i = 34; i < 1025; ++i) ASSERT_NE(acquire(i) & 0xDEAD0000u, 0xDEAD0000u) << i;
  EXPECT_EQ(table.loaded_count(), 1024u);
  EXPECT_EQ(acquire(1025), 0xDEAD0000u | kResourceUnknownType) << "no 1025th slot";
  EXPECT_FALSE(table.audio_resource_contains("s1025"));
}

}  // namespace
}  // namespace title

// The compressed voices' memory: the decoder block cache, the PCM page pool and the deferred
// release list.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "audio/engine/engine_statistics.h"
#include "audio/sources/deferred_release.h"
#include "audio/sources/xma_playback_memory.h"
#include "audio/sources/xma_voice.h"
#include "runtime/audio/decoder_stream.h"
#include "tests/support/log_capture.h"

namespace prismora::test {
namespace {

using title::DeferredReleaseList;
using title::XmaPagePool;
using title::XmaPlaybackManager;
namespace za = zev::audio;

// Counts reports by their text, so the capture has to be in place before the call under test; the
// tests use it to tell one report from none or several.
size_t FatalLines(const ScopedLogCapture& log) { return log.Matching({"audio fatal"}).size(); }

TEST(XmaBlockCache, SizesRoundToLinesAndFreedBlocksComeBackZeroed) {
  XmaPlaybackManager m;
  auto* a = static_cast<uint8_t*>(m.xma_block_alloc(1));
  auto* b = static_cast<uint8_t*>(m.xma_block_alloc(128));
  EXPECT_EQ(a, m.arena_base());
  EXPECT_EQ(b, a + 128) << "1 byte takes one 128-byte line";
  // Dirties the block, so the zero found here after reuse shows that the allocation cleared it;
  // fresh arena memory might have been zero anyway.
  a[5] = 0xAB;
  // The size handed back is the one asked for, not the rounded one. Sizes 1, 100 and 128 land in
  // the same 128-byte class, which is why the request for 100 below gets this block.
  m.xma_block_free(a, 1);
  EXPECT_EQ(m.free_blocks(128), 1u);
  auto* c = static_cast<uint8_t*>(m.xma_block_alloc(100));
  EXPECT_EQ(c, a) << "the freed block of that size is handed out again";
  EXPECT_EQ(c[5], 0) << "zero-filled";
  // Last freed, first out.
  m.xma_block_free(b, 128);
  m.xma_block_free(c, 128);
  EXPECT_EQ(m.xma_block_alloc(128), c);
  EXPECT_EQ(m.xma_block_alloc(128), b);
}

TEST(XmaBlockCache, OverflowsAreReportedOnceAndDropTheBlock) {
  XmaPlaybackManager m;
  {
    ScopedLogCapture log;
    // The arena runs out: one report, null, and the arena stays as it was.
    void* big = m.xma_block_alloc(XmaPlaybackManager::kArenaBytes - 256);
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(m.xma_block_alloc(512), nullptr);
    EXPECT_EQ(FatalLines(log), 1u) << log.All();
    EXPECT_EQ(m.arena_remaining(), 256u);
    // 256 bytes fit the remainder exactly; had the failed 512-byte request moved the arena, this
    // one would fail too.
    EXPECT_NE(m.xma_block_alloc(256), nullptr) << "what is left still serves";
  }
  std::vector<uint8_t> spare(128 * 400);
  struct Case {
    const char* what;
    uint32_t sizes;      // distinct sizes freed
    uint32_t per_size;   // blocks freed of each
    size_t reports;
  } cases[] = {
      {"32 sizes", 32, 1, 0},
      {"a 33rd size", 33, 1, 1},
      {"316 blocks of one size", 1, 316, 0},
      {"a 317th block", 1, 317, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case needs its own manager, because size classes and free blocks left from the case
    // before would count towards its limits.
    XmaPlaybackManager fresh;
    ScopedLogCapture log;
    for (uint32_t s = 0; s < c.sizes; ++s) {
      // k picks the address and s the size. With 33 sizes the same address is freed as 128, 256
      // and so on up to 4224 bytes; with 317 blocks of one size, 317 different addresses are freed
      // as 128 bytes.
      for (uint32_t k = 0; k < c.per_size; ++k) fresh.xma_block_free(&spare[128 * k], 128 * (s + 1));
    }
    EXPECT_EQ(FatalLines(log), c.reports) << log.All();
    EXPECT_LE(fresh.class_count(), XmaPlaybackManager::kClasses);
    EXPECT_LE(fresh.free_blocks(128), XmaPlaybackManager::kBlocksPerClass);
  }
}

// Whichever thread asks first makes the manager: askers racing for it all get the one made.
TEST(XmaBlockCache, AskersOnSeveralThreadsGetTheOneManager) {
  XmaPlaybackManager* got[4] = {};
  std::vector<std::thread> askers;
  // Each thread writes only its own element of the array, so the results need no lock; they are
  // read only after the joins.
  for (XmaPlaybackManager*& slot : got) askers.emplace_back([&slot] { slot = title::xma_manager_get(); });
  for (std::thread& t : askers) t.join();
  ASSERT_NE(got[0], nullptr);
  for (XmaPlaybackManager* m : got) EXPECT_EQ(m, got[0]);
  EXPECT_EQ(title::xma_manager_if_made(), got[0]);
  EXPECT_NE(got[0]->xma_block_alloc(1), nullptr);
}

TEST(XmaPagePool, TheLowestFreePageIsTakenAndAFullPoolStoresNothing) {
  XmaPagePool pool;
  uint8_t* page = nullptr;
  EXPECT_EQ(pool.xma_page_alloc(&page), 0u);
  EXPECT_EQ(page, pool.arena());
  EXPECT_EQ(pool.xma_page_alloc(&page), 1u);
  EXPECT_EQ(page, pool.arena() + 4096);
  // Page 1 stays taken, so this leaves a hole below it. The next request must fill the hole with
  // page 0 instead of going on to page 2.
  pool.xma_page_free(0);
  EXPECT_EQ(pool.xma_page_alloc(&page), 0u) << "page 0 is free again";
  for (uint32_t i = 2; i < XmaPagePool::kPages; ++i) ASSERT_EQ(pool.xma_page_alloc(&page), i);
  // A marker address that is only compared, never read through: it shows that a full pool leaves
  // the caller's pointer alone.
  uint8_t* untouched = reinterpret_cast<uint8_t*>(0x1234);
  EXPECT_EQ(pool.xma_page_alloc(&untouched), XmaPagePool::kNoPage);
  EXPECT_EQ(untouched, reinterpret_cast<uint8_t*>(0x1234));
  // Past the flags: reported, and nothing beyond page 631 is written.
  ScopedLogCapture log;
  pool.xma_page_free(XmaPagePool::kPages);
  EXPECT_FALSE(log.Matching({"page index past the pool"}).empty()) << log.All();
  EXPECT_TRUE(pool.used(XmaPagePool::kPages - 1));
}

// Decoder streams made in blocks of the process's playback memory, as the voices make them.
struct Streams {
  za::DecoderStreamDesc desc;
  uint32_t bytes = 0;
  std::vector<std::pair<za::DecoderStream*, void*>> made;
  // There is no destructor to give anything back, so a test has to pass each stream to a release
  // list, or the stream and its count outlive the test.
  explicit Streams(int n) {
    bytes = za::decoder_stream_size_query(1, &desc);
    for (int i = 0; i < n; ++i) {
      void* memory = title::xma_manager_get()->xma_block_alloc(bytes);
      za::DecoderStream* s = nullptr;
      EXPECT_EQ(za::decoder_stream_init(1, &desc, memory, bytes, &s), 0u);
      // The count is raised by hand here to balance the release, which lowers it by one for each
      // stream.
      title::xma_stream_count.fetch_add(1);
      made.emplace_back(s, memory);
    }
  }
};

TEST(DeferredReleases, AFlushReleasesEveryRecordedStreamAndReturnsItsMemory) {
  DeferredReleaseList list;
  list.start();
  EXPECT_EQ(list.capacity(), DeferredReleaseList::kEntries);
  list.xma_flush_deferred_releases();  // empty: nothing to do
  const uint32_t live_before = title::xma_stream_count.load();
  Streams s(3);
  // Taken after the streams are made, since making them may use up free blocks of this size. If
  // three were free before and all were reused, this reads 0 and the flush brings it to 3.
  const uint32_t free_before = title::xma_manager_get()->free_blocks(s.bytes);
  for (auto& [stream, memory] : s.made) list.xma_deferred_release_push(stream, memory, s.bytes);
  EXPECT_EQ(list.count(), 3u);
  EXPECT_EQ(za::decoder_stream_ready(s.made[0].first), 1u) << "released only by the flush";
  list.xma_flush_deferred_releases();
  EXPECT_EQ(list.count(), 0u);
  EXPECT_EQ(title::xma_stream_count.load(), live_before);
  EXPECT_EQ(title::xma_manager_get()->free_blocks(s.bytes), free_before + 3);
}

TEST(DeferredReleases, NullEntriesAreRefusedAndAFullListOverflowsUntilTheFlush) {
  DeferredReleaseList list;
  list.start();
  {
    ScopedLogCapture log;
    list.xma_deferred_release_push(nullptr, nullptr, 0);
    Streams one(1);
    // A stream without its memory is refused as well, and the refusal leaves the stream alive, so
    // it can be pushed again properly below.
    list.xma_deferred_release_push(one.made[0].first, nullptr, one.bytes);
    EXPECT_EQ(FatalLines(log), 2u) << log.All();
    EXPECT_EQ(list.count(), 0u);
    // Releases the stream before the next baseline is read; otherwise it would still be counted in
    // live_before.
    list.xma_deferred_release_push(one.made[0].first, one.made[0].second, one.bytes);
    list.xma_flush_deferred_releases();
  }
  const uint32_t live_before = title::xma_stream_count.load();
  Streams s(DeferredReleaseList::kEntries + 1);
  for (auto& [stream, memory] : s.made) list.xma_deferred_release_push(stream, memory, s.bytes);
  // The 321st waits beside the 320: nothing is released off the engine's thread.
  EXPECT_EQ(list.count(), DeferredReleaseList::kEntries + 1);
  EXPECT_EQ(title::xma_stream_count.load(), live_before + DeferredReleaseList::kEntries + 1);
  EXPECT_EQ(za::decoder_stream_ready(s.made.back().first), 1u);
  // One flush has to clear the overflowed entry along with the regular ones, so the count falls by
  // 321.
  list.xma_flush_deferred_releases();
  EXPECT_EQ(list.count(), 0u);
  EXPECT_EQ(title::xma_stream_count.load(), live_before);
}

// Before the engine's start the list has no entries: a release is carried out at once.
TEST(DeferredReleases, WithoutEntriesAReleaseHappensAtOnce) {
  DeferredReleaseList list;
  const uint32_t live_before = title::xma_stream_count.load();
  Streams s(1);
  list.xma_deferred_release_push(s.made[0].first, s.made[0].second, s.bytes);
  EXPECT_EQ(list.count(), 0u);
  // An empty list alone would also fit a push that was simply dropped; the stream count back at
  // its old value shows that the release took place.
  EXPECT_EQ(title::xma_stream_count.load(), live_before);
}

}  // namespace
}  // namespace prismora::test

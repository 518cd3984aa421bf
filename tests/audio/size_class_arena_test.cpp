// The size-class block arena under the stream pool and the compressed voices' decoder memory:
// its edges, on a small arena where they are cheap to reach.
#include "audio/sources/size_class_arena.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "audio/base/audio_memory.h"
#include "tests/support/log_capture.h"

namespace title {
namespace {

using prismora::test::ScopedLogCapture;

// Eight lines of arena, two freed blocks kept per size.
constexpr SizeClassArenaShape kSmall{"small test arena", 8 * 128, 2, false};

size_t Reports(const ScopedLogCapture& log) {
  return log.Matching({"audio fatal", "small test arena"}).size();
}

TEST(SizeClassArena, BlocksAreCutOnThe128ByteGridUpToTheLastLine) {
  SizeClassArena arena(kSmall);
  ASSERT_NE(arena.arena_base(), nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(arena.arena_base()) % 128, 0u);
  struct Case {
    uint32_t size;
    uint32_t offset;  // where the block starts in the arena
  } cases[] = {{1, 0}, {127, 128}, {128, 256}, {129, 384}, {256, 640}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    EXPECT_EQ(arena.alloc(c.size), arena.arena_base() + c.offset);
  }
  EXPECT_EQ(arena.arena_remaining(), 128u);
  ScopedLogCapture log;
  EXPECT_EQ(arena.alloc(129), nullptr) << "one line left cannot serve two";
  uint8_t* last = arena.alloc(128);
  EXPECT_EQ(last, arena.arena_base() + 7 * 128) << "the last line is handed out";
  EXPECT_EQ(arena.arena_remaining(), 0u);
  EXPECT_EQ(arena.alloc(1), nullptr);
  EXPECT_EQ(Reports(log), 2u) << log.All();
}

// Sizes that round to nothing (0, and within 127 of 2^32, where the rounding wraps) must not
// hand out an empty block at the cursor.
TEST(SizeClassArena, SizesThatRoundToNothingAreRefused) {
  SizeClassArena arena(kSmall);
  ScopedLogCapture log;
  for (uint32_t size : {0u, 0xFFFFFF81u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(size);
    EXPECT_EQ(SizeClassArena::rounded(size), 0u);
    EXPECT_EQ(arena.alloc(size), nullptr);
  }
  EXPECT_EQ(Reports(log), 3u) << log.All();
  EXPECT_EQ(arena.arena_remaining(), kSmall.arena_bytes);
  EXPECT_EQ(SizeClassArena::rounded(0xFFFFFF80u), 0xFFFFFF80u);
}

TEST(SizeClassArena, ASpentArenaStillServesTheSizesItWasGivenBack) {
  SizeClassArena arena(kSmall);
  std::vector<uint8_t*> blocks;
  while (arena.arena_remaining() > 0) blocks.push_back(arena.alloc(256));
  ASSERT_EQ(blocks.size(), 4u);
  blocks[1][17] = 0xAB;
  arena.free(blocks[1], 200);
  arena.free(blocks[2], 256);
  ScopedLogCapture log;
  EXPECT_EQ(arena.alloc(128), nullptr) << "a size never freed comes only from the arena";
  EXPECT_EQ(arena.alloc(256), blocks[2]) << "last freed, first out";
  uint8_t* again = arena.alloc(129);
  EXPECT_EQ(again, blocks[1]);
  EXPECT_EQ(again[17], 0) << "zero-filled again";
  EXPECT_EQ(arena.alloc(256), nullptr) << "the list is empty and the arena spent";
  EXPECT_EQ(Reports(log), 2u) << log.All();
}

// The arena trusts the size it is given: a block freed under another size joins that size's
// class and is handed out for it, never for the size it was cut at.
TEST(SizeClassArena, ABlockFreedUnderAnotherSizeServesThatSize) {
  SizeClassArena arena(kSmall);
  uint8_t* wide = arena.alloc(256);
  arena.free(wide, 128);
  EXPECT_EQ(arena.free_blocks(128), 1u);
  EXPECT_EQ(arena.free_blocks(256), 0u);
  EXPECT_EQ(arena.alloc(256), wide + 256) << "cut from the arena";
  EXPECT_EQ(arena.alloc(128), wide);
}

TEST(SizeClassArena, WhatTheListsCannotKeepIsDroppedAndReported) {
  std::vector<uint8_t> spare(128 * 40);
  auto at = [&](size_t i) { return &spare[128 * i]; };
  {
    SizeClassArena arena(kSmall);
    ScopedLogCapture log;
    for (size_t i = 0; i < 3; ++i) arena.free(at(i), 128);
    EXPECT_EQ(Reports(log), 1u) << log.All();
    EXPECT_EQ(arena.free_blocks(128), 2u);
    EXPECT_EQ(arena.alloc(128), at(1)) << "the third was dropped, the kept ones stay in order";
    EXPECT_EQ(arena.alloc(128), at(0));
  }
  {
    SizeClassArena arena(kSmall);
    ScopedLogCapture log;
    for (uint32_t c = 1; c <= SizeClassArena::kClasses + 1; ++c) arena.free(at(c), 128 * c);
    EXPECT_EQ(Reports(log), 1u) << log.All();
    EXPECT_EQ(arena.class_count(), SizeClassArena::kClasses);
    EXPECT_EQ(arena.free_blocks(128 * (SizeClassArena::kClasses + 1)), 0u);
    EXPECT_EQ(arena.free_blocks(128 * SizeClassArena::kClasses), 1u);
  }
  {
    SizeClassArena arena(kSmall);
    ScopedLogCapture log;
    arena.free(nullptr, 384);
    EXPECT_EQ(Reports(log), 1u) << log.All();
    EXPECT_EQ(arena.free_blocks(384), 0u) << "a null block is not kept";
    EXPECT_EQ(arena.alloc(384), arena.arena_base()) << "so the size comes from the arena";
  }
}

// The arena is freed as the kind of memory it was taken as: a physical arena through the
// physical hooks and only them, once, by release() or the destructor.
TEST(SizeClassArena, TheArenaGoesBackAsTheKindItCameAs) {
  struct Counts {
    std::vector<uint8_t> memory = std::vector<uint8_t>(4096 + 128);
    int physical_allocs = 0, physical_frees = 0, ordinary = 0;
    uint32_t asked = 0, alignment = 0;
  };
  static Counts counts;
  counts = Counts{};
  AudioMemoryHooks hooks;
  hooks.physical_alloc_hook = [](uint32_t size, uint32_t alignment) -> void* {
    ++counts.physical_allocs;
    counts.asked = size;
    counts.alignment = alignment;
    auto address = reinterpret_cast<uintptr_t>(counts.memory.data());
    return counts.memory.data() + (128 - address % 128) % 128;
  };
  hooks.physical_free_hook = [](void*) { ++counts.physical_frees; };
  hooks.alloc_hook = [](uint32_t, uint32_t) -> void* {
    ++counts.ordinary;
    return nullptr;
  };
  hooks.free_hook = [](void*) { ++counts.ordinary; };
  audio_memory_reset_hooks_for_test();
  ASSERT_TRUE(audio_memory_fix_hooks(hooks));
  {
    SizeClassArena arena({"physical test arena", 4096, 4, true});
    EXPECT_EQ(counts.asked, 4096u);
    EXPECT_EQ(counts.alignment, 128u);
    arena.release();
    EXPECT_EQ(arena.arena_base(), nullptr);
    EXPECT_EQ(arena.arena_remaining(), 0u);
    ScopedLogCapture log;
    EXPECT_EQ(arena.alloc(128), nullptr) << "nothing is handed out after the release";
    EXPECT_EQ(log.Matching({"audio fatal", "physical test arena"}).size(), 1u) << log.All();
  }
  audio_memory_reset_hooks_for_test();
  EXPECT_EQ(counts.physical_allocs, 1);
  EXPECT_EQ(counts.physical_frees, 1) << "the destructor does not free a released arena again";
  EXPECT_EQ(counts.ordinary, 0);
}

// After the release the free lists still name blocks of the freed arena: handing one out would
// give the caller freed memory, so every use is refused and reported instead.
TEST(SizeClassArena, AReleasedArenaHandsOutNothingItsListsName) {
  SizeClassArena arena(kSmall);
  uint8_t* block = arena.alloc(128);
  arena.free(block, 128);
  arena.release();
  EXPECT_TRUE(arena.released());
  ScopedLogCapture log;
  EXPECT_EQ(arena.alloc(128), nullptr);
  arena.free(block, 128);
  EXPECT_EQ(Reports(log), 2u) << log.All();
}

TEST(SizeClassArena, AnArenaThatCannotBeHadServesNothing) {
  ScopedLogCapture log;
  SizeClassArena arena({"small test arena", 0xFFFFFFF0u, 2, false});
  EXPECT_EQ(arena.arena_base(), nullptr);
  EXPECT_EQ(arena.arena_remaining(), 0u);
  EXPECT_EQ(arena.alloc(1), nullptr);
  EXPECT_EQ(Reports(log), 1u) << log.All();
}

}  // namespace
}  // namespace title

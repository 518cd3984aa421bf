/*
 * Checks a growable array of 32-bit words and a pool that hands out handles for records. The array
 * tests follow capacity, ownership of the storage and refusals; the pool tests follow how handles
 * go stale and how the slot table grows and shrinks. Errors are captured, so that refusals can be
 * counted.
 */
#include "audio/base/audio_containers.h"

#include <gtest/gtest.h>

#include "tests/audio/audio_hooks.h"

namespace title {
namespace {

TEST(U32Array, PushGrowsToTwiceTheCountPlusOne) {
  U32Array array;
  std::vector<uint32_t> capacities;
  for (uint32_t i = 0; i < 8; ++i) {
    ASSERT_TRUE(u32_array_push(&array, i * 10));
    capacities.push_back(array.capacity);
  }
  // A full array grows to 2 * count + 1: 0 gives 1, 1 gives 3, 3 gives 7 and 7 gives 15.
  EXPECT_EQ(capacities, (std::vector<uint32_t>{1, 3, 3, 7, 7, 7, 7, 15}));
  EXPECT_EQ(array.is_reset, 0);
  EXPECT_EQ(*u32_array_at(&array, 7), 70u);
}

TEST(U32Array, ReserveKeepsTheFirstElementsAndRefusesWhatCannotFit) {
  U32Array array;
  for (uint32_t i = 0; i < 5; ++i) u32_array_push(&array, i);
  // Reserve sets the capacity exactly, so a smaller value also cuts the count, here from 5 to 3.
  ASSERT_TRUE(u32_array_reserve(&array, 3));
  EXPECT_EQ(array.count, 3u);
  EXPECT_EQ(array.capacity, 3u);
  ASSERT_TRUE(u32_array_reserve(&array, 10));
  EXPECT_EQ(array.count, 3u);
  EXPECT_EQ(array.data[2], 2u);

  prismora::test::AudioPrintCapture prints;
  uint32_t* before = array.data;
  EXPECT_FALSE(u32_array_reserve(&array, kU32ArrayMaxWords + 1));
  // A refused reserve leaves storage and count as they were.
  EXPECT_EQ(array.data, before);
  EXPECT_EQ(array.count, 3u);
  EXPECT_EQ(prints.errors().size(), 1u);
}

// Storage the array does not own (here on the stack) is never freed; ASan would catch it.
TEST(U32Array, ReserveAndClearNeverFreeBorrowedStorage) {
  uint32_t borrowed[4] = {7, 8, 9, 10};
  U32Array array;
  array.data = borrowed;
  array.capacity = 4;
  array.count = 4;
  array.owns_data = 0;
  ASSERT_TRUE(u32_array_reserve(&array, 8));
  // Growing copies the borrowed words into storage of the array's own, which it then has to free.
  EXPECT_EQ(array.owns_data, 1);
  EXPECT_EQ(array.data[3], 10u);

  U32Array other;
  other.data = borrowed;
  other.owns_data = 0;
  u32_array_clear(&other);
  EXPECT_EQ(other.data, nullptr);
  EXPECT_EQ(other.is_reset, 1);
}

TEST(U32Array, IndexAtOrBeyondTheCountIsReportedAndGivesNull) {
  prismora::test::AudioPrintCapture prints;
  U32Array array;
  u32_array_push(&array, 1);
  EXPECT_EQ(u32_array_at(&array, 1), nullptr);
  // The report may come through either kind of error, but there must be exactly one.
  EXPECT_EQ(prints.null_errors() + static_cast<int>(prints.errors().size()), 1);
}

class Pool : public ::testing::Test {
 protected:
  void SetUp() override { handle_pool_init(&pool_); }
  prismora::test::AudioPrintCapture prints_;
  HandlePool pool_;
  // Only the addresses matter, as the pointers a lookup gives back.
  int records_[2048] = {};
};

TEST_F(Pool, HandlesCarrySlotAndGeneration) {
  // A handle is the generation shifted left by 10 bits, plus the slot. Slot 0 in generation 1 is
  // 0x400; once released and reused, it is in generation 2 and becomes 0x800, so the old handle no
  // longer matches.
  EXPECT_EQ(handle_pool_alloc(&pool_, &records_[0]), 0x400u);
  EXPECT_EQ(handle_pool_alloc(&pool_, &records_[1]), 0x401u);
  EXPECT_EQ(handle_pool_release(&pool_, 0), 1u);
  EXPECT_EQ(handle_pool_release(&pool_, 0), 0u) << "second release of the same slot";
  EXPECT_EQ(handle_pool_alloc(&pool_, &records_[2]), 0x800u);
  EXPECT_EQ(handle_pool_lookup(&pool_, 0x800), &records_[2]);
  EXPECT_EQ(handle_pool_lookup(&pool_, 0x401), &records_[1]);

  struct Stale {
    const char* what;
    uint32_t handle;
  };
  for (const Stale& s : {Stale{"older generation", 0x400}, Stale{"free slot", 0x402},
                         Stale{"beyond the capacity", 0x400 | 40}}) {
    EXPECT_EQ(handle_pool_lookup(&pool_, s.handle), nullptr) << s.what;
  }
  EXPECT_EQ(handle_pool_release(&pool_, 40), 0u);
}

TEST_F(Pool, GrowsByThirtyTwoAndShrinksWhenATrailingWordIsFree) {
  for (int i = 0; i < 32; ++i) handle_pool_alloc(&pool_, &records_[i]);
  // The 33rd record finds all 32 slots taken and adds 32 more; its handle is 0x400 + 32 = 0x420,
  // and 31 slots stay free.
  EXPECT_EQ(handle_pool_alloc(&pool_, &records_[32]), 0x420u);
  EXPECT_EQ(pool_.capacity, 64);
  EXPECT_EQ(pool_.free_count, 31);
  EXPECT_EQ(handle_pool_release(&pool_, 32), 1u);
  EXPECT_EQ(pool_.capacity, 32) << "slots 32..63 all free";
  EXPECT_EQ(pool_.free_count, 0);

  HandlePool small;
  handle_pool_init(&small);
  handle_pool_alloc(&small, &records_[0]);
  handle_pool_release(&small, 0);
  EXPECT_EQ(small.capacity, 32) << "the first word is never given back";
}

TEST_F(Pool, RefusesPastTenBitsOfSlotIndex) {
  for (int i = 0; i < 1024; ++i) ASSERT_NE(handle_pool_alloc(&pool_, &records_[i]), 0u) << i;
  // Ten bits number slots 0 to 1023, so record 1025 is refused with 0, and the capacity stays put.
  EXPECT_EQ(handle_pool_alloc(&pool_, &records_[1024]), 0u);
  EXPECT_EQ(pool_.capacity, 1024);
}

}  // namespace
}  // namespace title

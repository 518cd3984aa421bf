/*
 * Exercises the growth, the reservation and the overflow refusal of GrowableArray with 12-byte
 * records, releasing the storage at the end of each test.
 */
#include "foundation/growable_array.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace title {
namespace {

// The title's tables hold 12-byte records.
struct Entry {
  uint32_t a;
  uint32_t b;
  uint32_t c;
};
static_assert(sizeof(Entry) == 12);

TEST(GrowableArray, CapacitiesGrowByHalfAtLeastTenRoundedToFour) {
  GrowableArray<Entry> array;
  std::vector<uint32_t> capacities;
  for (uint32_t i = 0; i < 128; ++i) {
    const Entry e{i, i * 2, i * 3};
    Entry* slot = growable_array_push(array, e);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot, array.data + i) << "the slot is element size - 1";
    EXPECT_EQ(std::memcmp(slot, &e, sizeof e), 0);
    if (capacities.empty() || capacities.back() != array.capacity) {
      capacities.push_back(array.capacity);
    }
  }
  // From 0 the step is 10, rounded up to 12; 12 + 10 = 22 gives 24. From there half is the larger
  // step: 24 + 12 = 36, 36 + 18 = 54 gives 56, 56 + 28 = 84, and 84 + 42 = 126 gives 128.
  EXPECT_EQ(capacities, (std::vector<uint32_t>{12, 24, 36, 56, 84, 128}));
  for (uint32_t i = 0; i < 128; ++i) EXPECT_EQ(array.data[i].c, i * 3) << "moved intact";
  growable_array_release(array);
}

TEST(GrowableArray, ReserveNotAboveTheCapacityKeepsTheStorage) {
  GrowableArray<Entry> array;
  ASSERT_TRUE(growable_array_reserve(array, 20));
  Entry* storage = array.data;
  EXPECT_TRUE(growable_array_reserve(array, 20));
  EXPECT_TRUE(growable_array_reserve(array, 3));
  EXPECT_EQ(array.data, storage);
  EXPECT_EQ(array.capacity, 20u);
  growable_array_release(array);
}

// In 32 bits 0x15555556 x 12 wraps to 8, less than one entry, so an unchecked reserve would
// succeed with far too little storage. A refusal must leave pointer, capacity and size as they
// were.
TEST(GrowableArray, ReserveRefusesAByteCountThatOverflows) {
  GrowableArray<Entry> array;
  ASSERT_NE(growable_array_push(array, Entry{1, 2, 3}), nullptr);
  Entry* storage = array.data;
  // 0x15555556 x 12 bytes is just past 2^32.
  EXPECT_FALSE(growable_array_reserve(array, 0x15555556u));
  EXPECT_FALSE(growable_array_reserve(array, 0xFFFFFFFFu));
  EXPECT_EQ(array.data, storage);
  EXPECT_EQ(array.capacity, 12u);
  EXPECT_EQ(array.size, 1u);
  growable_array_release(array);
}

}  // namespace
}  // namespace title

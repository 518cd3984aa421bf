// The pool behind XPhysicalAlloc: zeroed, page-aligned, disjoint blocks; a freed block comes back
// zeroed for the next request of its size; large and over-aligned requests bypass the slabs.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/gpu/physical_memory.h"

namespace prismora::test::gpu {
namespace {

using zev::gpu::PhysicalMemory;

// Exercises the pool with single requests of differing size and alignment, with many equal blocks
// at once and with a free followed by a new request. Each test makes a pool of its own, so slab
// totals start afresh. The reuse test fills its block before freeing it, because only dirty memory
// can show whether the pool clears it again.
bool AllZero(const void* p, size_t n) {
  const auto* b = static_cast<const unsigned char*>(p);
  return std::all_of(b, b + n, [](unsigned char c) { return c == 0; });
}

struct Request {
  const char* name;
  size_t size;
  size_t alignment;
  // A requested alignment of 0 or 16 still yields whole-page alignment; the larger one, 65536,
  // raises it.
  size_t expected_alignment;
};

class PhysicalMemoryRequests : public ::testing::TestWithParam<Request> {};

TEST_P(PhysicalMemoryRequests, GivesZeroedAlignedMemoryAndTakesItBack) {
  const Request& r = GetParam();
  PhysicalMemory pool;
  void* p = pool.Allocate(r.size, r.alignment);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % r.expected_alignment, 0u);
  EXPECT_TRUE(AllZero(p, r.size));
  std::memset(p, 0xAB, r.size);
  pool.Free(p);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, PhysicalMemoryRequests,
    ::testing::Values(Request{"one_byte", 1, 0, 4096}, Request{"ring_buffer", 131072, 0, 4096},
                      Request{"odd_size", 5000, 16, 4096},
                      Request{"largest_pooled", PhysicalMemory::kLargestPooled, 0, 4096},
                      Request{"past_the_pool", PhysicalMemory::kLargestPooled + 1, 0, 4096},
                      Request{"over_aligned", 8192, 65536, 65536}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PhysicalMemory, RefusesEmptyAndHugeRequestsAndIgnoresNull) {
  PhysicalMemory pool;
  EXPECT_EQ(pool.Allocate(0, 0), nullptr);
  EXPECT_EQ(pool.Allocate((size_t{1} << 31) + 1, 0), nullptr);
  pool.Free(nullptr);
}

// The vertex ring's shape: hundreds of equal buffers share a few slabs and never overlap.
TEST(PhysicalMemory, ManyBlocksShareSlabsWithoutOverlapping) {
  PhysicalMemory pool;
  constexpr size_t kBlock = 131072;
  std::vector<std::pair<uintptr_t, uintptr_t>> ranges;
  std::vector<void*> blocks;
  for (int i = 0; i < 256; ++i) {
    void* p = pool.Allocate(kBlock, 0);
    ASSERT_NE(p, nullptr);
    std::memset(p, i, kBlock);
    blocks.push_back(p);
    ranges.emplace_back(reinterpret_cast<uintptr_t>(p), reinterpret_cast<uintptr_t>(p) + kBlock);
  }
  std::sort(ranges.begin(), ranges.end());
  for (size_t i = 1; i < ranges.size(); ++i) EXPECT_LE(ranges[i - 1].second, ranges[i].first);
  // 256 blocks of 128 KiB make 32 MiB, and the division brings that to whole slabs. Space spent
  // between blocks would need a further slab and break the equality.
  EXPECT_EQ(pool.SlabBytes(), 256 * kBlock / PhysicalMemory::kSlabBytes * PhysicalMemory::kSlabBytes);
  for (void* p : blocks) pool.Free(p);
}

TEST(PhysicalMemory, AFreedBlockIsReusedForItsSizeAndComesBackZeroed) {
  PhysicalMemory pool;
  void* first = pool.Allocate(20000, 0);  // rounds to five pages
  ASSERT_NE(first, nullptr);
  std::memset(first, 0xFF, 20000);
  pool.Free(first);
  // One page must not be cut from the freed five-page block, or the next request could not get it
  // back whole.
  void* other_size = pool.Allocate(4096, 0);
  EXPECT_NE(other_size, first);
  // 20480 is exactly five pages, the size 20000 was rounded to, so the same block must serve. The
  // zero check covers its last 480 bytes too.
  void* again = pool.Allocate(20480, 0);
  EXPECT_EQ(again, first);
  EXPECT_TRUE(AllZero(again, 20480));
  const size_t slabs = pool.SlabBytes();
  pool.Free(again);
  pool.Free(other_size);
  // Freed blocks stay with the pool, so its slab total does not shrink.
  EXPECT_EQ(pool.SlabBytes(), slabs);
}

}  // namespace
}  // namespace prismora::test::gpu

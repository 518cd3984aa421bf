// Reservations inside interrupt-disable regions, and the floating-point control rules.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "app/frame/ppc_frame.h"
#include "tests/frame/guest_fixture.h"

namespace {

// No functions are needed here; the fixture supplies committed guest memory for the words that are
// reserved.
const PPCFuncMapping kNoFunctions[] = {{0, nullptr}};

// The guest's atomic increment, as the translated idiom does it.
void GuestAtomicIncrement(GuestContext& ctx, uint8_t* base, uint32_t address) {
  // Read before the region is entered, since entering replaces the machine state with r13's value
  // and the leave at the end has to restore the old one.
  const uint64_t saved = ppc_mfmsr(ctx);
  ppc_mtmsrd_enter(ctx, ctx.r13.u64);
  // A store that lost its reservation leaves cr0.eq at 0. The loop goes back to the load, not just
  // the store, because the value read before is stale and storing it plus one would drop another
  // thread's increment.
  do {
    const uint64_t value = ppc_lwarx(ctx, base, address);
    ppc_stwcx(ctx, base, address, static_cast<uint32_t>(value + 1));
  } while (!ctx.cr0.eq);
  ppc_mtmsrd_leave(ctx, saved);
}

TEST(Reservation, StoreConditionalUnderContentionFromEightThreadsLosesNoIncrement) {
  frame_test::GuestFixture guest(kNoFunctions);
  ASSERT_TRUE(guest.ok());
  constexpr int kThreads = 8;
  constexpr int kIncrements = 5000;
  const uint32_t counter = kPPCDataBase + 0x80;
  ppc_store_u32(guest.base(), counter, 0);
  std::vector<std::thread> threads;
  // Each thread writes only its own element and the vector is not resized meanwhile, so no lock is
  // needed; the joins make the values visible here.
  std::vector<uint32_t> msr_after(kThreads);
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      // The context carries the reservation and the machine state, so every thread needs its own.
      GuestContext ctx{};
      ctx.msr = 0x8000 | 0x1000;
      ctx.r13.u64 = 0x1000;  // interrupts off inside the region
      for (int i = 0; i < kIncrements; ++i) GuestAtomicIncrement(ctx, guest.base(), counter);
      msr_after[t] = ctx.msr;
    });
  }
  for (auto& th : threads) th.join();
  // 8 * 5000 = 40000. A single lost update would leave the counter lower.
  EXPECT_EQ(ppc_load_u32(guest.base(), counter), uint32_t{kThreads * kIncrements});
  EXPECT_EQ(ppc_msr_disable_depth(), 0u);
  for (uint32_t msr : msr_after) EXPECT_EQ(msr, 0x8000u | 0x1000u) << "the saved state comes back";
}

TEST(Reservation, StoreConditionalFailsWhenTheWordChangedSinceTheReserve) {
  frame_test::GuestFixture guest(kNoFunctions);
  ASSERT_TRUE(guest.ok());
  GuestContext& ctx = guest.ctx();
  const uint32_t a = kPPCDataBase;
  ppc_store_u32(guest.base(), a, 10);
  EXPECT_EQ(ppc_lwarx(ctx, guest.base(), a), 10u);
  // The reservation keeps the word as it lies in memory, so 10 is held as 0x0A000000 on a
  // little-endian host.
  EXPECT_EQ(ctx.reserved, __builtin_bswap32(10u)) << "the raw memory word is reserved";
  ppc_store_u32(guest.base(), a, 11);  // someone else wrote meanwhile
  ppc_stwcx(ctx, guest.base(), a, 99);
  EXPECT_EQ(ctx.cr0.eq, 0);
  EXPECT_EQ(ppc_load_u32(guest.base(), a), 11u);
  // A fresh reserve sees 11, and with no write in between the same store now succeeds.
  ppc_lwarx(ctx, guest.base(), a);
  ppc_stwcx(ctx, guest.base(), a, 99);
  EXPECT_EQ(ctx.cr0.eq, 1);
  EXPECT_EQ(ppc_load_u32(guest.base(), a), 99u);
}

TEST(Reservation, MachineStateReadSaysWhetherARegionIsOpen) {
  GuestContext ctx{};
  EXPECT_EQ(ppc_mfmsr(ctx), 0x8000u);
  ppc_mtmsrd_enter(ctx, 0);
  EXPECT_EQ(ppc_msr_disable_depth(), 1u);
  // Starts at 1, which is neither of the answers the tests expect from the read, 0 or 0x8000.
  uint64_t seen_elsewhere = 1;
  std::thread other_thread([&] {
    GuestContext other{};
    seen_elsewhere = ppc_mfmsr(other);  // waits until the region closes
  });
  EXPECT_EQ(ppc_mfmsr(ctx), 0u) << "inside the region, on its own thread";
  // Gives the other thread time to reach its read while the region is open. If it comes later it
  // still reads 0x8000, so a slow machine cannot fail the test. The leave must come before the
  // join, or both threads would wait for each other.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ppc_mtmsrd_leave(ctx, 0x8000);
  other_thread.join();
  EXPECT_EQ(seen_elsewhere, 0x8000u);
  EXPECT_EQ(ppc_msr_disable_depth(), 0u);
  EXPECT_EQ(ppc_mfmsr(ctx), 0x8000u);
}

// The helpers load the host's MXCSR, which belongs to the thread. Putting it back keeps a test's
// rounding and flush modes out of the tests that run after it.
class FloatControl : public ::testing::Test {
 protected:
  void SetUp() override { saved_ = _mm_getcsr(); }
  void TearDown() override { _mm_setcsr(saved_); }
  uint32_t saved_ = 0;
};

TEST_F(FloatControl, ScalarAndVectorModesSwitchFlushToZeroOnlyWhenItChanges) {
  GuestContext ctx{};
  ctx.mxcsr = 0x1F80 | 0x6000;  // toward zero, scalar mode
  ppc_fp_vector_mode(ctx);
  // 0x8040 is flush-to-zero (0x8000) together with denormals-are-zero (0x0040). The sum here is
  // 0xFFC0; the mask of the same value below leaves out the low six bits, the sticky exception
  // flags that host arithmetic may set.
  EXPECT_EQ(ctx.mxcsr, 0x1F80u | 0x6000u | 0x8040u);
  EXPECT_EQ(_mm_getcsr() & 0xFFC0u, ctx.mxcsr & 0xFFC0u) << "the host word was loaded";
  ppc_fp_scalar_mode(ctx);
  EXPECT_EQ(ctx.mxcsr, 0x1F80u | 0x6000u) << "rounding kept, both flush bits cleared";
  EXPECT_EQ(_mm_getcsr() & 0xFFC0u, ctx.mxcsr & 0xFFC0u);

  // Already in the right mode: the image is left alone.
  ctx.mxcsr = 0x1F80;
  ppc_fp_scalar_mode(ctx);
  EXPECT_EQ(ctx.mxcsr, 0x1F80u);
}

// The guest counts nearest, toward zero, up, down, and MXCSR counts nearest, down, up, toward zero
// in bits 13 and 14. So 1 and 3 trade places: guest 1 becomes 0x6000 and guest 3 becomes 0x2000.
TEST_F(FloatControl, RoundingModeMapsBothWaysAndKeepsTheFlushState) {
  struct Case {
    uint64_t rn;
    uint32_t bits;
  } cases[] = {{0, 0x0000}, {1, 0x6000}, {2, 0x4000}, {3, 0x2000}};
  for (bool flush : {false, true}) {
    for (const Case& c : cases) {
      GuestContext ctx{};
      // Starts with both rounding bits set, so the case for nearest passes only if they are really
      // cleared.
      ctx.mxcsr = 0x1F80 | (flush ? 0x8040u : 0u) | 0x6000;
      ppc_mtfsf(ctx, 0xFFFFFFF0u | c.rn);  // only the low two bits count
      EXPECT_EQ(ctx.mxcsr, 0x1F80u | c.bits | (flush ? 0x8040u : 0u)) << c.rn;
      EXPECT_EQ(ppc_mffs(ctx), c.rn);
      EXPECT_EQ(_mm_getcsr() & 0x6000u, c.bits);
    }
  }
}

TEST(TimeBase, ReadsTheGuestTickCountMonotonically) {
  const uint64_t a = ppc_mftb();
  std::this_thread::sleep_for(std::chrono::milliseconds(2));
  const uint64_t b = ppc_mftb();
  EXPECT_GT(b, a);
}

}  // namespace

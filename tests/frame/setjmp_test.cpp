// Guest set-jump and long jump: the whole context comes back, cr0 tells the two returns apart,
// and a long jump to a buffer this thread never registered is logged and stops the process.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "app/frame/ppc_frame.h"

namespace {

constexpr uint32_t kJumpBuffer = 0x82180400u;

int g_first_returns = 0;
int g_second_returns = 0;
int32_t g_jump_value = 0;

// Every byte of the context a different value.
void FillPattern(GuestContext& ctx, uint8_t seed) {
  auto* bytes = reinterpret_cast<uint8_t*>(&ctx);
  for (size_t i = 0; i < sizeof(ctx); ++i) bytes[i] = static_cast<uint8_t>(seed + i * 7);
}

// A translated routine that long-jumps back (the image's decoders do this on bad data).
void guest_fail(GuestContext& ctx, uint8_t*) {
  FillPattern(ctx, 0x5A);  // clobber everything on the way
  ppc_longjmp(kJumpBuffer, g_jump_value);
}

// A translated routine with a set-jump site.
void guest_with_setjmp(GuestContext& ctx, uint8_t* base) {
  ppc_setjmp(ctx);
  if (ctx.cr0.eq) {
    ++g_first_returns;
    guest_fail(ctx, base);
  }
  ++g_second_returns;
}

TEST(GuestLongJump, RestoresTheWholeContextAndReportsTheValueInCr0) {
  struct Case {
    const char* what;
    int32_t value;
    uint8_t lt, gt;
  } cases[] = {
      {"positive value", 3, 0, 1},
      {"value 0 comes back as 1", 0, 0, 1},
      {"negative value", -2, 1, 0},
  };
  for (const Case& c : cases) {
    GuestContext ctx;
    FillPattern(ctx, 0x11);
    ctx.r3.u64 = kJumpBuffer;
    ctx.xer_so = 1;
    const GuestContext before = ctx;
    g_first_returns = g_second_returns = 0;
    g_jump_value = c.value;

    guest_with_setjmp(ctx, nullptr);

    EXPECT_EQ(g_first_returns, 1) << c.what;
    EXPECT_EQ(g_second_returns, 1) << c.what;
    // Everything but cr0 is exactly as at the set-jump: registers, other condition fields, the
    // MSR word, the control-word image, the spare bytes and the vector registers.
    GuestContext expected = before;
    expected.cr0 = ctx.cr0;
    EXPECT_EQ(std::memcmp(&expected, &ctx, sizeof(ctx)), 0) << c.what;
    EXPECT_EQ(ctx.msr, before.msr);
    EXPECT_EQ(ctx.mxcsr, before.mxcsr);
    EXPECT_EQ(std::memcmp(ctx.v, before.v, sizeof(ctx.v)), 0);
    EXPECT_EQ(ctx.cr0.lt, c.lt) << c.what;
    EXPECT_EQ(ctx.cr0.gt, c.gt) << c.what;
    EXPECT_EQ(ctx.cr0.eq, 0) << c.what;
    EXPECT_EQ(ctx.cr0.so, 1) << c.what;
  }
}

TEST(GuestLongJumpDeathTest, UnregisteredBufferIsLoggedWithItsAddressAndAborts) {
  EXPECT_DEATH(ppc_longjmp(0x82181234u, 1),
               "Long jump to guest jump buffer 82181234, which no set-jump of this thread registered");
}

TEST(GuestLongJumpDeathTest, BufferRegisteredByAnotherThreadDoesNotCount) {
  EXPECT_DEATH(
      {
        std::thread([] { ppc_jump_buffer(0x82185678u); }).join();
        ppc_longjmp(0x82185678u, 1);
      },
      "Long jump to guest jump buffer 82185678");
}

}  // namespace

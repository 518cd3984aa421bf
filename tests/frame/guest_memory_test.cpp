// Guest memory as translated code sees it: the high-region page offset, big-endian loads and
// stores at every width, vector byte order and device registers.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "app/frame/ppc_frame.h"
#include "tests/frame/guest_fixture.h"

namespace {

// Just the end marker: these tests need the fixture for its committed image range, where
// kPPCDataBase lies, and call no guest function.
const PPCFuncMapping kNoFunctions[] = {{0, nullptr}};

TEST(GuestAddressMapping, HighRegionIsOnePageFurtherUp) {
  struct Case {
    const char* what;
    uint32_t guest;
    // 64 bits wide because the last guest address lands at 0xFFFFFFFF + 0x1000 = 0x100000FFF,
    // which a 32-bit offset would wrap to 0xFFF.
    uint64_t host_offset;
  } cases[] = {
      {"zero", 0x00000000u, 0x00000000u},
      {"image base", 0x82000000u, 0x82000000u},
      {"last address below the high region", 0xDFFFFFFFu, 0xDFFFFFFFu},
      {"first address of the high region", 0xE0000000u, 0xE0000000u + 4096},
      {"last guest address", 0xFFFFFFFFu, 0xFFFFFFFFull + 4096},
  };
  // An invented base is enough, since only the computed pointers are compared and nothing is read
  // through them.
  uint8_t* base = reinterpret_cast<uint8_t*>(uintptr_t{0x10000});
  for (const Case& c : cases) {
    EXPECT_EQ(zev::core::GuestToHost(base, c.guest), base + c.host_offset) << c.what;
  }
}

TEST(GuestAddressMapping, StoresLandWhereTheRuleSaysInRealMemory) {
  frame_test::GuestFixture guest(kNoFunctions);
  ASSERT_TRUE(guest.ok());
  // The fixture commits just the image, so the pages around the boundary are added here:
  // 0xDFFFF000 up to 0xE0001FFF. The two stores below go to neighbouring guest words that lie a
  // page apart on the host.
  ASSERT_TRUE(guest.memory().Commit(0xDFFFF000u, 0x3000));
  ppc_store_u32(guest.base(), 0xDFFFFFFCu, 0x11223344u);
  ppc_store_u32(guest.base(), 0xE0000000u, 0xAABBCCDDu);
  // Both host addresses are worked out by hand rather than with GuestToHost, so an error in the
  // mapping cannot hide in the check as well.
  const uint8_t* low = guest.base() + 0xDFFFFFFCull;
  const uint8_t* high = guest.base() + 0xE0000000ull + 4096;
  EXPECT_EQ((std::vector<uint8_t>(low, low + 4)), (std::vector<uint8_t>{0x11, 0x22, 0x33, 0x44}));
  EXPECT_EQ((std::vector<uint8_t>(high, high + 4)), (std::vector<uint8_t>{0xAA, 0xBB, 0xCC, 0xDD}));
  EXPECT_EQ(ppc_load_u32(guest.base(), 0xE0000000u), 0xAABBCCDDu);
}

TEST(GuestMemory, UncommittedRangesAreReportedAndCommitStaysInsideTheSpace) {
  // A bare Memory instead of the fixture, because the fixture would already have committed the
  // image range that the first check expects to be uncommitted.
  zev::core::Memory memory;
  ASSERT_TRUE(memory.valid());
  EXPECT_FALSE(memory.IsCommitted(0x82000000u, 4));
  ASSERT_TRUE(memory.Commit(0x82000000u, 0x2000));
  EXPECT_TRUE(memory.IsCommitted(0x82000000u, 0x2000));
  // The range asked for is 0x82001000 to 0x82002FFF. Its first page is committed and its second is
  // not; a range counts as committed only as a whole.
  EXPECT_FALSE(memory.IsCommitted(0x82001000u, 0x2000));
  EXPECT_FALSE(memory.Commit(0xFFFFF000u, 0x2000));  // would run past 4 GB
  // This range ends exactly at 4 GB, where a 32-bit end address would wrap to 0, and must still be
  // accepted. The store that follows reaches the last guest word, which also needs the high
  // region's extra page on the host.
  EXPECT_TRUE(memory.Commit(0xFFFFF000u, 0x1000));
  ppc_store_u32(memory.virtual_membase(), 0xFFFFFFFCu, 7);
  EXPECT_EQ(ppc_load_u32(memory.virtual_membase(), 0xFFFFFFFCu), 7u);
}

TEST(GuestMemory, EveryWidthIsStoredBigEndian) {
  frame_test::GuestFixture guest(kNoFunctions);
  ASSERT_TRUE(guest.ok());
  uint8_t* base = guest.base();
  const uint32_t a = kPPCDataBase;
  // Reads the raw host bytes past the load helpers. A store and a load that both forgot to swap
  // would agree with each other, so the round trip alone would not prove the byte order.
  auto bytes = [&](size_t n) {
    const uint8_t* p = zev::core::GuestToHost(base, a);
    return std::vector<uint8_t>(p, p + n);
  };

  ppc_store_u16(base, a, 0x1234);
  EXPECT_EQ(bytes(2), (std::vector<uint8_t>{0x12, 0x34}));
  EXPECT_EQ(ppc_load_u16(base, a), 0x1234);

  ppc_store_u64(base, a, 0x0102030405060708ull);
  EXPECT_EQ(bytes(8), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(ppc_load_u64(base, a), 0x0102030405060708ull);

  ppc_store_f32(base, a, 1.0f);  // 0x3F800000
  EXPECT_EQ(bytes(4), (std::vector<uint8_t>{0x3F, 0x80, 0x00, 0x00}));
  EXPECT_EQ(ppc_load_f32(base, a), 1.0f);

  ppc_store_f64(base, a, -2.0);  // 0xC000000000000000
  EXPECT_EQ(bytes(8), (std::vector<uint8_t>{0xC0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(ppc_load_f64(base, a), -2.0);

  ppc_store_u8(base, a, 0x9A);
  EXPECT_EQ(ppc_load_u8(base, a), 0x9A);
}

TEST(VectorByteOrder, LoadReversesAllSixteenBytesAndStoreReversesBack) {
  frame_test::GuestFixture guest(kNoFunctions);
  ASSERT_TRUE(guest.ok());
  uint8_t* base = guest.base();
  const uint32_t a = kPPCDataBase + 0x40;
  for (uint32_t i = 0; i < 16; ++i) ppc_store_u8(base, a + i, static_cast<uint8_t>(i));
  // Guest word 0 (big-endian 00 01 02 03) holds the value 0x00010203.
  PPCVRegister v{};
  // a + 5 rounds down to a, so the vector starts with byte 0 and not byte 5.
  ppc_load_vector(v, base, a + 5);  // the low four address bits are ignored
  for (int i = 0; i < 16; ++i) EXPECT_EQ(v.u8[i], 15 - i) << "host byte " << i;
  EXPECT_EQ(v.u32[3], 0x00010203u) << "guest element 0 lies in the highest host lane";
  // Host bytes 0 to 3 hold 15, 14, 13 and 12, which a little-endian host reads as 0x0C0D0E0F: the
  // last guest element, with its value intact. Code that picks elements must therefore count lanes
  // backwards.
  EXPECT_EQ(v.u32[0], 0x0C0D0E0Fu);

  ppc_store_vector(v, base, a + 0x10);
  for (uint32_t i = 0; i < 16; ++i) EXPECT_EQ(ppc_load_u8(base, a + 0x10 + i), i);
}

TEST(DeviceRegisters, AccessesInTheRegisterRangeGoToTheHandlerNotMemory) {
  frame_test::GuestFixture guest(kNoFunctions);
  ASSERT_TRUE(guest.ok());
  auto* handler = zev::core::MMIOHandler::global_handler();
  uint32_t written = 0;
  uint32_t written_address = 0;
  // The two directions differ. A write hands the callback the register value as it is, while the
  // callback's return value is taken as a raw memory word and swapped, so 0x78563412 arrives in
  // the guest as 0x12345678.
  handler->InstallRange(
      0x7FC80000u, 0x1000,
      [](uint32_t) -> uint32_t { return 0x78563412u; },  // memory order: bytes 12 34 56 78
      [&](uint32_t address, uint32_t value) {
        written_address = address;
        written = value;
      });

  ppc_store_u32_mmio(guest.base(), 0x7FC80010u, 0xCAFEF00Du);
  EXPECT_EQ(written_address, 0x7FC80010u);
  EXPECT_EQ(written, 0xCAFEF00Du) << "the device receives host order";
  EXPECT_EQ(ppc_load_u32_mmio(guest.base(), 0x7FC80010u), 0x12345678u)
      << "the device's word is swapped like an ordinary load";

  // Above 0x7FFFFFFF the signed test fails: an ordinary store.
  ppc_store_u32_mmio(guest.base(), kPPCDataBase, 0x01020304u);
  EXPECT_EQ(ppc_load_u32(guest.base(), kPPCDataBase), 0x01020304u);
  EXPECT_EQ(written, 0xCAFEF00Du);
  // The handler is global and the write callback refers to this test's locals, so the range must
  // be gone before the test returns.
  handler->RemoveRange(0x7FC80000u);

  // Device addresses run from 0x7F000000 to 0x7FFFFFFF, checked at both edges and one step outside
  // each. The helper looks at the address alone: these answers come after the range was removed.
  EXPECT_TRUE(ppc_is_device_address(0x7F000000u));
  EXPECT_TRUE(ppc_is_device_address(0x7FFFFFFFu));
  EXPECT_FALSE(ppc_is_device_address(0x7EFFFFFFu));
  EXPECT_FALSE(ppc_is_device_address(0x80000000u));
}

}  // namespace

// Direct and indirect calls through the host function table, division guards and the trap
// handler's log lines.
#include <gtest/gtest.h>

#include <string>

#include "app/frame/ppc_frame.h"
#include "runtime/logging/log_sinks.h"
#include "tests/frame/guest_fixture.h"
#include "tests/kernel/log_lines.h"

namespace {

// Which test function ran last; each writes its own mark into r3.
void fn_before_code(GuestContext& ctx, uint8_t*) { ctx.r3.u64 = 1; }
void fn_first_in_code(GuestContext& ctx, uint8_t*) { ctx.r3.u64 = 2; }
void fn_past_code(GuestContext& ctx, uint8_t*) { ctx.r3.u64 = 3; }
void fn_later_in_code(GuestContext& ctx, uint8_t*) { ctx.r3.u64 = 4; }

// One byte past the last code byte. The indirect-call bound still admits this address, so a call
// reads its table slot, finds null there and has to go to the runtime, although the mapping names
// a function for it.
constexpr uint32_t kPastCode = kPPCCodeBase + kPPCCodeSize;
// Two entries lie outside the code range on purpose. 0x82020000 is below it and kPastCode just
// behind it, so neither can be answered from the table, and a call that reaches them proves the
// runtime's own lookup in this array.
const PPCFuncMapping kMappings[] = {
    {0x82020000u, &fn_before_code},
    {kPPCCodeBase, &fn_first_in_code},
    {kPPCCodeBase + 0x100, &fn_later_in_code},
    {kPastCode, &fn_past_code},
    {0, nullptr},
};

// The mark in r3 tells which function ran and indirect_target tells by which route. The lowest
// target wraps: 0x82020000 - 0x82030000 gives 0xFFFF0000 unsigned, far above the bound, so one
// unsigned comparison rejects addresses on both sides of the code.
TEST(IndirectCall, TableHitsAndMissesReachTheRightFunction) {
  frame_test::GuestFixture guest(kMappings);
  ASSERT_TRUE(guest.ok());
  struct Case {
    const char* what;
    uint32_t target;
    uint64_t mark;
    bool resolved_by_runtime;  // missed the table: the target is left at indirect_target
  } cases[] = {
      {"first code address uses slot 0x82220000", kPPCCodeBase, 2, false},
      {"a later function through its own slot", kPPCCodeBase + 0x100, 4, false},
      {"first address past the code passes the bound test, finds 0", kPastCode, 3, true},
      {"below the code the subtraction wraps and fails the test", 0x82020000u, 1, true},
  };
  for (const Case& c : cases) {
    GuestContext& ctx = guest.ctx();
    ctx.r3.u64 = 0;
    // No case uses this value as its target. A table hit leaves it standing and a miss overwrites
    // it with the target, so the last check of the loop can tell the two routes apart.
    ctx.indirect_target = 0xFFFFFFFFu;
    ppc_call_indirect(ctx, guest.base(), c.target, 0x82031234u);
    EXPECT_EQ(ctx.r3.u64, c.mark) << c.what;
    EXPECT_EQ(ctx.ctr.u64, c.target) << c.what;
    EXPECT_EQ(ctx.lr.u64, 0x82031234u) << c.what;
    EXPECT_EQ(ctx.indirect_target, c.resolved_by_runtime ? c.target : 0xFFFFFFFFu) << c.what;
  }
  // The slot the first case used is the table's first word.
  PPCFunc* slot0;
  // A slot holds a host function pointer in host byte order, not a big-endian guest word, so it is
  // copied out raw instead of going through the swapping load helpers.
  std::memcpy(&slot0, zev::core::GuestToHost(guest.base(), 0x82220000u), sizeof(slot0));
  EXPECT_EQ(slot0, &fn_first_in_code);
}

// The bound itself is a valid offset, so its slot must be readable and null. An uncommitted page
// there would fault on the lookup, and leftover bytes would be called as a function.
TEST(IndirectCall, TableIsZeroAndReadableUpToTheBound) {
  frame_test::GuestFixture guest(kMappings);
  ASSERT_TRUE(guest.ok());
  EXPECT_EQ(zev::core::ReadFunctionTableSlot(guest.base(), kPPCFunctionTableBase, kPPCIndirectBound),
            nullptr);
  EXPECT_EQ(zev::core::ReadFunctionTableSlot(guest.base(), kPPCFunctionTableBase, kPPCCodeSize),
            nullptr);
}

TEST(IndirectCall, TheImageDescriptionGivesTheRuntimeTheFramesBounds) {
  // A thread start looks its address up with bounds from the image description; if they drifted
  // from the frame's constants, a start and a call of one address could reach different functions.
  EXPECT_EQ(zev::core::IndirectCallBoundsOf(zev::prismora_image_info()), kPPCIndirectCallBounds);
}

TEST(IndirectCallDeathTest, UnknownTargetIsLoggedAndStops) {
  // kPPCCodeBase + 0x200 is inside the code but in no mapping entry, so the table slot is null and
  // the runtime's lookup fails too. EXPECT_DEATH runs the call in a child process, which keeps
  // this one alive.
  frame_test::GuestFixture guest(kMappings);
  ASSERT_TRUE(guest.ok());
  EXPECT_DEATH(ppc_call_indirect(guest.ctx(), guest.base(), kPPCCodeBase + 0x200, 0),
               "Indirect call to 82030200, which holds no translated function");
}

// A direct call is handed the host function itself, so it needs neither table nor fixture. The
// null base is fine because fn_first_in_code does not touch memory.
TEST(DirectCall, StoresTheReturnAddressInLr) {
  GuestContext ctx{};
  ppc_call(&fn_first_in_code, ctx, nullptr, 0x82030010u);
  EXPECT_EQ(ctx.lr.u64, 0x82030010u);
  EXPECT_EQ(ctx.r3.u64, 2u);
}

class TrapLog : public ::testing::Test {
 protected:
  // The logger is shared by the tests, and EachLineGoesOutOnlyWhenTheCategoryAdmitsItsLevel leaves
  // it at err after its last case. Setting debug before each test keeps the others independent of
  // the order they run in.
  void SetUp() override {
    const uint16_t cpu = zev::RegisterLogCategory("cpu");
    zev::GetLoggerRaw(cpu)->set_level(spdlog::level::debug);
  }
  zev::test_support::LogLines cpu_lines_{"cpu"};
};

TEST_F(TrapLog, GuardedDivisionByZeroLeavesZeroAndWarns) {
  GuestContext ctx{};
  EXPECT_EQ(ppc_divw_guarded(ctx, nullptr, 42, 0), 0);
  EXPECT_EQ(ppc_divwu_guarded(ctx, nullptr, 42u, 0u), 0u);
  // The quotient is cut toward zero: -42 / 5 is -8.4 and gives -8, not -9.
  EXPECT_EQ(ppc_divw_guarded(ctx, nullptr, -42, 5), -8);
  // The true quotient, 2147483648, does not fit in 32 signed bits, and an x86 host's division
  // instruction would raise a fault on it. The case logs nothing, so only the two divisions by
  // zero account for the lines counted below.
  EXPECT_EQ(ppc_divw_guarded(ctx, nullptr, INT32_MIN, -1), INT32_MIN) << "overflow must not fault";
  const auto lines = cpu_lines_.lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "tw/td trap hit (type 0)");
  EXPECT_EQ(lines[1], "tw/td trap hit (type 0)");
}

TEST_F(TrapLog, EachLineGoesOutOnlyWhenTheCategoryAdmitsItsLevel) {
  spdlog::logger* cpu = zev::GetLoggerRaw(zev::RegisterLogCategory("cpu"));
  GuestContext ctx{};
  const char text[] = "Hi";
  ctx.r4.u64 = 0;  // an empty service text: no memory is read
  struct Case {
    spdlog::level::level_enum level;
    size_t division_lines;  // warn
    size_t service_lines;   // debug
  } cases[] = {
      {spdlog::level::debug, 1, 1},
      {spdlog::level::info, 1, 0},
      {spdlog::level::warn, 1, 0},
      {spdlog::level::err, 0, 0},
  };
  for (const Case& c : cases) {
    // The level is set before the capture starts, and each case has its own capture, so its count
    // begins at zero. The second count adds to the first: at debug 1, then 1 + 1 = 2; at info it
    // stays at 1.
    cpu->set_level(c.level);
    zev::test_support::LogLines lines("cpu");
    ppc_divw_guarded(ctx, nullptr, 1, 0);
    EXPECT_EQ(lines.lines().size(), c.division_lines) << spdlog::level::to_string_view(c.level).data();
    // The base only has to be a pointer here, because the length in r4 is 0. The cast merely drops
    // const to fit the signature.
    ppc_trap(ctx, reinterpret_cast<uint8_t*>(const_cast<char*>(text)), 20);
    EXPECT_EQ(lines.lines().size(), c.division_lines + c.service_lines)
        << spdlog::level::to_string_view(c.level).data();
  }
}

// The null base is allowed because none of these types reads guest text. The types that do, 20 and
// 26, are tested with real memory in the service trap test. Unknown types are printed in decimal,
// so 0xFFFF appears as 65535.
TEST_F(TrapLog, EachTrapTypeLogsItsLine) {
  struct Case {
    uint16_t type;
    const char* line;  // null: nothing is logged
  } cases[] = {
      {0, "tw/td trap hit (type 0)"},
      {22, "tw/td trap hit (type 22)"},
      {25, nullptr},
      {7, "Unknown trap type 7"},
      {0xFFFF, "Unknown trap type 65535"},
  };
  for (const Case& c : cases) {
    zev::test_support::LogLines lines("cpu");
    GuestContext ctx{};
    ppc_trap(ctx, nullptr, c.type);
    if (c.line) {
      ASSERT_EQ(lines.lines().size(), 1u) << c.type;
      EXPECT_EQ(lines.lines()[0], c.line);
    } else {
      EXPECT_TRUE(lines.lines().empty()) << c.type;
    }
  }
}

TEST_F(TrapLog, ServiceTrapLogsExactlyTheLowSixteenBitsOfR4InBytes) {
  frame_test::GuestFixture guest(kMappings);
  ASSERT_TRUE(guest.ok());
  const std::string text = "HelloWorld, and more that must not appear";
  // The text is much longer than the expected five characters and has no terminator or break after
  // "Hello", so the log line can end there only because of the length: 0x12340005 & 0xFFFF = 5.
  std::memcpy(zev::core::GuestToHost(guest.base(), kPPCDataBase), text.data(), text.size());
  for (uint16_t type : {uint16_t{20}, uint16_t{26}}) {
    zev::test_support::LogLines lines("cpu");
    GuestContext& ctx = guest.ctx();
    ctx.r3.u64 = 0xFFFFFFFF00000000ull | kPPCDataBase;  // only the low 32 bits address the text
    ctx.r4.u64 = 0x12340005u;                           // bits above the low 16 are not a length
    ppc_trap(ctx, guest.base(), type);
    ASSERT_EQ(lines.lines().size(), 1u);
    EXPECT_EQ(lines.lines()[0], "(service trap) Hello") << type;
  }
}

// The two word cases have the same low 32 bits and differ only above them. As 64-bit values they
// are +2147483648 and -2147483648; a comparison of the low word alone would call both negative.
TEST(ConditionFields, RecordFormComparesTheSigned64BitResultWithZero) {
  struct Case {
    const char* what;
    uint64_t result;
    uint8_t lt, gt, eq;
  } cases[] = {
      {"zero", 0, 0, 0, 1},
      {"a zero-extended word with bit 31 set is positive", 0x80000000u, 0, 1, 0},
      {"a sign-extended negative word", 0xFFFFFFFF80000000ull, 1, 0, 0},
  };
  for (const Case& c : cases) {
    GuestContext ctx{};
    // Set to 1 so that the copy into cr0.so shows; with a zero on both sides a missing copy would
    // go unnoticed.
    ctx.xer_so = 1;
    ppc_record(ctx, c.result);
    EXPECT_EQ(ctx.cr0.lt, c.lt) << c.what;
    EXPECT_EQ(ctx.cr0.gt, c.gt) << c.what;
    EXPECT_EQ(ctx.cr0.eq, c.eq) << c.what;
    EXPECT_EQ(ctx.cr0.so, 1) << "so copies XER SO";
  }
}

// The carry lets translated code correct a rounded-down shift. 0xFFFFFFF1 is -15; shifted right by
// 1 it gives -8 and carry 1, and adding the carry gives -7, which is -15 / 2 cut toward zero. A
// shift of 40 leaves only copies of the sign.
TEST(ConditionFields, AlgebraicShiftSetsCarryOnlyForNegativeSourcesLosingOnes) {
  struct Case {
    uint32_t source, shift;
    uint64_t result;
    uint8_t ca;
  } cases[] = {
      {0xFFFFFFF1u, 1, 0xFFFFFFFFFFFFFFF8ull, 1},  // negative, a 1 shifted out
      {0xFFFFFFF0u, 4, 0xFFFFFFFFFFFFFFFFull, 0},  // negative, only zeros shifted out
      {0x00000003u, 1, 1, 0},                      // positive: never a carry
      {0x80000000u, 40, 0xFFFFFFFFFFFFFFFFull, 1}, // shift past the word
      {0x00000000u, 0, 0, 0},
  };
  for (const Case& c : cases) {
    GuestContext ctx{};
    EXPECT_EQ(ppc_sraw(ctx, c.source, c.shift), c.result) << std::hex << c.source << " >> " << c.shift;
    EXPECT_EQ(ctx.xer_ca, c.ca) << std::hex << c.source << " >> " << c.shift;
  }
}

}  // namespace

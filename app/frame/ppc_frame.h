// The frame every translated guest function lives in: guest memory access (big-endian, every load
// and store swaps bytes at its width), direct, indirect and kernel calls, condition fields,
// reservations inside interrupt-disable regions, the time base, device registers, the
// floating-point control word, vector byte order, the trap handler and guest set-jump/long jump.
//
// A translated function has the signature PPCFunc: (GuestContext& ctx, uint8_t* base), base being
// the host address of guest address 0. Arguments travel in r3..r10 and f1 up; r3 / f1 hold the
// result.
#pragma once

#include <bit>
#include <csetjmp>
#include <cstdint>
#include <cstring>

#include "generated/ppc_image.h"
#include "runtime/kernel/guest_clock.h"
#include "runtime/core/function_table.h"
#include "runtime/core/memory.h"
#include "runtime/core/mmio_handler.h"
#include "runtime/core/ppc_context.h"

#if defined(__x86_64__) || defined(_M_X64)
#include <xmmintrin.h>
#endif

// ---- Guest memory -------------------------------------------------------------------------------

inline uint8_t ppc_load_u8(uint8_t* base, uint32_t a) { return *zev::core::GuestToHost(base, a); }
inline uint16_t ppc_load_u16(uint8_t* base, uint32_t a) {
  uint16_t v;
  std::memcpy(&v, zev::core::GuestToHost(base, a), sizeof(v));
  return __builtin_bswap16(v);
}
inline uint32_t ppc_load_u32(uint8_t* base, uint32_t a) {
  uint32_t v;
  std::memcpy(&v, zev::core::GuestToHost(base, a), sizeof(v));
  return __builtin_bswap32(v);
}
inline uint64_t ppc_load_u64(uint8_t* base, uint32_t a) {
  uint64_t v;
  std::memcpy(&v, zev::core::GuestToHost(base, a), sizeof(v));
  return __builtin_bswap64(v);
}
inline float ppc_load_f32(uint8_t* base, uint32_t a) { return std::bit_cast<float>(ppc_load_u32(base, a)); }
inline double ppc_load_f64(uint8_t* base, uint32_t a) { return std::bit_cast<double>(ppc_load_u64(base, a)); }

inline void ppc_store_u8(uint8_t* base, uint32_t a, uint8_t v) {
  *zev::core::GuestToHost(base, a) = v;
}
inline void ppc_store_u16(uint8_t* base, uint32_t a, uint16_t v) {
  v = __builtin_bswap16(v);
  std::memcpy(zev::core::GuestToHost(base, a), &v, sizeof(v));
}
inline void ppc_store_u32(uint8_t* base, uint32_t a, uint32_t v) {
  v = __builtin_bswap32(v);
  std::memcpy(zev::core::GuestToHost(base, a), &v, sizeof(v));
}
inline void ppc_store_u64(uint8_t* base, uint32_t a, uint64_t v) {
  v = __builtin_bswap64(v);
  std::memcpy(zev::core::GuestToHost(base, a), &v, sizeof(v));
}
inline void ppc_store_f32(uint8_t* base, uint32_t a, float v) { ppc_store_u32(base, a, std::bit_cast<uint32_t>(v)); }
inline void ppc_store_f64(uint8_t* base, uint32_t a, double v) { ppc_store_u64(base, a, std::bit_cast<uint64_t>(v)); }

// ---- Device registers ---------------------------------------------------------------------------
// Word accesses from the console SDK's graphics and audio-decoder code, whose address may name a
// device register (0x7F000000..0x7FFFFFFF, i.e. at least 0x7F000000 as a signed word).

inline bool ppc_is_device_address(uint32_t a) { return static_cast<int32_t>(a) >= 0x7F000000; }

inline uint32_t ppc_load_u32_mmio(uint8_t* base, uint32_t a) {
  if (ppc_is_device_address(a)) {
    uint32_t raw = 0;  // delivered in memory order
    zev::core::MMIOHandler::global_handler()->CheckLoad(a, &raw);
    return __builtin_bswap32(raw);
  }
  return ppc_load_u32(base, a);
}
inline void ppc_store_u32_mmio(uint8_t* base, uint32_t a, uint32_t v) {
  if (ppc_is_device_address(a)) {
    zev::core::MMIOHandler::global_handler()->CheckStore(a, v);  // host order
    return;
  }
  ppc_store_u32(base, a, v);
}

// ---- Calls --------------------------------------------------------------------------------------

// A call of a known function: LR receives the guest return address; the return is a host return.
inline void ppc_call(PPCFunc* fn, GuestContext& ctx, uint8_t* base, uint32_t return_address) {
  ctx.lr.u64 = return_address;
  fn(ctx, base);
}

// Where this title's indirect calls look functions up: the image constants the runtime derives
// from the image description too, so a thread start and a call reach the same function.
inline constexpr zev::core::IndirectCallBounds kPPCIndirectCallBounds{
    kPPCFunctionTableBase, kPPCCodeBase, kPPCIndirectBound};

// A call through CTR (virtual calls, function pointers): a bound test and one table read; a miss
// stores the target at indirect_target and asks the runtime.
inline void ppc_call_indirect(GuestContext& ctx, uint8_t* base, uint32_t target,
                              uint32_t return_address) {
  ctx.lr.u64 = return_address;
  zev::core::LookupIndirectFunction(ctx, base, kPPCIndirectCallBounds, target)(ctx, base);
}

// A call of a kernel-import thunk: the runtime's implementation, directly.
inline void ppc_call_kernel(PPCFunc* routine, GuestContext& ctx, uint8_t* base) {
  routine(ctx, base);
}

// ---- Condition fields and carry -----------------------------------------------------------------

template <typename T>
inline void ppc_compare(PPCCRRegister& cr, T a, T b, const GuestContext& ctx) {
  cr.lt = a < b;
  cr.gt = a > b;
  cr.eq = a == b;
  cr.so = ctx.xer_so;
}
// Record form: the result as a signed 64-bit value against 0.
inline void ppc_record(GuestContext& ctx, uint64_t result) {
  ppc_compare<int64_t>(ctx.cr0, static_cast<int64_t>(result), 0, ctx);
}

// Algebraic right shift of a word; CA = 1 when the source is negative and a 1 bit was shifted out.
inline uint64_t ppc_sraw(GuestContext& ctx, uint32_t source, uint32_t shift) {
  const int32_t s = static_cast<int32_t>(source);
  if (shift > 31) {
    ctx.xer_ca = s < 0;
    return static_cast<uint64_t>(static_cast<int64_t>(s < 0 ? -1 : 0));
  }
  const uint32_t lost = shift ? source & ((1u << shift) - 1) : 0;
  ctx.xer_ca = s < 0 && lost != 0;
  return static_cast<uint64_t>(static_cast<int64_t>(s >> shift));
}
// Word add with carry out.
inline uint64_t ppc_addc(GuestContext& ctx, uint32_t a, uint32_t b) {
  const uint32_t r = a + b;
  ctx.xer_ca = r < a;
  return r;
}

// ---- Traps and division -------------------------------------------------------------------------

// The trap handler: logs by type in the "cpu" category and always returns.
void ppc_trap(GuestContext& ctx, uint8_t* base, uint16_t type);

// A word division the guest guards with a trap on a zero divisor: 0 and a type-0 trap. The one
// overflowing quotient (INT32_MIN / -1), undefined on the guest, gives INT32_MIN instead of
// faulting the host.
inline int32_t ppc_divw_guarded(GuestContext& ctx, uint8_t* base, int32_t a, int32_t b) {
  if (b == 0) {
    ppc_trap(ctx, base, 0);
    return 0;
  }
  if (a == INT32_MIN && b == -1) return INT32_MIN;
  return a / b;
}
inline uint32_t ppc_divwu_guarded(GuestContext& ctx, uint8_t* base, uint32_t a, uint32_t b) {
  if (b == 0) {
    ppc_trap(ctx, base, 0);
    return 0;
  }
  return a / b;
}

// ---- Reservations inside interrupt-disable regions ----------------------------------------------
// The guest's idiom: read the machine state into rX; write it from r13 (interrupts off); load and
// reserve; store conditional; write rX back. All of it runs under the global critical region.

// Machine-state read: 0x8000 when no region is open, else 0.
uint64_t ppc_mfmsr(GuestContext& ctx);
// Machine-state write from r13: enters the region (takes and holds the global critical region).
void ppc_mtmsrd_enter(GuestContext& ctx, uint64_t r13);
// Machine-state write from the saved register: leaves the region.
void ppc_mtmsrd_leave(GuestContext& ctx, uint64_t saved);
// Regions open in the process right now.
uint32_t ppc_msr_disable_depth();

// Load-and-reserve of a word: the raw memory word into the reservation word, the value returned.
inline uint64_t ppc_lwarx(GuestContext& ctx, uint8_t* base, uint32_t a) {
  uint32_t raw;
  std::memcpy(&raw, zev::core::GuestToHost(base, a), sizeof(raw));
  ctx.reserved = raw;
  return __builtin_bswap32(raw);
}
// Store-conditional of a word: a compare-exchange against the reserved raw word; cr0.eq says
// whether the store happened.
inline void ppc_stwcx(GuestContext& ctx, uint8_t* base, uint32_t a, uint32_t value) {
  auto* word = reinterpret_cast<uint32_t*>(zev::core::GuestToHost(base, a));
  uint32_t expected = ctx.reserved;
  const bool stored = __atomic_compare_exchange_n(word, &expected, __builtin_bswap32(value), false,
                                                  __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
  ctx.cr0.lt = 0;
  ctx.cr0.gt = 0;
  ctx.cr0.eq = stored;
  ctx.cr0.so = ctx.xer_so;
}

// ---- Time base ----------------------------------------------------------------------------------

inline uint64_t ppc_mftb() { return zev::kernel::GuestClock::QueryGuestTickCount(); }

// ---- Floating-point control ---------------------------------------------------------------------
// The host control word lives in the context (mxcsr) and is loaded whenever it changes. Every
// exception stays masked. Scalar code runs without flush-to-zero / denormals-are-zero, vector
// code with both; the rounding mode sits in bits 13 and 14.

inline void ppc_load_control_word(uint32_t image) {
#if defined(__x86_64__) || defined(_M_X64)
  _mm_setcsr(image);
#else
  (void)image;  // other hosts keep their default environment
#endif
}

inline void ppc_fp_scalar_mode(GuestContext& ctx) {
  if (ctx.mxcsr & 0x8040) {
    ctx.mxcsr = (ctx.mxcsr & 0xFFFF603Fu) | 0x1F80u;
    ppc_load_control_word(ctx.mxcsr);
  }
}
inline void ppc_fp_vector_mode(GuestContext& ctx) {
  if ((ctx.mxcsr & 0x8040) != 0x8040) {
    ctx.mxcsr |= 0x9FC0u;
    ppc_load_control_word(ctx.mxcsr);
  }
}

// Guest rounding mode RN (0 nearest, 1 toward zero, 2 up, 3 down) <-> control-word bits 13, 14.
inline constexpr uint32_t kPPCRoundingToMxcsr[4] = {0x0000, 0x6000, 0x4000, 0x2000};
// Reading the floating-point status: only RN is ever non-zero.
inline uint64_t ppc_mffs(const GuestContext& ctx) {
  switch (ctx.mxcsr & 0x6000) {
    case 0x6000: return 1;
    case 0x4000: return 2;
    case 0x2000: return 3;
    default: return 0;
  }
}
// Writing the floating-point status: RN from the low two bits; flush-to-zero stays as it was.
inline void ppc_mtfsf(GuestContext& ctx, uint64_t value) {
  ctx.mxcsr = (ctx.mxcsr & 0xFFFF807Fu) | kPPCRoundingToMxcsr[value & 3] | 0x1F80u;
  ppc_load_control_word(ctx.mxcsr);
}

// ---- Vector registers ---------------------------------------------------------------------------
// A 16-byte load reverses all 16 bytes (host byte i = guest byte 15 - i); a store reverses back.
// The low four address bits are ignored, as the guest's vector load and store ignore them.

inline void ppc_load_vector(PPCVRegister& v, uint8_t* base, uint32_t a) {
  const uint8_t* src = zev::core::GuestToHost(base, a & ~0xFu);
  for (int i = 0; i < 16; ++i) v.u8[i] = src[15 - i];
}
inline void ppc_store_vector(const PPCVRegister& v, uint8_t* base, uint32_t a) {
  uint8_t* dst = zev::core::GuestToHost(base, a & ~0xFu);
  for (int i = 0; i < 16; ++i) dst[i] = v.u8[15 - i];
}

// ---- Guest set-jump and long jump ---------------------------------------------------------------

// The host jump buffer of this thread for a guest jump-buffer address, created on first use. The
// thread's map lives until the thread ends.
std::jmp_buf* ppc_jump_buffer(uint32_t guest_buffer);

// Guest long jump: back to the set-jump of this thread that registered the buffer, returning
// value there. A buffer this thread never registered is logged (error, "cpu") and aborts.
[[noreturn]] void ppc_longjmp(uint32_t guest_buffer, int32_t value);

// The value the last long jump of this thread carried (1 for a value of 0, as a host long jump).
int32_t ppc_longjmp_value();

// cr0 after a set-jump returned rc.
inline void ppc_setjmp_result(GuestContext& ctx, int32_t rc) {
  ctx.cr0.lt = rc < 0;
  ctx.cr0.gt = rc > 0;
  ctx.cr0.eq = rc == 0;
  ctx.cr0.so = ctx.xer_so;
}

// Guest set-jump, carried out in place in the calling translated function: a host set-jump must
// live in the frame it returns to, and so must the saved copy of the context, so this declares
// its locals at the caller's scope (one use per scope). It saves the whole context, registers r3's
// buffer and, on the second return (from ppc_longjmp), restores the saved context. cr0 then says
// which return it was (eq on the first, gt for a positive long-jump value), as the guest code
// tests next.
#define ppc_setjmp(ctx)                                                          \
  const GuestContext ppc_setjmp_saved_ = (ctx);                                  \
  volatile int32_t ppc_setjmp_rc_ = 0; /* kept in memory across the long jump */ \
  if (setjmp(*ppc_jump_buffer((ctx).r3.u32)) != 0) {                             \
    (ctx) = ppc_setjmp_saved_;                                                   \
    ppc_setjmp_rc_ = ppc_longjmp_value();                                        \
  }                                                                              \
  ppc_setjmp_result((ctx), ppc_setjmp_rc_)

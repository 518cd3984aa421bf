// The register context of one guest thread. The runtime allocates it and hands it, with the guest
// memory base, to translated code and to its kernel routines, so the layout is an interface: the
// offsets below are fixed and checked. Every value is in host byte order.
#pragma once

#include <cstddef>
#include <cstdint>

// One 64-bit general or special register, readable at any width (little-endian host: the narrow
// views are the low bits).
union PPCRegister {
  int8_t s8;
  uint8_t u8;
  int16_t s16;
  uint16_t u16;
  int32_t s32;
  uint32_t u32;
  int64_t s64;
  uint64_t u64;
  float f32;
  double f64;
};
static_assert(sizeof(PPCRegister) == 8);

// One condition field: each byte is 0 or 1.
struct PPCCRRegister {
  uint8_t lt;
  uint8_t gt;
  uint8_t eq;
  uint8_t so;
};
static_assert(sizeof(PPCCRRegister) == 4);

// A 128-bit vector register. Host byte i holds guest byte 15 - i (loads and stores reverse), so
// guest element 0 lies in the highest host lane.
union alignas(16) PPCVRegister {
  uint8_t u8[16];
  int8_t s8[16];
  uint16_t u16[8];
  int16_t s16[8];
  uint32_t u32[4];
  int32_t s32[4];
  float f32[4];
  uint64_t u64[2];
};
static_assert(sizeof(PPCVRegister) == 16);

struct alignas(16) GuestContext {
  PPCRegister r3;  // first argument and result
  PPCRegister r0;
  PPCRegister r1;  // stack pointer
  PPCRegister r2;
  PPCRegister r4, r5, r6, r7, r8, r9, r10, r11, r12;
  PPCRegister r13, r14, r15, r16, r17, r18, r19, r20, r21, r22, r23, r24, r25, r26, r27, r28, r29,
      r30, r31;
  PPCRegister lr;   // guest return address
  PPCRegister ctr;
  uint8_t xer_so;   // summary overflow, 0 or 1
  uint8_t xer_ov;   // overflow; not used by this title's code
  uint8_t xer_ca;   // carry, 0 or 1
  uint8_t unused0[5];
  uint32_t reserved;  // raw memory word read by the last load-and-reserve
  uint32_t unused1;
  uint32_t msr;       // machine state word
  PPCCRRegister cr0, cr1, cr2, cr3, cr4, cr5, cr6, cr7;
  uint32_t mxcsr;     // image of the host floating-point control word the code last loaded
  uint8_t spare[4];   // not used by translated code; a set-jump saves and restores them
  uint32_t indirect_target;  // target of the last indirect call that missed the function table
  PPCRegister f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16, f17, f18,
      f19, f20, f21, f22, f23, f24, f25, f26, f27, f28, f29, f30, f31;
  PPCVRegister v[128];

  // General register n (0..31), for code that indexes registers (tests, the runtime's thread
  // start); translated code names them directly.
  PPCRegister& r(int n);
  // Condition field n (0..7).
  PPCCRRegister& cr(int n);
  // Floating-point register n (0..31).
  PPCRegister& f(int n);

 private:
  template <typename T>
  T& at(size_t offset) {
    return *reinterpret_cast<T*>(reinterpret_cast<unsigned char*>(this) + offset);
  }
};

inline PPCRegister& GuestContext::r(int n) {
  switch (n) {
    case 0: return r0;
    case 1: return r1;
    case 2: return r2;
    case 3: return r3;
    default: return at<PPCRegister>(32 + static_cast<size_t>(n - 4) * 8);  // r4 at 32 onward
  }
}
inline PPCCRRegister& GuestContext::cr(int n) {
  return at<PPCCRRegister>(292 + static_cast<size_t>(n) * 4);
}
inline PPCRegister& GuestContext::f(int n) {
  return at<PPCRegister>(336 + static_cast<size_t>(n) * 8);
}

// The host floating-point control word a fresh context starts with: every exception masked,
// round to nearest, no flush-to-zero.
inline constexpr uint32_t kPPCInitialMxcsr = 0x1F80;

static_assert(sizeof(GuestContext) == 2640, "the runtime and translated code share this layout");
static_assert(offsetof(GuestContext, r3) == 0);
static_assert(offsetof(GuestContext, r0) == 8);
static_assert(offsetof(GuestContext, r1) == 16);
static_assert(offsetof(GuestContext, r2) == 24);
static_assert(offsetof(GuestContext, r4) == 32);
static_assert(offsetof(GuestContext, r12) == 96);
static_assert(offsetof(GuestContext, r13) == 104);
static_assert(offsetof(GuestContext, r31) == 248);
static_assert(offsetof(GuestContext, lr) == 256);
static_assert(offsetof(GuestContext, ctr) == 264);
static_assert(offsetof(GuestContext, xer_so) == 272);
static_assert(offsetof(GuestContext, xer_ov) == 273);
static_assert(offsetof(GuestContext, xer_ca) == 274);
static_assert(offsetof(GuestContext, reserved) == 280);
static_assert(offsetof(GuestContext, msr) == 288);
static_assert(offsetof(GuestContext, cr0) == 292);
static_assert(offsetof(GuestContext, cr6) == 316);
static_assert(offsetof(GuestContext, cr7) == 320);
static_assert(offsetof(GuestContext, mxcsr) == 324);
static_assert(offsetof(GuestContext, spare) == 328);
static_assert(offsetof(GuestContext, indirect_target) == 332);
static_assert(offsetof(GuestContext, f0) == 336);
static_assert(offsetof(GuestContext, f31) == 584);
static_assert(offsetof(GuestContext, v) == 592);

// What an indirect call through the host function table costs against a direct call, and what a
// miss that goes to the runtime's resolver costs.
#include <benchmark/benchmark.h>

#include "app/frame/ppc_frame.h"

namespace {

__attribute__((noinline)) void callee(GuestContext& ctx, uint8_t*) { ctx.r3.u64 += 1; }

constexpr uint32_t kCallee = kPPCCodeBase + 0x1000;
constexpr uint32_t kOutsideCode = 0x82020000u;  // resolved by the runtime every time
const PPCFuncMapping kMappings[] = {{kOutsideCode, &callee}, {kCallee, &callee}, {0, nullptr}};

struct Guest {
  Guest() {
    zev::core::FillFunctionTable(memory, info);
    zev::core::SetResolverImage(&info);
  }
  zev::core::Memory memory;
  PPCImageInfo info = {kPPCCodeBase, kPPCCodeSize, kPPCImageBase, kPPCImageSize, kMappings, 0, {}, nullptr,
                       {0, 0, 0, 0, 0, 0, 0, 1}};
};

Guest& guest() {
  static Guest g;
  return g;
}

void BM_DirectCall(benchmark::State& state) {
  GuestContext ctx{};
  uint8_t* base = guest().memory.virtual_membase();
  PPCFunc* volatile fn = &callee;  // as the translated caller names it: a known function
  for (auto _ : state) {
    ppc_call(fn, ctx, base, 0x82030004u);
    benchmark::DoNotOptimize(ctx.r3.u64);
  }
}
BENCHMARK(BM_DirectCall);

// Argument 0: a target in the table; 1: a target outside the code, resolved by the runtime.
void BM_IndirectCall(benchmark::State& state) {
  GuestContext ctx{};
  uint8_t* base = guest().memory.virtual_membase();
  volatile uint32_t target = state.range(0) == 0 ? kCallee : kOutsideCode;
  for (auto _ : state) {
    ppc_call_indirect(ctx, base, target, 0x82030004u);
    benchmark::DoNotOptimize(ctx.r3.u64);
  }
}
BENCHMARK(BM_IndirectCall)->ArgName("resolved_by_runtime")->Arg(0)->Arg(1);

}  // namespace

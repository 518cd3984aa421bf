// A guest memory with this title's function table, for tests of translated-code helpers: the
// table holds the functions of a small mapping array, and the runtime resolves misses from it.
#pragma once

#include <cstdint>

#include "generated/ppc_image.h"
#include "runtime/core/function_table.h"
#include "runtime/core/memory.h"
#include "runtime/core/ppc_context.h"

namespace frame_test {

class GuestFixture {
 public:
  // mappings: sorted by guest address and ended by {0, null}; must outlive the fixture.
  explicit GuestFixture(const PPCFuncMapping* mappings) {
    info_ = {kPPCCodeBase, kPPCCodeSize, kPPCImageBase, kPPCImageSize, mappings, 0, {}, nullptr,
             {0, 0, 0, 0, 0, 0, 0, 1}};
    ok_ = memory_.valid() && memory_.Commit(kPPCImageBase, kPPCImageSize) &&
          zev::core::FillFunctionTable(memory_, info_);
    zev::core::SetResolverImage(&info_);
    ctx_.mxcsr = kPPCInitialMxcsr;
  }
  ~GuestFixture() { zev::core::SetResolverImage(nullptr); }
  GuestFixture(const GuestFixture&) = delete;
  GuestFixture& operator=(const GuestFixture&) = delete;

  bool ok() const { return ok_; }
  uint8_t* base() const { return memory_.virtual_membase(); }
  zev::core::Memory& memory() { return memory_; }
  GuestContext& ctx() { return ctx_; }

 private:
  zev::core::Memory memory_;
  PPCImageInfo info_{};
  bool ok_ = false;
  GuestContext ctx_{};
};

}  // namespace frame_test

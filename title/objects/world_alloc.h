// The one way the object model allocates world objects: `new (std::nothrow)`, so an allocation
// that cannot be had yields null and the caller takes its skip, never an exception. Tests make
// chosen allocations fail to reach those skips.
#pragma once

#include <cstdint>
#include <new>
#include <cstddef>
#include <utility>

namespace title {

// True when the next world allocation is to fail (consumes one injected failure); counts every
// allocation asked for, failed or not.
bool world_alloc_take_failure();

// Constructs a T with the arguments; null when memory cannot be had or a failure is injected.
template <class T, class... Args>
T* world_alloc(Args&&... args) {
  static_assert(alignof(T) <= alignof(std::max_align_t),
                "object memory (object_memory.h) aligns blocks for ordinary types only");
  if (world_alloc_take_failure()) return nullptr;
  return new (std::nothrow) T(std::forward<Args>(args)...);
}

// Decides the next allocation's outcome now, for a caller that must know it before drawing
// random numbers for the object (one injected failure is consumed per object, here or in
// world_alloc, never both). False: that allocation has failed.
bool world_alloc_decide_next();
// Drops a decision that no world_alloc used (the constructor made nothing).
void world_alloc_forget_decision();

// Test hook: the next `skip` allocations succeed, then `count` fail, then all succeed again.
void world_alloc_inject_failures(uint32_t skip, uint32_t count);
// Allocations asked for since start-up (for the per-frame allocation measurements).
uint64_t world_alloc_count();

}  // namespace title

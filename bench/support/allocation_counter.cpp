#include "bench/support/allocation_counter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<uint64_t> allocations{0};
std::atomic<void (*)(std::size_t)> observer{nullptr};

}  // namespace

void* operator new(std::size_t bytes) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (auto* watch = observer.load(std::memory_order_relaxed)) watch(bytes);
  if (void* p = std::malloc(bytes == 0 ? 1 : bytes)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace bench_support {

uint64_t allocation_count() { return allocations.load(std::memory_order_relaxed); }

void set_allocation_observer(void (*watch)(std::size_t bytes)) {
  observer.store(watch, std::memory_order_relaxed);
}

}  // namespace bench_support

/*
 * Replaces the global operator new with a counting malloc, and the matching deletes with free.
 */
#include "bench/frontend/allocation_count.h"

#include <cstdlib>
#include <new>

namespace bench_frontend {

std::atomic<int64_t> allocations{0};

}  // namespace bench_frontend

void* operator new(std::size_t bytes) {
  bench_frontend::allocations.fetch_add(1, std::memory_order_relaxed);
  // A zero-byte request asks for one, because malloc(0) may return null.
  if (void* p = std::malloc(bytes == 0 ? 1 : bytes)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

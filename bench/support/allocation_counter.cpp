/*
 * Keeps one process-wide atomic total of heap requests by standing in for the C allocation
 * functions. The replacements go through Count, which adds one and calls the observer if one is
 * set, before glibc does the allocating. Under a sanitizer they are compiled out, but the
 * accessors at the end remain and the total stays 0.
 */
#include "bench/support/allocation_counter.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define PRISMORA_COUNT_ALLOCATIONS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || \
    __has_feature(memory_sanitizer)
#define PRISMORA_COUNT_ALLOCATIONS 0
#endif
#endif
#ifndef PRISMORA_COUNT_ALLOCATIONS
// Reached when the compiler lacks __has_feature, and also when it has it but reports no sanitizer.
#define PRISMORA_COUNT_ALLOCATIONS 1
#endif

namespace {

std::atomic<uint64_t> allocations{0};
std::atomic<void (*)(std::size_t)> observer{nullptr};

}  // namespace

#if PRISMORA_COUNT_ALLOCATIONS

// The C library's own allocator under its second names: the replacements below count and hand
// over to it, and its free releases what they return.
extern "C" {
void* __libc_malloc(std::size_t bytes);
void* __libc_calloc(std::size_t count, std::size_t bytes);
void* __libc_realloc(void* p, std::size_t bytes);
void* __libc_memalign(std::size_t alignment, std::size_t bytes);
}

namespace {

// Per thread, so an observer busy on one thread hides nothing on another; without it, an observer
// that allocates would re-enter Count endlessly.
thread_local bool observing = false;

void Count(std::size_t bytes) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  auto* watch = observer.load(std::memory_order_relaxed);
  if (watch == nullptr || observing) return;
  observing = true;
  watch(bytes);
  observing = false;
}

}  // namespace

extern "C" {

void* malloc(std::size_t bytes) {
  Count(bytes);
  return __libc_malloc(bytes);
}

void* calloc(std::size_t count, std::size_t bytes) {
  Count(count * bytes);
  return __libc_calloc(count, bytes);
}

void* realloc(void* p, std::size_t bytes) {
  if (bytes != 0) Count(bytes);  // a size of 0 frees
  return __libc_realloc(p, bytes);
}

void* memalign(std::size_t alignment, std::size_t bytes) {
  Count(bytes);
  return __libc_memalign(alignment, bytes);
}

void* aligned_alloc(std::size_t alignment, std::size_t bytes) {
  Count(bytes);
  return __libc_memalign(alignment, bytes);
}

int posix_memalign(void** out, std::size_t alignment, std::size_t bytes) {
  // Tested before Count, so a bad alignment adds nothing: 24 & 23 is 16, hence EINVAL, while 16 &
  // 15 is 0 and passes.
  if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0) return EINVAL;
  Count(bytes);
  void* p = __libc_memalign(alignment, bytes);
  // A failed request has already been counted, and *out keeps its old value.
  if (p == nullptr) return ENOMEM;
  *out = p;
  return 0;
}

}  // extern "C"

#endif  // PRISMORA_COUNT_ALLOCATIONS

namespace bench_support {

uint64_t allocation_count() { return allocations.load(std::memory_order_relaxed); }

bool counting_allocations() { return PRISMORA_COUNT_ALLOCATIONS != 0; }

void set_allocation_observer(void (*watch)(std::size_t bytes)) {
  observer.store(watch, std::memory_order_relaxed);
}

}  // namespace bench_support

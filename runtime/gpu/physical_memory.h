// Physical memory for resources (XPhysicalAlloc): page-aligned blocks carved from large slabs.
// A title makes hundreds of equal buffers at start (the vertex ring alone is 256 of 128 KiB); from
// the general heap each would be a mapping of its own, faulted in and unmapped one by one at the
// end, which on a virtual machine cost most of a short run's time. Here they cost a few slabs, and
// a freed block is kept for the next request of its size. Slabs and larger blocks are fresh
// mappings whose pages the system zeroes on first touch, so only a reused block is cleared: a
// buffer sized for the worst case costs memory only as far as it is written.
#pragma once

#include <cstddef>
#include <map>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace zev::gpu {

class PhysicalMemory {
 public:
  static constexpr size_t kPage = 4096;
  // Blocks larger than this (after rounding to pages) come straight from the heap.
  static constexpr size_t kLargestPooled = size_t{1} << 20;
  static constexpr size_t kSlabBytes = size_t{16} << 20;

  PhysicalMemory() = default;
  ~PhysicalMemory();
  PhysicalMemory(const PhysicalMemory&) = delete;
  PhysicalMemory& operator=(const PhysicalMemory&) = delete;

  // Zeroed memory of at least size bytes, aligned to max(alignment, kPage); null for a size of 0
  // or when memory runs out.
  void* Allocate(size_t size, size_t alignment);
  // Gives back a block from Allocate; null is ignored.
  void Free(void* memory);

  // Bytes held in slabs (in use or kept for reuse).
  size_t SlabBytes() const;

 private:
  void* Carve(size_t bytes);

  mutable std::mutex mutex_;
  std::vector<void*> slabs_;
  size_t slab_used_ = kSlabBytes;                       // bytes carved from the last slab
  std::unordered_map<void*, size_t> pooled_;            // block -> rounded size (in use)
  std::unordered_map<void*, size_t> direct_;            // heap blocks -> size (in use)
  std::map<size_t, std::vector<void*>> free_by_size_;   // freed pooled blocks
};

// The process's pool behind XPhysicalAlloc / XPhysicalFree. Never destroyed: titles free
// resources from their own static destructors.
PhysicalMemory& process_physical_memory();

}  // namespace zev::gpu

#include "runtime/gpu/physical_memory.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstring>

namespace zev::gpu {

namespace {

// Fresh zeroed pages from the system, aligned to `align` (a power of two, at least a page): the
// kernel maps them on first touch, so a large buffer that is never written costs no memory and
// no clearing. Null when the system refuses.
void* MapZeroed(size_t bytes, size_t align) {
  const size_t span = bytes + align - PhysicalMemory::kPage;
  void* raw = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  const auto start = reinterpret_cast<uintptr_t>(raw);
  const uintptr_t aligned = (start + align - 1) & ~(uintptr_t{align} - 1);
  if (aligned > start) munmap(raw, aligned - start);
  const uintptr_t end = aligned + bytes;
  if (start + span > end) munmap(reinterpret_cast<void*>(end), start + span - end);
  return reinterpret_cast<void*>(aligned);
}

}  // namespace

PhysicalMemory::~PhysicalMemory() {
  for (void* slab : slabs_) munmap(slab, kSlabBytes);
  for (const auto& [block, size] : direct_) munmap(block, size);
}

void* PhysicalMemory::Allocate(size_t size, size_t alignment) {
  if (size == 0 || size > (size_t{1} << 31)) return nullptr;
  const size_t align = alignment > kPage ? alignment : kPage;
  const size_t rounded = (size + align - 1) / align * align;
  void* block = nullptr;
  bool reused = false;  // only a block given back before holds old bytes; fresh pages are zero
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (align == kPage && rounded <= kLargestPooled) {
      auto kept = free_by_size_.find(rounded);
      if (kept != free_by_size_.end() && !kept->second.empty()) {
        block = kept->second.back();
        kept->second.pop_back();
        reused = true;
      } else {
        block = Carve(rounded);
      }
      if (block != nullptr) pooled_.emplace(block, rounded);
    } else {
      block = MapZeroed(rounded, align);
      if (block != nullptr) direct_.emplace(block, rounded);
    }
  }
  if (reused) std::memset(block, 0, rounded);
  return block;
}

void* PhysicalMemory::Carve(size_t bytes) {
  if (slab_used_ + bytes > kSlabBytes) {
    void* slab = MapZeroed(kSlabBytes, kPage);
    if (slab == nullptr) return nullptr;
    slabs_.push_back(slab);
    slab_used_ = 0;
  }
  void* block = static_cast<char*>(slabs_.back()) + slab_used_;
  slab_used_ += bytes;
  return block;
}

void PhysicalMemory::Free(void* memory) {
  if (memory == nullptr) return;
  std::lock_guard<std::mutex> lock(mutex_);
  if (auto it = pooled_.find(memory); it != pooled_.end()) {
    free_by_size_[it->second].push_back(memory);
    pooled_.erase(it);
  } else if (auto direct = direct_.find(memory); direct != direct_.end()) {
    munmap(memory, direct->second);
    direct_.erase(direct);
  }
}

size_t PhysicalMemory::SlabBytes() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return slabs_.size() * kSlabBytes;
}

PhysicalMemory& process_physical_memory() {
  static PhysicalMemory* pool = new PhysicalMemory();
  return *pool;
}

}  // namespace zev::gpu

#include "runtime/gpu/physical_memory.h"

#include <cstdlib>
#include <cstring>

namespace zev::gpu {

PhysicalMemory::~PhysicalMemory() {
  for (void* slab : slabs_) std::free(slab);
  for (const auto& [block, size] : direct_) std::free(block);
}

void* PhysicalMemory::Allocate(size_t size, size_t alignment) {
  if (size == 0 || size > (size_t{1} << 31)) return nullptr;
  const size_t align = alignment > kPage ? alignment : kPage;
  const size_t rounded = (size + align - 1) / align * align;
  void* block = nullptr;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (align == kPage && rounded <= kLargestPooled) {
      auto kept = free_by_size_.find(rounded);
      if (kept != free_by_size_.end() && !kept->second.empty()) {
        block = kept->second.back();
        kept->second.pop_back();
      } else {
        block = Carve(rounded);
      }
      if (block != nullptr) pooled_.emplace(block, rounded);
    } else {
      block = std::aligned_alloc(align, rounded);
      if (block != nullptr) direct_.emplace(block, rounded);
    }
  }
  if (block != nullptr) std::memset(block, 0, rounded);
  return block;
}

void* PhysicalMemory::Carve(size_t bytes) {
  if (slab_used_ + bytes > kSlabBytes) {
    void* slab = std::aligned_alloc(kPage, kSlabBytes);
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
    std::free(memory);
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

#include "objects/object_memory.h"

#include <new>

namespace title {

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kRecycle = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kRecycle = false;
#else
constexpr bool kRecycle = true;
#endif
#else
constexpr bool kRecycle = true;
#endif

// Block sizes step by the strictest alignment an object needs; larger objects than the last
// class (none of the game's come close) go to the heap one by one.
constexpr std::size_t kStep = alignof(std::max_align_t);
constexpr std::size_t kLargestRecycled = 4096;
constexpr std::size_t kClasses = kLargestRecycled / kStep + 1;
// New blocks of every size are cut from chunks of this many bytes: the first object of a game
// takes one, and a steady game (a few hundred objects of a few hundred bytes) stays inside it.
// The system maps a chunk's pages as they are first cut.
constexpr std::size_t kChunkBytes = std::size_t{1} << 20;

struct FreeBlock {
  FreeBlock* next;
};

FreeBlock* free_blocks[kClasses] = {};
unsigned char* chunk_next = nullptr;  // where the next new block is cut
std::size_t chunk_left = 0;

std::size_t class_of(std::size_t bytes) { return (bytes + kStep - 1) / kStep; }

bool recycled(std::size_t bytes) { return kRecycle && bytes <= kLargestRecycled; }

// A new block of class `c` cut from the chunk (a new chunk when it runs out; the rest of the old
// one is left unused); null when the heap refuses.
void* cut(std::size_t c) {
  const std::size_t size = c * kStep;
  if (chunk_left < size) {
    auto* chunk = static_cast<unsigned char*>(::operator new(kChunkBytes, std::nothrow));
    if (chunk == nullptr) return nullptr;
    chunk_next = chunk;
    chunk_left = kChunkBytes;
  }
  void* block = chunk_next;
  chunk_next += size;
  chunk_left -= size;
  return block;
}

}  // namespace

void* object_memory_take(std::size_t bytes) noexcept {
  if (bytes == 0) bytes = 1;
  if (!recycled(bytes)) return ::operator new(bytes, std::nothrow);
  const std::size_t c = class_of(bytes);
  FreeBlock* block = free_blocks[c];
  if (block == nullptr) return cut(c);
  free_blocks[c] = block->next;
  return block;
}

void object_memory_give(void* block, std::size_t bytes) noexcept {
  if (block == nullptr) return;
  if (bytes == 0) bytes = 1;
  if (!recycled(bytes)) {
    ::operator delete(block);
    return;
  }
  const std::size_t c = class_of(bytes);
  auto* free_block = static_cast<FreeBlock*>(block);
  free_block->next = free_blocks[c];
  free_blocks[c] = free_block;
}

}  // namespace title

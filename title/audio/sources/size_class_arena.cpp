/*
 * Requests are answered from the free list of their rounded size first, and only then by advancing
 * arena_next_, so recycling comes before fresh memory. A size class is created by the first free()
 * of its size, never by alloc(). The lists are rows of one pointer table, and their blocks still
 * lie in the arena, so alloc() and free() test released_ before anything else.
 */
#include "audio/sources/size_class_arena.h"

#include <cstring>
#include <new>

#include "audio/base/audio_diag.h"
#include "audio/base/audio_memory.h"

namespace title {

SizeClassArena::SizeClassArena(const SizeClassArenaShape& shape) : shape_(shape) {
  for (uint32_t& size : class_size_) size = kNoSize;
  slots_.reset(new (std::nothrow) uint8_t* [size_t{kClasses} * shape_.blocks_per_class] {});
  // Without the slot table no arena is taken either: arena_remaining_ stays 0 and alloc() fails at
  // its range check.
  if (!slots_) return;
  arena_base_ = static_cast<uint8_t*>(audio_mem_alloc(shape_.arena_bytes, kGranule, shape_.physical));
  arena_next_ = arena_base_;
  if (arena_base_) arena_remaining_ = shape_.arena_bytes;
}

SizeClassArena::~SizeClassArena() { release(); }

void SizeClassArena::release() {
  released_ = true;
  audio_mem_free(arena_base_, shape_.physical);
  arena_base_ = arena_next_ = nullptr;
  arena_remaining_ = 0;
}

uint32_t SizeClassArena::rounded(uint32_t size) {
  // The mask works because kGranule is a power of two: 200 + 127 = 327, masked to 256.
  return (size + kGranule - 1) & ~(kGranule - 1);
}

int32_t SizeClassArena::ClassOf(uint32_t rounded_size) const {
  for (uint32_t i = 0; i < class_count_; ++i) {
    if (class_size_[i] == rounded_size) return static_cast<int32_t>(i);
  }
  return -1;
}

uint32_t SizeClassArena::free_blocks(uint32_t size) const {
  const int32_t c = ClassOf(rounded(size));
  return c < 0 ? 0 : free_count_[c];
}

uint8_t* SizeClassArena::alloc(uint32_t size) {
  if (released_) {
    AUDIO_FATAL("%s: %u bytes asked after the arena's release", shape_.owner, size);
    return nullptr;
  }
  const uint32_t r = rounded(size);
  const int32_t c = ClassOf(r);
  if (c >= 0 && free_count_[c] > 0) {
    uint8_t** list = Slots(c);
    uint8_t* block = list[--free_count_[c]];
    list[free_count_[c]] = nullptr;
    if (block) {
      // Clears r bytes, not size: requests for 130 and 250 bytes share the 256-byte class, so the
      // previous user may have written further.
      std::memset(block, 0, r);
      return block;
    }
    // A broken invariant (free() never keeps null): report it and serve from the arena.
    AUDIO_FATAL("%s: a null block on the free list of %u bytes", shape_.owner, r);
  }
  // Must precede the arena check: zero bytes would pass it and return arena_next_ without
  // advancing, giving the next caller the same address.
  if (r == 0) {
    AUDIO_FATAL("%s: no block can hold %u bytes", shape_.owner, size);
    return nullptr;
  }
  if (arena_remaining_ < r) {
    AUDIO_FATAL("%s: the %u-byte arena cannot serve %u bytes more", shape_.owner,
                shape_.arena_bytes, r);
    return nullptr;
  }
  uint8_t* block = arena_next_;
  arena_next_ += r;
  arena_remaining_ -= r;
  std::memset(block, 0, r);
  return block;
}

void SizeClassArena::free(uint8_t* block, uint32_t size) {
  if (released_) {
    AUDIO_FATAL("%s: a block of %u bytes freed after the arena's release", shape_.owner, size);
    return;
  }
  const uint32_t r = rounded(size);
  int32_t c = ClassOf(r);
  // Classes appear in the order their sizes are first freed, whatever the block.
  if (c < 0) {
    if (class_count_ == kClasses) {
      AUDIO_FATAL("%s: more than %u block sizes", shape_.owner, kClasses);
      return;
    }
    c = static_cast<int32_t>(class_count_++);
    class_size_[c] = r;
  }
  if (!block) {
    AUDIO_FATAL("%s: a null block freed", shape_.owner);
    return;
  }
  if (free_count_[c] >= shape_.blocks_per_class) {
    AUDIO_FATAL("%s: more than %u free blocks of one size", shape_.owner, shape_.blocks_per_class);
    return;
  }
  // With 16 blocks per class, class 2 begins at entry 32; its fourth free block goes to entry 35.
  Slots(c)[free_count_[c]++] = block;
}

}  // namespace title

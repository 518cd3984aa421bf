// A size-class block arena: one block of memory handed out front to back and never given back,
// and up to 32 free lists, one per block size (a multiple of 128), on which released blocks wait
// to be handed out again, last freed first. Blocks are zero-filled when handed out. The decoder
// memory of the compressed voices and the stream buffer pool are two of these with their own
// sizes; each owner names itself in the reports.
//
// No lock: an arena belongs to one thread at a time (its owners keep their use on the engine's
// output thread); whoever shares one across threads must serialise the calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace title {

// What one arena is: fixed for its life.
struct SizeClassArenaShape {
  const char* owner;          // the report prefix ("stream pool")
  uint32_t arena_bytes;       // the one block taken at construction
  uint32_t blocks_per_class;  // how many freed blocks one size keeps; a further one is dropped
  bool physical;              // the arena's kind of audio memory (audio_mem_alloc)
};

class SizeClassArena {
 public:
  static constexpr uint32_t kClasses = 32;
  static constexpr uint32_t kGranule = 128;

  // Takes the arena (128-byte aligned) and the free lists' slots; when either cannot be had the
  // arena is empty (arena_base() null, nothing remaining) and every allocation is reported.
  explicit SizeClassArena(const SizeClassArenaShape& shape);
  // Frees the arena unless release() did.
  ~SizeClassArena();
  SizeClassArena(const SizeClassArena&) = delete;
  SizeClassArena& operator=(const SizeClassArena&) = delete;

  // The size rounded up to a multiple of 128; 0 for 0 and for sizes within 127 of 2^32, which
  // no block can serve.
  static uint32_t rounded(uint32_t size);

  // A zero-filled block of rounded(size) bytes: the last one freed of that size, else the next
  // bytes of the arena. Null (one fatal report) when neither can serve it; a size with free
  // blocks is served even when the arena is spent.
  uint8_t* alloc(uint32_t size);
  // Keeps a block for the next alloc of the same rounded size; the size must be the one it was
  // allocated with. A 33rd size, a block past blocks_per_class of one size or a null block is
  // reported and dropped (its memory stays idle until the arena goes).
  void free(uint8_t* block, uint32_t size);
  // Frees the arena now, as the kind it was taken as. The free lists still name blocks of it, so
  // from here on alloc and free are refused with a report instead of touching freed memory. A
  // second release (or the destructor's) frees nothing.
  void release();
  bool released() const { return released_; }

  uint32_t arena_remaining() const { return arena_remaining_; }
  const uint8_t* arena_base() const { return arena_base_; }
  uint32_t class_count() const { return class_count_; }
  // Freed blocks waiting in the class of rounded(size); 0 when no such class exists.
  uint32_t free_blocks(uint32_t size) const;

 private:
  static constexpr uint32_t kNoSize = 0xFFFFFFFFu;  // a class not given a size yet

  int32_t ClassOf(uint32_t rounded_size) const;
  uint8_t** Slots(int32_t c) { return slots_.get() + size_t(c) * shape_.blocks_per_class; }

  SizeClassArenaShape shape_;
  uint32_t class_count_ = 0;
  uint32_t class_size_[kClasses];
  uint32_t free_count_[kClasses] = {};
  // kClasses lists of blocks_per_class entries each; a list's first free_count_ entries are its
  // free blocks, the one pushed last at the end.
  std::unique_ptr<uint8_t*[]> slots_;
  uint32_t arena_remaining_ = 0;
  uint8_t* arena_base_ = nullptr;
  uint8_t* arena_next_ = nullptr;
  bool released_ = false;
};

}  // namespace title

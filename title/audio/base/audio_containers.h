// The audio engine's small containers: `U32Array`, its growable array of 32-bit words, and the
// `HandlePool` that turns slot indices into checked 32-bit handles. Neither has a lock: the
// owner serialises access.
#pragma once

#include <cstdint>
#include <memory>

namespace title {

struct U32Array {
  U32Array() = default;
  ~U32Array();
  U32Array(const U32Array&) = delete;
  U32Array& operator=(const U32Array&) = delete;

  uint32_t* data = nullptr;
  uint32_t capacity = 0;
  uint32_t count = 0;
  uint8_t owns_data = 1;  // the storage is released only when set
  uint8_t is_reset = 1;   // set at construction and by u32_array_clear, cleared by every push
};

// Largest element count a reserve accepts: its byte size must fit in 32 bits.
inline constexpr uint32_t kU32ArrayMaxWords = 0x3FFFFFFFu;

// Room for exactly n elements in a new block: the first min(count, n) kept, count := min(count, n).
// The old block is freed only when the array owns it. False (logged, the array unchanged) when n
// is too large or the block cannot be had.
bool u32_array_reserve(U32Array* array, uint32_t n);
// Appends one word, growing to 2 x count + 1 first when full; false (array unchanged) when the
// growth fails.
bool u32_array_push(U32Array* array, uint32_t value);
// Frees owned storage and empties the array (data, capacity, count 0; is_reset 1).
void u32_array_clear(U32Array* array);
// Address of element i; an index at or beyond the count is reported and gives null.
uint32_t* u32_array_at(U32Array* array, uint32_t i);

// Slots named by handles: bits 0-9 the slot index, bits 10-19 the slot's generation at
// allocation (never 0), bits 20-31 free for the caller.
struct HandlePool {
  struct Entry {
    void* record = nullptr;
    uint16_t generation = 0;
  };
  static constexpr uint16_t kSlotsPerWord = 32;
  static constexpr uint16_t kMaxSlots = 1024;  // what 10 bits of slot index can name

  std::unique_ptr<Entry[]> entries;
  uint16_t free_count = 0;
  uint16_t capacity = 0;                              // a multiple of 32
  uint32_t free_bits[kMaxSlots / kSlotsPerWord] = {};  // bit i set while slot i is free
};

inline constexpr uint32_t kHandleSlotMask = 0x3FFu;
inline constexpr uint32_t kHandleGenerationShift = 10;
inline constexpr uint32_t kHandleGenerationMask = 0x3FFu;

// 32 free slots.
void handle_pool_init(HandlePool* pool);
// Takes the lowest free slot (growing by 32 when none is free) for record (not null) and gives
// its handle, or 0 (reported) when the pool is full at 1024 slots.
uint32_t handle_pool_alloc(HandlePool* pool, void* record);
// Frees a slot in use and gives back trailing words of 32 free slots (never the first); 0 when
// the index is out of range or the slot already free.
uint32_t handle_pool_release(HandlePool* pool, uint16_t slot);
// The slot's record when the handle names a slot in use of its generation; otherwise reported
// and null.
void* handle_pool_lookup(const HandlePool* pool, uint32_t handle);

}  // namespace title

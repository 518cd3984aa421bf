/*
 * Grows and trims the word array and the handle pool by building a replacement block first and
 * swapping it in only once it exists, so a failed allocation leaves the old storage in use. The
 * pool's free bits, free count and capacity describe the same slots and must change together;
 * alloc and release both do this. Alloc raises a slot's generation, and lookup compares it with
 * the one packed in the handle. Pointers into either container's storage do not survive a growth,
 * a shrink or a clear.
 */
#include "audio/base/audio_containers.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "audio/base/audio_diag.h"

namespace title {

U32Array::~U32Array() {
  if (owns_data) delete[] data;
}

bool u32_array_reserve(U32Array* array, uint32_t n) {
  if (n > kU32ArrayMaxWords) {
    audio_error_printf("audio word array: %u elements do not fit", n);
    return false;
  }
  // Zero elements still take one word, so data is non-null after success although the capacity is
  // 0.
  uint32_t* block = new (std::nothrow) uint32_t[n == 0 ? 1 : n];
  if (!block) {
    audio_error_printf("audio word array: no memory for %u elements", n);
    return false;
  }
  // The copy must come before the delete below. An empty array may have null data, so memcpy is
  // skipped when nothing is kept.
  const uint32_t kept = std::min(array->count, n);
  if (kept) std::memcpy(block, array->data, kept * sizeof(uint32_t));
  if (array->owns_data) delete[] array->data;
  array->data = block;
  array->owns_data = 1;
  array->capacity = n;
  array->count = kept;
  return true;
}

bool u32_array_push(U32Array* array, uint32_t value) {
  if (array->count + 1 > array->capacity) {
    // Keeps 2 x count + 1 within the reserve limit: the largest count that still grows,
    // 0x1FFFFFFE, asks for 0x3FFFFFFD words. From empty, the capacities run 1, 3, 7, 15.
    if (array->count >= kU32ArrayMaxWords / 2) {
      audio_error_printf("audio word array: cannot grow past %u elements", array->count);
      return false;
    }
    if (!u32_array_reserve(array, 2 * array->count + 1)) return false;
  }
  array->data[array->count] = value;
  array->is_reset = 0;
  array->count++;
  return true;
}

void u32_array_clear(U32Array* array) {
  if (array->owns_data) delete[] array->data;
  array->data = nullptr;
  array->capacity = 0;
  array->count = 0;
  // Ownership returns to 1 even if the storage was borrowed; with data null, a later delete[] does
  // nothing.
  array->owns_data = 1;
  array->is_reset = 1;
}

uint32_t* u32_array_at(U32Array* array, uint32_t i) {
  AUDIO_ASSERT(i < array->count, "word array index beyond its count");
  // The assertion only reports and returns, so this test is what stops the bad index.
  if (i >= array->count) return nullptr;
  return array->data + i;
}

namespace {

// Slot 37 is bit 5 of word 1. The slot must be below kMaxSlots, so callers compare it with the
// capacity first.
bool SlotFree(const HandlePool& pool, uint32_t slot) {
  return (pool.free_bits[slot / HandlePool::kSlotsPerWord] >> (slot % HandlePool::kSlotsPerWord)) &
         1u;
}

// A table of `count` empty entries with the first min(count, old capacity) copied from pool.
std::unique_ptr<HandlePool::Entry[]> CopiedTable(const HandlePool& pool, uint32_t count) {
  std::unique_ptr<HandlePool::Entry[]> table(new (std::nothrow) HandlePool::Entry[count]);
  if (!table) return nullptr;
  const uint32_t kept = std::min<uint32_t>(count, pool.capacity);
  // Generations are copied along with the records, so handles to the kept slots still resolve.
  for (uint32_t i = 0; i < kept; ++i) table[i] = pool.entries[i];
  return table;
}

}  // namespace

void handle_pool_init(HandlePool* pool) {
  std::fill(std::begin(pool->free_bits), std::end(pool->free_bits), 0u);
  // An earlier table is freed here, but the records it pointed to are not; generations start again
  // from 0.
  pool->entries.reset(new HandlePool::Entry[HandlePool::kSlotsPerWord]);
  pool->capacity = HandlePool::kSlotsPerWord;
  pool->free_count = HandlePool::kSlotsPerWord;
  pool->free_bits[0] = 0xFFFFFFFFu;
}

uint32_t handle_pool_alloc(HandlePool* pool, void* record) {
  AUDIO_ASSERT(record != nullptr, "handle pool: null record");
  uint32_t slot = 0;
  if (pool->free_count == 0) {
    if (pool->capacity >= HandlePool::kMaxSlots) {
      AUDIO_FATAL("handle pool exhausted: a handle names %u slot bits", 10u);
      return 0;
    }
    const uint32_t grown = pool->capacity + HandlePool::kSlotsPerWord;
    std::unique_ptr<HandlePool::Entry[]> table = CopiedTable(*pool, grown);
    if (!table) {
      audio_error_printf("handle pool: no memory for %u slots", grown);
      return 0;
    }
    pool->entries = std::move(table);
    // No slot was free, so the first new one is the lowest: growing from 32 to 64 gives slot 32
    // and fills free_bits[1]. The old capacity is read here, before it is overwritten below.
    slot = pool->capacity;
    pool->free_bits[slot / HandlePool::kSlotsPerWord] = 0xFFFFFFFFu;
    pool->free_count += HandlePool::kSlotsPerWord;
    pool->capacity = static_cast<uint16_t>(grown);
  } else {
    const uint32_t words = pool->capacity / HandlePool::kSlotsPerWord;
    uint32_t word = 0;
    while (word < words && pool->free_bits[word] == 0) ++word;
    // The free count and the free bits disagree: the slot below would lie past the table.
    AUDIO_ASSERT(word < words, "handle pool: free count set but no free slot bit");
    if (word == words) return 0;
    // The word found is non-zero, which __builtin_ctz requires. Word 1 holding 0xFFFFFFF0 gives 32
    // + 4 = slot 36.
    slot = word * HandlePool::kSlotsPerWord +
           static_cast<uint32_t>(__builtin_ctz(pool->free_bits[word]));
  }
  pool->free_count--;
  pool->free_bits[slot / HandlePool::kSlotsPerWord] &= ~(1u << (slot % HandlePool::kSlotsPerWord));
  HandlePool::Entry& entry = pool->entries[slot];
  entry.record = record;
  // Runs 1 to 1023 and then back to 1, since 1023 % 1023 + 1 is 1. It fits in 10 bits and is never
  // 0, so even slot 0 gives a non-zero handle, distinct from the failure value.
  entry.generation = static_cast<uint16_t>(entry.generation % 1023 + 1);
  return slot | (static_cast<uint32_t>(entry.generation) << kHandleGenerationShift);
}

// Takes a bare slot, so no generation is checked: the caller must know the slot is still its own.
// The record is forgotten, not freed.
uint32_t handle_pool_release(HandlePool* pool, uint16_t slot) {
  if (slot >= pool->capacity || SlotFree(*pool, slot)) return 0;
  pool->entries[slot].record = nullptr;
  pool->free_bits[slot / HandlePool::kSlotsPerWord] |= 1u << (slot % HandlePool::kSlotsPerWord);
  pool->free_count++;

  const uint32_t words = pool->capacity / HandlePool::kSlotsPerWord;
  uint32_t free_words = 0;
  // Counts wholly free words from the end and stops before word 0. With 96 slots and words 1 and 2
  // free, free_words is 2 and the table shrinks to 32.
  for (uint32_t w = words - 1; w >= 1 && pool->free_bits[w] == 0xFFFFFFFFu; --w) ++free_words;
  const uint32_t shrunk = pool->capacity - HandlePool::kSlotsPerWord * free_words;
  if (shrunk != pool->capacity) {
    // Keeping the larger table when the smaller cannot be had loses nothing.
    std::unique_ptr<HandlePool::Entry[]> table = CopiedTable(*pool, shrunk);
    if (table) {
      for (uint32_t w = shrunk / HandlePool::kSlotsPerWord; w < words; ++w) pool->free_bits[w] = 0;
      pool->entries = std::move(table);
      // Needs the old capacity, so it precedes the next assignment: shrinking from 96 to 32 turns
      // a free count of 70 into 6.
      pool->free_count = static_cast<uint16_t>(pool->free_count - (pool->capacity - shrunk));
      pool->capacity = static_cast<uint16_t>(shrunk);
    }
  }
  return 1;
}

void* handle_pool_lookup(const HandlePool* pool, uint32_t handle) {
  const uint32_t slot = handle & kHandleSlotMask;
  const uint32_t generation = (handle >> kHandleGenerationShift) & kHandleGenerationMask;
  // The range test comes first because it guards both the bit and the entry read. Handle bits
  // 20-31 were masked away and do not affect the result.
  if (slot < pool->capacity && !SlotFree(*pool, slot) &&
      pool->entries[slot].generation == generation) {
    return pool->entries[slot].record;
  }
  AUDIO_FATAL("handle pool: handle 0x%x does not resolve", handle);
  return nullptr;
}

}  // namespace title

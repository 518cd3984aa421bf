// A contiguous array of copyable records that grows in amortised steps: by half its capacity
// (at least 10), rounded up to a multiple of 4, so an array filled from empty holds 12, 24, 36,
// 56, 84, 128, ... elements. The data module's export tables are the title's users.
#pragma once

#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>

namespace title {

template <typename T>
struct GrowableArray {
  static_assert(std::is_trivially_copyable_v<T>, "elements are copied byte for byte");
  T* data = nullptr;  // null while nothing was ever reserved
  uint32_t size = 0;
  uint32_t capacity = 0;
};

// True when the capacity is at least n afterwards. Growing moves the elements into new storage
// and frees the old. Refuses (false, nothing changes) when storage cannot be had or when the byte
// count of n elements does not fit 32 bits.
template <typename T>
bool growable_array_reserve(GrowableArray<T>& a, uint32_t n) {
  if (a.capacity >= n) return true;
  if (n > UINT32_MAX / sizeof(T)) return false;
  void* storage = ::operator new(static_cast<size_t>(n) * sizeof(T), std::nothrow);
  if (storage == nullptr) return false;
  if (a.size != 0) std::memcpy(storage, a.data, static_cast<size_t>(a.size) * sizeof(T));
  ::operator delete(static_cast<void*>(a.data));
  a.data = static_cast<T*>(storage);
  a.capacity = n;
  return true;
}

// Appends a copy of e, growing a full array first; returns the stored copy, or null (array
// unchanged) when the array could not grow.
template <typename T>
T* growable_array_push(GrowableArray<T>& a, const T& e) {
  if (a.size == a.capacity) {
    const uint32_t step = a.capacity >= 20 ? a.capacity / 2 : 10;
    uint32_t wanted = a.capacity + step;
    if (wanted < a.size + 1) wanted = a.size + 1;
    const uint32_t rounded = (wanted + 3) & ~3u;
    if (!growable_array_reserve(a, rounded)) return nullptr;
  }
  if (a.size >= a.capacity) return nullptr;
  T* slot = a.data + a.size;
  a.size += 1;
  std::memcpy(static_cast<void*>(slot), &e, sizeof(T));
  return slot;
}

// Frees the storage; the array is empty again. (The title's tables keep theirs for the whole
// run; their exit routines release it.)
template <typename T>
void growable_array_release(GrowableArray<T>& a) {
  ::operator delete(static_cast<void*>(a.data));
  a = GrowableArray<T>{};
}

}  // namespace title

#include "runtime/kernel/kernel_object.h"

#include <cassert>
#include <shared_mutex>
#include <unordered_map>

#include "runtime/logging/logging.h"

namespace zev::kernel {
namespace {

struct HandleTable {
  std::shared_mutex mutex;
  std::unordered_map<Handle, std::shared_ptr<KernelObject>> objects;
  // Handles count up from here and are never given twice, so a stale word cannot name a newer
  // object. Multiples of 4, as the console's are.
  uint64_t next = 0x1000;
};

HandleTable& table() {
  static HandleTable* t = new HandleTable();
  return *t;
}

}  // namespace

uint16_t KernelLogCategory() {
  static const uint16_t id = RegisterLogCategory("kernel");
  return id;
}

Handle InsertObject(std::shared_ptr<KernelObject> object) {
  // A handle to nothing would look valid to its holder and fail only at its first use.
  assert(object != nullptr && "a null object given a handle");
  auto& t = table();
  std::unique_lock lock(t.mutex);
  // 2^30 handles at four apart stay below the two pseudo-handles at the top of the range.
  if (t.next >= 0xF0000000u) {
    ZEV_LOG_ERROR(KernelLogCategory(), "Handle table exhausted");
    return kNullHandle;
  }
  const Handle handle = static_cast<Handle>(t.next);
  t.next += 4;
  t.objects.emplace(handle, std::move(object));
  return handle;
}

std::shared_ptr<KernelObject> LookupObject(Handle handle) {
  auto& t = table();
  std::shared_lock lock(t.mutex);
  auto it = t.objects.find(handle);
  return it == t.objects.end() ? nullptr : it->second;
}

bool RemoveObject(Handle handle) {
  std::shared_ptr<KernelObject> doomed;  // destroyed outside the table lock
  auto& t = table();
  std::unique_lock lock(t.mutex);
  auto it = t.objects.find(handle);
  if (it == t.objects.end()) return false;
  doomed = std::move(it->second);
  t.objects.erase(it);
  lock.unlock();
  return true;
}

uint32_t WaitOnObject(KernelObject& object, uint32_t milliseconds) {
  if (!object.waitable()) return kWaitFailed;
  std::unique_lock lock(object.mutex);
  auto ready = [&] { return object.CanTake(); };
  if (milliseconds == kInfinite) {
    object.changed.wait(lock, ready);
  } else if (!object.changed.wait_for(lock, std::chrono::milliseconds(milliseconds), ready)) {
    return kWaitTimeout;
  }
  object.Take();
  return kWaitObject0;
}

}  // namespace zev::kernel

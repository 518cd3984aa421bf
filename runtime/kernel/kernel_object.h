// Inside the console services: the objects behind handles and the table that maps handles to
// them. Not for the title.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

#include "runtime/kernel/kernel_types.h"

namespace zev::kernel {

uint16_t KernelLogCategory();

// An object a handle names. Waitable objects guard their state with `mutex` and wake waiters
// through `changed` whenever the state may now satisfy a wait.
class KernelObject {
 public:
  enum class Kind { kThread, kEvent, kMutex, kSemaphore, kFile };

  explicit KernelObject(Kind kind) : kind_(kind) {}
  virtual ~KernelObject() = default;
  KernelObject(const KernelObject&) = delete;
  KernelObject& operator=(const KernelObject&) = delete;

  Kind kind() const { return kind_; }
  virtual bool waitable() const { return true; }
  // Whether a wait by the calling thread would be satisfied now. mutex held.
  virtual bool CanTake() const { return false; }
  // Takes the object for a satisfied wait (resets, counts down, owns). mutex held.
  virtual void Take() {}
  // Runs once, when CloseHandle removes the object's handle; false fails that CloseHandle (the
  // handle is gone either way). mutex not held.
  virtual bool Close() { return true; }

  std::mutex mutex;
  std::condition_variable changed;

 private:
  const Kind kind_;
};

// Adds the object and gives its new handle (0 only when the table is exhausted, which a run
// never reaches).
Handle InsertObject(std::shared_ptr<KernelObject> object);
// The object of the handle, or null.
std::shared_ptr<KernelObject> LookupObject(Handle handle);
// Typed lookup: null when the handle names no object of that kind.
template <typename T>
std::shared_ptr<T> LookupObjectAs(Handle handle, KernelObject::Kind kind) {
  auto object = LookupObject(handle);
  if (!object || object->kind() != kind) return nullptr;
  return std::static_pointer_cast<T>(std::move(object));
}
// Removes the handle; false when it named nothing.
bool RemoveObject(Handle handle);

// Waits on an object already looked up, as WaitForSingleObject does.
uint32_t WaitOnObject(KernelObject& object, uint32_t milliseconds);

// Signals an object for SignalObjectAndWait; false when it cannot be signalled.
bool SignalObject(KernelObject& object);

}  // namespace zev::kernel

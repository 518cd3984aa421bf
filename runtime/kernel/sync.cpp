/*
 * Implements events, mutexes and semaphores behind handles, a recursive lock for critical
 * sections, and waits on a 32-bit word. The create functions pass a shared object to InsertObject;
 * the set and release functions look it up by handle and kind, change its state under its mutex,
 * then notify `changed`. CanTake and Take do not lock, so whoever calls them must hold the
 * object's mutex. Critical sections and address waits use no handles.
 */
#include "runtime/kernel/sync.h"

#if defined(__linux__)
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <ctime>
#endif
#include <chrono>
#include <thread>

#include "runtime/kernel/kernel_object.h"
#include "runtime/logging/logging.h"

namespace zev::kernel {
namespace {

class EventObject final : public KernelObject {
 public:
  EventObject(bool manual_reset, bool signalled)
      : KernelObject(Kind::kEvent), manual_reset_(manual_reset), signalled_(signalled) {}
  bool CanTake() const override { return signalled_; }
  // A manual-reset event stays signalled through takes until Reset; an auto-reset one is used up
  // by the first take.
  void Take() override {
    if (!manual_reset_) signalled_ = false;
  }
  void Set() {
    {
      std::lock_guard lock(mutex);
      signalled_ = true;
    }
    // An auto-reset event lets one waiter through; the others re-check and sleep on.
    if (manual_reset_) {
      changed.notify_all();
    } else {
      changed.notify_one();
    }
  }
  void Reset() {
    std::lock_guard lock(mutex);
    signalled_ = false;
  }

 private:
  const bool manual_reset_;
  bool signalled_;
};

class MutexObject final : public KernelObject {
 public:
  MutexObject() : KernelObject(Kind::kMutex) {}
  // The answer depends on the calling thread, so it must be asked on the thread that wants the
  // mutex: its owner may take it again, others only at depth 0.
  bool CanTake() const override {
    return depth_ == 0 || owner_ == std::this_thread::get_id();
  }
  void Take() override {
    owner_ = std::this_thread::get_id();
    ++depth_;
  }
  // Each Take needs its own Release: at depth 2 the first call leaves 1 and returns true without
  // waking anyone, the second clears the owner and wakes one waiter. A thread that is not the
  // owner gets false and changes nothing.
  bool Release() {
    {
      std::lock_guard lock(mutex);
      if (depth_ == 0 || owner_ != std::this_thread::get_id()) return false;
      if (--depth_ > 0) return true;
      owner_ = {};
    }
    changed.notify_one();
    return true;
  }

 private:
  std::thread::id owner_;
  uint32_t depth_ = 0;
};

class SemaphoreObject final : public KernelObject {
 public:
  SemaphoreObject(int32_t count, int32_t maximum)
      : KernelObject(Kind::kSemaphore), count_(count), maximum_(maximum) {}
  bool CanTake() const override { return count_ > 0; }
  void Take() override { --count_; }
  bool Release(int32_t release_count, int32_t* previous_count) {
    {
      std::lock_guard lock(mutex);
      // Comparing with the room left cannot overflow, whereas count_ + release_count could. With
      // maximum 10 and count 8, a release of 3 exceeds the room of 2 and is refused whole: neither
      // the count nor *previous_count is written.
      if (release_count <= 0 || release_count > maximum_ - count_) return false;
      if (previous_count) *previous_count = count_;
      count_ += release_count;
    }
    if (release_count == 1) {
      changed.notify_one();
    } else {
      changed.notify_all();
    }
    return true;
  }

 private:
  int32_t count_;
  const int32_t maximum_;
};

void WarnIfNamed(const char* routine, const char* name) {
  if (name != nullptr) {
    ZEV_LOG_WARN(KernelLogCategory(), "{}: named objects are not supported; '{}' is unnamed",
                 routine, name);
  }
}

}  // namespace

Handle CreateEvent(const void* /*attributes*/, int32_t manual_reset, int32_t initial_state,
                   const char* name) {
  WarnIfNamed("CreateEvent", name);
  return InsertObject(std::make_shared<EventObject>(manual_reset != 0, initial_state != 0));
}

int32_t SetEvent(Handle event) {
  auto object = LookupObjectAs<EventObject>(event, KernelObject::Kind::kEvent);
  if (!object) return 0;
  object->Set();
  return 1;
}

int32_t ResetEvent(Handle event) {
  auto object = LookupObjectAs<EventObject>(event, KernelObject::Kind::kEvent);
  if (!object) return 0;
  object->Reset();
  return 1;
}

Handle CreateMutex(const void* /*attributes*/, int32_t initial_owner, const char* name) {
  WarnIfNamed("CreateMutex", name);
  auto object = std::make_shared<MutexObject>();
  // Taken before InsertObject gives out a handle, so no other thread can own the mutex first.
  if (initial_owner != 0) {
    std::lock_guard lock(object->mutex);
    object->Take();
  }
  return InsertObject(std::move(object));
}

int32_t ReleaseMutex(Handle mutex) {
  auto object = LookupObjectAs<MutexObject>(mutex, KernelObject::Kind::kMutex);
  return object && object->Release() ? 1 : 0;
}

Handle CreateSemaphore(const void* /*attributes*/, int32_t initial_count, int32_t maximum_count,
                       const char* name) {
  WarnIfNamed("CreateSemaphore", name);
  // These limits keep count_ within 0..maximum_, which the subtraction in SemaphoreObject::Release
  // relies on.
  if (maximum_count <= 0 || initial_count < 0 || initial_count > maximum_count) {
    ZEV_LOG_WARN(KernelLogCategory(), "CreateSemaphore: bad counts (initial {}, maximum {})",
                 initial_count, maximum_count);
    return kNullHandle;
  }
  return InsertObject(std::make_shared<SemaphoreObject>(initial_count, maximum_count));
}

int32_t ReleaseSemaphore(Handle semaphore, int32_t release_count, int32_t* previous_count) {
  auto object = LookupObjectAs<SemaphoreObject>(semaphore, KernelObject::Kind::kSemaphore);
  return object && object->Release(release_count, previous_count) ? 1 : 0;
}

// The kind alone picks the cast, so a kind must belong to one class. False means nothing was
// signalled: a mutex the caller does not own, a semaphore at its maximum, or another kind such as
// a thread.
bool SignalObject(KernelObject& object) {
  switch (object.kind()) {
    case KernelObject::Kind::kEvent:
      static_cast<EventObject&>(object).Set();
      return true;
    case KernelObject::Kind::kMutex:
      return static_cast<MutexObject&>(object).Release();
    case KernelObject::Kind::kSemaphore:
      return static_cast<SemaphoreObject&>(object).Release(1, nullptr);
    default:
      return false;
  }
}

namespace {
constexpr int kLockSpins = 64;
}  // namespace

InheritingMutex::InheritingMutex() {
  pthread_mutexattr_t attributes;
  pthread_mutexattr_init(&attributes);
  pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
  // The mutex is initialised here only if the protocol was accepted; if either call fails, it is
  // set up below without priority inheritance but still recursive.
  inherits_ = pthread_mutexattr_setprotocol(&attributes, PTHREAD_PRIO_INHERIT) == 0 &&
              pthread_mutex_init(&mutex_, &attributes) == 0;
  if (!inherits_) {
    pthread_mutexattr_setprotocol(&attributes, PTHREAD_PRIO_NONE);
    pthread_mutex_init(&mutex_, &attributes);
  }
  pthread_mutexattr_destroy(&attributes);
}

InheritingMutex::~InheritingMutex() { pthread_mutex_destroy(&mutex_); }

// Tries up to 64 times before blocking, so a lock held briefly is taken without sleeping. The
// owner can lock again, and owes one unlock for each lock.
void InheritingMutex::lock() {
  for (int i = 0; i < kLockSpins; ++i) {
    if (pthread_mutex_trylock(&mutex_) == 0) return;
  }
  pthread_mutex_lock(&mutex_);
}

bool InheritingMutex::try_lock() { return pthread_mutex_trylock(&mutex_) == 0; }

void InheritingMutex::unlock() { pthread_mutex_unlock(&mutex_); }

void RtlInitializeCriticalSection(RTL_CRITICAL_SECTION* /*section*/) {}

void RtlEnterCriticalSection(RTL_CRITICAL_SECTION* section) { section->lock.lock(); }

void RtlLeaveCriticalSection(RTL_CRITICAL_SECTION* section) { section->lock.unlock(); }

static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t) &&
                  std::atomic<uint32_t>::is_always_lock_free,
              "the wait word is handed to the system as a plain 32-bit word");

// False means only that the time ran out. True does not prove the word changed, since a signal or
// a stray wake also ends the futex wait, so callers must test the word again.
bool WaitOnAddress(const std::atomic<uint32_t>* word, uint32_t expected, uint32_t milliseconds) {
  if (word->load(std::memory_order_acquire) != expected) return true;
#if defined(__linux__)
  timespec limit{};
  timespec* timeout = nullptr;
  if (milliseconds != kInfinite) {
    // For example, 1500 ms becomes 1 s and 500000000 ns, as tv_nsec must stay below one second.
    limit.tv_sec = static_cast<time_t>(milliseconds / 1000);
    limit.tv_nsec = static_cast<long>(milliseconds % 1000) * 1000000L;
    timeout = &limit;
  }
  // The system compares the word with `expected` under its own lock, so a change and its wake
  // that land before the sleep are never lost.
  const long result = syscall(SYS_futex, reinterpret_cast<const uint32_t*>(word),
                              FUTEX_WAIT_PRIVATE, expected, timeout, nullptr, 0);
  return !(result != 0 && errno == ETIMEDOUT);
#else
  // Elsewhere a short sleep per test of the word: correct, only coarser.
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  while (word->load(std::memory_order_acquire) == expected) {
    if (milliseconds != kInfinite && std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(50));
  }
  return true;
#endif
}

namespace {

// Change the word before calling this: a waiter that still finds the old value goes back to sleep.
// Without futexes there is nothing to wake, because WaitOnAddress polls the word.
void Wake(const std::atomic<uint32_t>* word, int32_t count) {
#if defined(__linux__)
  syscall(SYS_futex, reinterpret_cast<const uint32_t*>(word), FUTEX_WAKE_PRIVATE, count, nullptr,
          nullptr, 0);
#else
  (void)word, (void)count;
#endif
}

}  // namespace

void WakeByAddressAll(const std::atomic<uint32_t>* word) { Wake(word, INT32_MAX); }

void WakeByAddressSingle(const std::atomic<uint32_t>* word) { Wake(word, 1); }

}  // namespace zev::kernel

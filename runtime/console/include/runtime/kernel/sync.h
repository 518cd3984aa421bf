// Console synchronisation objects: events, mutexes, semaphores (handles, waited on with
// WaitForSingleObject of threads.h) and critical sections (records used in place).
#pragma once

#include <pthread.h>

#include <atomic>
#include <cstdint>
#include <mutex>

#include "runtime/kernel/kernel_types.h"

namespace zev::kernel {

// Creates an event. attributes and name must be null (unnamed objects only; a name is logged
// and ignored). A manual-reset event stays set until ResetEvent; an auto-reset event is reset by
// the one wait it releases. Gives the handle, or 0.
Handle CreateEvent(const void* attributes, int32_t manual_reset, int32_t initial_state,
                   const char* name);
// Gives nonzero on success, 0 for a handle that is not an event.
int32_t SetEvent(Handle event);
int32_t ResetEvent(Handle event);

// Creates a mutex, owned by the caller when initial_owner is nonzero. A mutex is recursive: its
// owner may take it again and must release it as often.
Handle CreateMutex(const void* attributes, int32_t initial_owner, const char* name);
// Gives 0 when the caller does not own the mutex.
int32_t ReleaseMutex(Handle mutex);

// Creates a semaphore with the count and maximum (initial_count must lie in 0..maximum_count,
// maximum_count above 0; otherwise 0 is given).
Handle CreateSemaphore(const void* attributes, int32_t initial_count, int32_t maximum_count,
                       const char* name);
// Adds release_count (above 0) to the count. Gives 0, changing nothing, when that would pass the
// maximum. previous_count, when given, receives the count before.
int32_t ReleaseSemaphore(Handle semaphore, int32_t release_count, int32_t* previous_count);

// A recursive lock that real-time threads share with ordinary ones. A waiter sleeps in the kernel
// and the holder runs at the waiter's priority until it lets go, so a real-time thread never
// waits on a holder that an ordinary thread has preempted (a spinning or yielding waiter at
// real-time priority would keep that holder off its core until the kernel's real-time throttle
// stepped in). A short spin first spares the system call for the usual brief hold. Where the
// system has no priority inheritance it is an ordinary sleeping lock.
class InheritingMutex {
 public:
  InheritingMutex();
  ~InheritingMutex();
  InheritingMutex(const InheritingMutex&) = delete;
  InheritingMutex& operator=(const InheritingMutex&) = delete;
  void lock();
  bool try_lock();
  void unlock();
  bool inherits_priority() const { return inherits_; }

 private:
  pthread_mutex_t mutex_;
  bool inherits_ = false;
};

// The console's critical-section record, used in place: a recursive lock owned by one thread.
// Constructed ready to use; RtlInitializeCriticalSection is still called by the title. The audio
// engine's thread takes some that the title's thread takes too, hence priority inheritance.
struct RTL_CRITICAL_SECTION {
  RTL_CRITICAL_SECTION() = default;
  RTL_CRITICAL_SECTION(const RTL_CRITICAL_SECTION&) = delete;
  RTL_CRITICAL_SECTION& operator=(const RTL_CRITICAL_SECTION&) = delete;

  InheritingMutex lock;
};

// Prepares the record. It must not be held by any thread (the record is already usable, so
// this checks nothing else).
void RtlInitializeCriticalSection(RTL_CRITICAL_SECTION* section);
// Blocks until the caller holds the section; the holder may enter again (recursively).
void RtlEnterCriticalSection(RTL_CRITICAL_SECTION* section);
// Leaves once; the caller must hold the section.
void RtlLeaveCriticalSection(RTL_CRITICAL_SECTION* section);

// Waits on one word without a handle: sleeps while *word still holds `expected`, at most
// `milliseconds` (kInfinite: no limit). Gives false only when the time ran out; true when the
// word differed on entry or a wake came (a wake may belong to an earlier change, so the caller
// tests the word again). Costs no system call when the word already differs.
bool WaitOnAddress(const std::atomic<uint32_t>* word, uint32_t expected, uint32_t milliseconds);
// Wakes every thread sleeping in WaitOnAddress on the word.
void WakeByAddressAll(const std::atomic<uint32_t>* word);
// Wakes one thread sleeping in WaitOnAddress on the word, if any.
void WakeByAddressSingle(const std::atomic<uint32_t>* word);

}  // namespace zev::kernel

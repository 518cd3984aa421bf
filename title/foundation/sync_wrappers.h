// The title's thin wrappers over the console's threads and synchronisation objects. Each wrapper
// object is one handle word (0 when none) or a critical section used in place; create and start
// run only on a word that is 0 (a second create returns false and changes nothing), and close,
// join and release clear the word again.
//
// On top of them: a condition variable built from a critical section, a semaphore and an event,
// with which the particle pool releases its workers each frame and waits for them.
#pragma once

#include <atomic>
#include <cstdint>

#include "runtime/kernel/kernel_types.h"
#include "runtime/kernel/sync.h"
#include "runtime/kernel/threads.h"

namespace title {

using HandleWord = zev::kernel::Handle;
using CriticalSection = zev::kernel::RTL_CRITICAL_SECTION;

// Events. A flag counts as true only when it equals 1 (2 or -1 give an auto-reset event that
// starts not signalled). The word receives the handle, 0 on failure.
void event_create(HandleWord* word, int32_t manual_reset, int32_t initial_state);
int32_t event_set(HandleWord* word);
// Closes the event when the word is set and clears the word, so a second close is harmless. The
// word is taken atomically: another thread may read it (atomically) or close it at the same time.
void event_close_checked(HandleWord* word);

// Critical sections.
void crit_init(CriticalSection* section);
void crit_enter(CriticalSection* section);
void crit_leave(CriticalSection* section);

// Mutexes. mutex_create: false, doing nothing, when the word already holds a handle; otherwise
// creates an unowned mutex and gives true when a handle was obtained.
bool mutex_create(HandleWord* word);
uint32_t mutex_wait(HandleWord* word);  // waits for ever; the console's wait result
int32_t mutex_release(HandleWord* word);

// Stack a thread gets when 0 is asked for.
inline constexpr uint32_t kThreadDefaultStackBytes = 8192;
// The stack size thread_start asks the console for.
constexpr uint32_t thread_stack_request(uint32_t stack_bytes) {
  return stack_bytes == 0 ? kThreadDefaultStackBytes : stack_bytes;
}

// Starts entry(parameter) at once when the word is 0; true when a thread was started. False,
// starting nothing, when the word already holds a handle.
bool thread_start(HandleWord* word, zev::kernel::ThreadEntry entry, void* parameter,
                  uint32_t stack_bytes);
// When the word is set: waits for the thread to end if `wait` is not 0, then closes the handle and
// clears the word.
void thread_join(HandleWord* word, uint8_t wait);
// Closes and clears without waiting; the thread runs on.
void thread_release(HandleWord* word);
void handle_close_and_clear(HandleWord* word);
// Frees an object allocated with new when the pointer is not null.
template <typename T>
void delete_if_set(T* pointer) {
  if (pointer != nullptr) delete pointer;
}

// A broadcast condition variable over a console mutex. condvar_signal wakes every thread waiting
// at that moment and returns only after all of them have left their wait, so a waiter that waits
// again at once cannot take a release meant for the previous signal. Signals must come from one
// thread at a time.
struct CondVar {
  CriticalSection lock;  // guards waiters and state
  int32_t waiters = 0;   // threads inside condvar_wait
  // 0 not created, 1 created and idle, 2 a signal in progress. Atomic because the signaller
  // resets it after its wait, outside the lock.
  std::atomic<int32_t> state{0};
  HandleWord done_event = 0;       // auto-reset: the last waiter to leave after a signal sets it
  HandleWord semaphore = 0;        // the waiters sleep on it
  HandleWord* mutex = nullptr;     // the mutex every wait releases and takes again
};

void condvar_clear(CondVar* cv);
// False (nothing changes) when already created, or when an object could not be created (then
// whatever was created is closed again).
bool condvar_create(CondVar* cv, HandleWord* mutex);
void condvar_destroy(CondVar* cv);
void condvar_destroy_entry(CondVar* cv);
void condvar_signal(CondVar* cv);
// The caller holds the mutex; it is released while waiting and held again on return, after a
// timeout too. timeout_ms: zev::kernel::kInfinite waits for ever. True when woken by a signal.
bool condvar_wait(CondVar* cv, HandleWord* mutex, uint32_t timeout_ms);
void condvar_wait_wrapper(CondVar* cv);

}  // namespace title

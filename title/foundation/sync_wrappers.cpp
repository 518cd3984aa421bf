#include "foundation/sync_wrappers.h"

namespace title {

namespace k = zev::kernel;

void event_create(HandleWord* word, int32_t manual_reset, int32_t initial_state) {
  *word = k::CreateEvent(nullptr, manual_reset == 1, initial_state == 1, nullptr);
}

int32_t event_set(HandleWord* word) { return k::SetEvent(*word); }

void event_close_checked(HandleWord* word) {
  // Taken and cleared in one step, so that a second close, or a thread that reads the word while
  // it is closed, cannot reach whatever object later gets this handle.
  const HandleWord handle = std::atomic_ref<HandleWord>(*word).exchange(0);
  if (handle != 0) k::CloseHandle(handle);
}

void crit_init(CriticalSection* section) { k::RtlInitializeCriticalSection(section); }
void crit_enter(CriticalSection* section) { k::RtlEnterCriticalSection(section); }
void crit_leave(CriticalSection* section) { k::RtlLeaveCriticalSection(section); }

bool mutex_create(HandleWord* word) {
  if (*word != 0) return false;
  *word = k::CreateMutex(nullptr, 0, nullptr);
  return *word != 0;
}

uint32_t mutex_wait(HandleWord* word) { return k::WaitForSingleObject(*word, k::kInfinite); }

int32_t mutex_release(HandleWord* word) { return k::ReleaseMutex(*word); }

bool thread_start(HandleWord* word, k::ThreadEntry entry, void* parameter, uint32_t stack_bytes) {
  if (*word != 0) return false;
  *word = k::CreateThread(nullptr, thread_stack_request(stack_bytes), entry, parameter, 0,
                          nullptr);
  return *word != 0;
}

void thread_join(HandleWord* word, uint8_t wait) {
  if (*word == 0) return;
  if (wait != 0) k::WaitForSingleObject(*word, k::kInfinite);
  k::CloseHandle(*word);
  *word = 0;
}

void thread_release(HandleWord* word) { thread_join(word, 0); }

void handle_close_and_clear(HandleWord* word) {
  if (*word == 0) return;
  k::CloseHandle(*word);
  *word = 0;
}

void condvar_clear(CondVar* cv) {
  cv->waiters = 0;
  cv->state = 0;
  cv->done_event = 0;
  cv->semaphore = 0;
}

bool condvar_create(CondVar* cv, HandleWord* mutex) {
  if (cv->state != 0) return false;
  cv->done_event = k::CreateEvent(nullptr, 0, 0, nullptr);
  if (cv->done_event != 0) cv->semaphore = k::CreateSemaphore(nullptr, 0, 0x7FFFFFFF, nullptr);
  if (cv->done_event != 0 && cv->semaphore != 0) {
    cv->mutex = mutex;
    cv->waiters = 0;
    cv->state = 1;
    crit_init(&cv->lock);
    return true;
  }
  condvar_destroy(cv);
  return false;
}

void condvar_destroy(CondVar* cv) {
  if (cv->state != 0) {
    cv->waiters = 0;
    cv->state = 0;
  }
  if (cv->done_event != 0) {
    k::CloseHandle(cv->done_event);
    cv->done_event = 0;
  }
  if (cv->semaphore != 0) {
    k::CloseHandle(cv->semaphore);
    cv->semaphore = 0;
  }
}

void condvar_destroy_entry(CondVar* cv) { condvar_destroy(cv); }

void condvar_signal(CondVar* cv) {
  crit_enter(&cv->lock);
  if (cv->waiters <= 0) {
    crit_leave(&cv->lock);
    return;
  }
  k::ReleaseSemaphore(cv->semaphore, cv->waiters, nullptr);
  cv->state = 2;
  crit_leave(&cv->lock);
  k::WaitForSingleObject(cv->done_event, k::kInfinite);
  cv->state = 1;
}

bool condvar_wait(CondVar* cv, HandleWord* mutex, uint32_t timeout_ms) {
  // A thread woken by a signal may come back to wait again before the other woken threads have
  // taken their releases from the semaphore; counted now, it could take one of theirs and leave
  // one of them asleep with the signaller waiting for it for ever. So a wait that begins while a
  // signal is still handing out its releases lets that signal finish first. The signal does not
  // need the caller's mutex to finish, so holding it here cannot block it.
  for (;;) {
    crit_enter(&cv->lock);
    if (cv->state != 2) break;
    crit_leave(&cv->lock);
    k::Sleep(0);
  }
  cv->waiters += 1;
  crit_leave(&cv->lock);

  // Releasing the mutex and starting the wait are one step, so a signal between them is kept.
  const uint32_t r = k::SignalObjectAndWait(*mutex, cv->semaphore, timeout_ms, 0);
  const bool woken = r == k::kWaitObject0 || r == k::kWaitAbandoned;

  crit_enter(&cv->lock);
  cv->waiters -= 1;
  const bool last = cv->state == 2 && cv->waiters <= 0;
  crit_leave(&cv->lock);

  if (last) {
    // Lets the signaller go on and takes the mutex back in one step.
    k::SignalObjectAndWait(cv->done_event, *mutex, k::kInfinite, 0);
  } else {
    k::WaitForSingleObject(*mutex, k::kInfinite);
  }
  return woken;
}

void condvar_wait_wrapper(CondVar* cv) { condvar_wait(cv, cv->mutex, k::kInfinite); }

}  // namespace title

// Console threads and waits: CreateThread, XSetThreadProcessor, Sleep, WaitForSingleObject,
// SignalObjectAndWait and CloseHandle (which closes a handle of any family).
//
// Title threads are real host threads. Pinning to one of the console's six hardware threads is
// best effort: it maps onto the cores this process may run on and never stops a thread running.
#pragma once

#include <cstdint>

#include "runtime/kernel/kernel_types.h"

namespace zev::kernel {

// A thread's entry: takes the parameter given to CreateThread, returns the exit code.
using ThreadEntry = uint32_t (*)(void* parameter);

// Stack every title thread gets at least. Native code needs far more stack than the console's
// requests assume (the title asks for 8 KB), so smaller requests, and 0, get this.
inline constexpr uint32_t kMinThreadStackBytes = 2u << 20;

// Starts a thread running entry(parameter) at once. attributes must be null. stack_bytes is
// raised to kMinThreadStackBytes. creation_flags other than 0 are logged and ignored (the
// thread still runs at once). thread_id, when given, receives a nonzero id. Gives the thread's
// handle, signalled when the entry returns; 0 (logged) when the host cannot start a thread.
Handle CreateThread(const void* attributes, uint32_t stack_bytes, ThreadEntry entry,
                    void* parameter, uint32_t creation_flags, uint32_t* thread_id);

// The pseudo-handle of the calling thread (kCurrentThreadHandle); needs no CloseHandle.
Handle GetCurrentThread();

// Pins the thread (kCurrentThreadHandle for the caller) to console hardware thread `processor`
// (0..5), mapped onto allowed host core processor mod count. A refused pin is logged at debug
// level and the thread runs on unpinned. Gives the processor asked for by the previous call for
// that thread (0 when none), or kWaitFailed for an unknown handle.
uint32_t XSetThreadProcessor(Handle thread, uint32_t processor);

// The cores this process may run on (its affinity mask, read at each call), at least 1: more
// busy threads than that only take turns.
uint32_t GetProcessCoreCount();

// How far the host let a thread ahead of ordinary work.
enum class ThreadUrgency : uint8_t { kOrdinary, kRaised, kRealtime };

// The real-time priority SetCurrentThreadUrgent asks for: a low one runs ahead of every ordinary
// thread, and the higher ones are left to the system's own real-time work.
inline constexpr int kUrgentThreadPriority = 10;

// Asks the host to run the calling thread ahead of ordinary work, for a thread that must keep
// time (audio output): a real-time round-robin class where the process may use one, else a
// raised ordinary priority where it may take one, else nothing changes. Best effort: the thread
// runs on whatever it gets. Gives what it got.
ThreadUrgency SetCurrentThreadUrgent();

// Names the thread (kCurrentThreadHandle for the caller) for the log, the debugger (which sees
// the first 15 bytes) and the report of threads still running after the title was told to stop.
// Until named, a thread started by CreateThread is "thread N" (N its id). Gives false for a null
// name, an unknown handle or a thread whose entry has returned.
bool SetThreadName(Handle thread, const char* name);

// Sleeps for the given milliseconds; 0 gives up the rest of the time slice.
void Sleep(uint32_t milliseconds);

// Waits until the object is signalled or the time runs out (kInfinite: never). Takes the object
// as the console does: an auto-reset event is reset, a semaphore count is taken, a mutex becomes
// owned by the caller (recursively). Gives kWaitObject0, kWaitTimeout, or kWaitFailed for a bad
// handle or a handle that cannot be waited on (a file).
uint32_t WaitForSingleObject(Handle handle, uint32_t milliseconds);

// Signals to_signal (an event is set, a mutex released, a semaphore released by one) and then
// waits on to_wait_on as WaitForSingleObject does. A release that arrives between the two steps
// is not lost: events and semaphores keep their state. alertable is ignored (nothing queues
// calls to threads). kWaitFailed when to_signal cannot be signalled (bad handle, mutex not owned,
// semaphore full); nothing is then waited on.
uint32_t SignalObjectAndWait(Handle to_signal, Handle to_wait_on, uint32_t milliseconds,
                             int32_t alertable);

// Closes the handle: the object lives on while a thread still runs or waits on it, and goes away
// with its last user. Closing a file opened for writing publishes the file (files.h); when that
// fails the file is discarded, the reason goes to GetLastError and the handle is closed anyway.
// Gives nonzero on success, 0 for 0, a pseudo-handle, an unknown handle or a file not published.
int32_t CloseHandle(Handle handle);

}  // namespace zev::kernel

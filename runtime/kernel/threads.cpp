#include "runtime/kernel/threads.h"

#include "runtime/kernel/every_thread_urgent.h"

#include <dirent.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "runtime/cvar/runtime_flags.h"
#include "runtime/kernel/kernel_object.h"
#include "runtime/kernel/running_threads.h"
#include "runtime/logging/logging.h"
#include "runtime/online/online_service.h"

ZEV_DEFINE_uint32(create_thread_fails_at, 0,
                  "Fault injection: the Nth thread creation of the run (counted from 1) fails as "
                  "if the host refused it; 0 injects nothing.",
                  "Testing");

namespace zev::kernel {
namespace {

// Thread creations so far, for the fault injection.
std::atomic<uint32_t> creations{0};

class ThreadObject final : public KernelObject {
 public:
  ThreadObject(ThreadEntry entry, void* parameter, uint32_t thread_id)
      : KernelObject(Kind::kThread),
        id(thread_id),
        entry_(entry),
        parameter_(parameter),
        listing_(std::make_unique<RunningThread>("thread " + std::to_string(thread_id))) {}

  bool CanTake() const override { return finished_; }

  void Run() {
    {
      std::lock_guard lock(mutex);
      listing_->Adopt();
    }
    entry_(parameter_);  // nothing asks for the exit code
    {
      std::lock_guard lock(mutex);
      finished_ = true;
      listing_.reset();
    }
    changed.notify_all();
  }

  // Names the thread for the log, the debugger and the report of threads that outlive the
  // title's stop. False once the thread has finished.
  bool Name(const char* name);

  // Pins the thread unless it has already finished; the lock keeps it from finishing (and its
  // host thread from going away) meanwhile. Gives the previous request.
  uint32_t Pin(uint32_t processor);

  pthread_t native{};
  const uint32_t id;

 private:
  const ThreadEntry entry_;
  void* const parameter_;
  bool finished_ = false;
  uint32_t processor_ = 0;
  std::unique_ptr<RunningThread> listing_;  // null once the entry has returned
};

// The calling thread's object while it runs an entry started by CreateThread.
thread_local ThreadObject* current_thread = nullptr;

// Keeps the thread's object alive while it runs; the handle may be closed long before.
struct StartBlock {
  std::shared_ptr<ThreadObject> thread;
};

// A new thread takes the nice value of the process (its main thread's), not its creator's: a
// creator raised by SetCurrentThreadUrgent's nice fallback would otherwise pass it on.
void TakeOrdinaryNice() {
  errno = 0;
  const int ordinary = getpriority(PRIO_PROCESS, static_cast<id_t>(getpid()));
  if (errno != 0) return;
  const auto tid = static_cast<id_t>(syscall(SYS_gettid));
  errno = 0;
  const int mine = getpriority(PRIO_PROCESS, tid);
  if (errno == 0 && mine < ordinary) setpriority(PRIO_PROCESS, tid, ordinary);
}

void* ThreadMain(void* raw) {
  std::unique_ptr<StartBlock> start(static_cast<StartBlock*>(raw));
  TakeOrdinaryNice();
  current_thread = start->thread.get();
  start->thread->Run();
  current_thread = nullptr;
  return nullptr;
}

// The cores the process may run on: those of its main thread (whose id is the process id),
// read at each pin since pins are rare and the set may change.
std::vector<int> AllowedCores() {
  std::vector<int> result;
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(getpid(), sizeof(set), &set) == 0) {
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
      if (CPU_ISSET(cpu, &set)) result.push_back(cpu);
    }
  }
  return result;
}

bool PinNative(pthread_t thread, uint32_t processor) {
  const std::vector<int> cores = AllowedCores();
  if (cores.empty()) return false;
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(cores[processor % cores.size()], &set);
  return pthread_setaffinity_np(thread, sizeof(set), &set) == 0;
}

uint32_t ThreadObject::Pin(uint32_t processor) {
  std::lock_guard lock(mutex);
  const uint32_t previous = processor_;
  processor_ = processor;
  if (!finished_ && !PinNative(native, processor)) {
    ZEV_LOG_DEBUG(KernelLogCategory(), "Thread {}: pin to hardware thread {} refused; runs unpinned",
                  id, processor);
  }
  return previous;
}

bool ThreadObject::Name(const char* name) {
  std::lock_guard lock(mutex);
  if (finished_) return false;
  listing_->Rename(name);
  pthread_setname_np(native, HostThreadName(name).c_str());
  return true;
}

thread_local uint32_t current_processor_request = 0;
std::atomic<uint32_t> next_thread_id{1};

}  // namespace

Handle CreateThread(const void* /*attributes*/, uint32_t stack_bytes, ThreadEntry entry,
                    void* parameter, uint32_t creation_flags, uint32_t* thread_id) {
  if (entry == nullptr) {
    ZEV_LOG_WARN(KernelLogCategory(), "CreateThread: no entry routine");
    return kNullHandle;
  }
  if (creation_flags != 0) {
    ZEV_LOG_WARN(KernelLogCategory(), "CreateThread: creation flags {:#x} ignored; runs at once",
                 creation_flags);
  }
  const uint32_t ordinal = creations.fetch_add(1) + 1;
  if (ordinal == cvars::create_thread_fails_at) {
    ZEV_LOG_ERROR(KernelLogCategory(), "CreateThread: creation {} refused (injected fault)",
                  ordinal);
    return kNullHandle;
  }
  auto thread = std::make_shared<ThreadObject>(entry, parameter, next_thread_id.fetch_add(1));

  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, std::max(stack_bytes, kMinThreadStackBytes));
  pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  // Every thread starts in the ordinary class, whoever creates it: a thread created by an urgent
  // one (the audio output thread) would otherwise inherit its real-time class and could hold a
  // core against every ordinary thread. Only a thread that asks is urgent.
  sched_param ordinary{};
  pthread_attr_setinheritsched(&attr, PTHREAD_EXPLICIT_SCHED);
  pthread_attr_setschedpolicy(&attr, SCHED_OTHER);
  pthread_attr_setschedparam(&attr, &ordinary);
  auto* start = new StartBlock{thread};
  // The object's mutex is held across the start so that native is set before a pin reads it.
  std::unique_lock lock(thread->mutex);
  const int error = pthread_create(&thread->native, &attr, &ThreadMain, start);
  lock.unlock();
  pthread_attr_destroy(&attr);
  if (error != 0) {
    delete start;
    ZEV_LOG_ERROR(KernelLogCategory(), "CreateThread: the host refused a thread (error {})", error);
    return kNullHandle;
  }
  if (thread_id) *thread_id = thread->id;
  return InsertObject(std::move(thread));
}

Handle GetCurrentThread() { return kCurrentThreadHandle; }

uint32_t GetProcessCoreCount() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(getpid(), sizeof(set), &set) != 0) return 1;
  const int count = CPU_COUNT(&set);
  return count > 0 ? static_cast<uint32_t>(count) : 1u;
}

uint32_t XSetThreadProcessor(Handle thread, uint32_t processor) {
  if (thread == kCurrentThreadHandle) {
    const uint32_t previous = current_processor_request;
    current_processor_request = processor;
    if (!PinNative(pthread_self(), processor)) {
      ZEV_LOG_DEBUG(KernelLogCategory(), "Pin to hardware thread {} refused; runs unpinned",
                    processor);
    }
    return previous;
  }
  auto object = LookupObjectAs<ThreadObject>(thread, KernelObject::Kind::kThread);
  if (!object) return kWaitFailed;
  return object->Pin(processor);
}

namespace {

// The host thread id of the caller.
pid_t CurrentTid() { return static_cast<pid_t>(syscall(SYS_gettid)); }

// Runs the thread ahead of ordinary work as far as the process may: kUrgentThreadPriority;
// without a real-time class, the most raised nice value RLIMIT_NICE allows.
ThreadUrgency MakeUrgent(pid_t tid) {
  constexpr int kRaisedNice = -10;  // asked for first when no real-time class is allowed
  sched_param param{};
  param.sched_priority = std::min(kUrgentThreadPriority, sched_get_priority_max(SCHED_RR));
  if (sched_setscheduler(tid, SCHED_RR, &param) == 0) return ThreadUrgency::kRealtime;
  for (int nice = kRaisedNice; nice < 0; ++nice) {
    if (setpriority(PRIO_PROCESS, static_cast<id_t>(tid), nice) == 0) return ThreadUrgency::kRaised;
  }
  return ThreadUrgency::kOrdinary;
}

}  // namespace

ThreadUrgency SetCurrentThreadUrgent() { return MakeUrgent(CurrentTid()); }

ThreadUrgency SetEveryThreadUrgent() {
  ThreadUrgency least = ThreadUrgency::kRealtime;
  bool any = false;
  if (DIR* tasks = opendir("/proc/self/task")) {
    while (const dirent* entry = readdir(tasks)) {
      const long tid = std::strtol(entry->d_name, nullptr, 10);
      if (tid <= 0) continue;  // "." and ".."
      // A thread that ended meanwhile is simply not found.
      const ThreadUrgency got = MakeUrgent(static_cast<pid_t>(tid));
      if (got < least) least = got;
      any = true;
    }
    closedir(tasks);
  }
  return any ? least : MakeUrgent(CurrentTid());
}

bool SetThreadName(Handle thread, const char* name) {
  if (name == nullptr) return false;
  if (thread == kCurrentThreadHandle) {
    if (current_thread != nullptr) return current_thread->Name(name);
    return pthread_setname_np(pthread_self(), HostThreadName(name).c_str()) == 0;
  }
  auto object = LookupObjectAs<ThreadObject>(thread, KernelObject::Kind::kThread);
  return object && object->Name(name);
}

void Sleep(uint32_t milliseconds) {
  if (milliseconds == 0) {
    std::this_thread::yield();
    return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

uint32_t WaitForSingleObject(Handle handle, uint32_t milliseconds) {
  auto object = LookupObject(handle);
  if (!object) return kWaitFailed;
  return WaitOnObject(*object, milliseconds);
}

uint32_t SignalObjectAndWait(Handle to_signal, Handle to_wait_on, uint32_t milliseconds,
                             int32_t /*alertable*/) {
  auto signal = LookupObject(to_signal);
  auto wait = LookupObject(to_wait_on);
  if (!signal || !wait || !wait->waitable()) return kWaitFailed;
  if (!SignalObject(*signal)) return kWaitFailed;
  return WaitOnObject(*wait, milliseconds);
}

int32_t CloseHandle(Handle handle) {
  std::shared_ptr<KernelObject> object = LookupObject(handle);
  // Sessions and enumerators are the online service's handles, closed the same way.
  if (!object) return online::CloseServiceHandle(handle) ? 1 : 0;
  // Of two racing closes only the one that removes the handle runs the close.
  if (!RemoveObject(handle)) return 0;
  return object->Close() ? 1 : 0;
}

}  // namespace zev::kernel

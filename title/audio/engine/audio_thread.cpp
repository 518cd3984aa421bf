#include "audio/engine/audio_thread.h"

#include "audio/base/audio_diag.h"
#include "runtime/kernel/log.h"
#include "runtime/kernel/sync.h"
#include "runtime/kernel/threads.h"

namespace title {

namespace {

// How long the destructor waits for a thread its owner forgot to stop before it says so.
constexpr uint32_t kDestructorJoinMs = 1000;

}  // namespace

// The thread reads its object until run() returns: letting go of it after a time limit would
// leave it running on freed memory. A thread still running here is a stop its owner forgot; it is
// named in the log (by its start's name: the derived class's thread_name() is gone by now) and
// waited for. Owners whose thread may never end (a
// stuck device) keep the object alive instead (audio_keep_for_unjoined_threads).
AudioThread::~AudioThread() {
  if (audio_thread_join(kDestructorJoinMs)) return;
  TITLE_LOG_ERROR(audio_log_category(),
                  "%s still runs as its object is destroyed (its owner did not stop it); "
                  "waiting for it to end",
                  name_.c_str());
  audio_thread_join(zev::kernel::kInfinite);
}

bool AudioThread::audio_thread_start(uint32_t parameter) {
  using namespace zev::kernel;
  if (handle_ != kNullHandle) return false;
  parameter_ = parameter;
  name_ = thread_name();
  gate_ = CreateEvent(nullptr, 1, 0, nullptr);
  if (gate_ == kNullHandle) return false;
  handle_ = CreateThread(nullptr, stack_kb_ * 1024u, &AudioThread::audio_thread_entry, this, 0,
                         nullptr);
  if (handle_ == kNullHandle) {
    CloseHandle(gate_);
    gate_ = kNullHandle;
    return false;
  }
  SetThreadName(handle_, name_.c_str());
  // Placement is best effort: the thread runs whatever the host allows.
  audio_thread_set_processor(hardware_thread_);
  audio_thread_set_priority(priority_);
  SetEvent(gate_);
  return true;
}

bool AudioThread::audio_thread_join(uint32_t timeout_ms) {
  using namespace zev::kernel;
  if (handle_ == kNullHandle) return true;
  if (WaitForSingleObject(handle_, timeout_ms) != kWaitObject0) return false;
  CloseHandle(handle_);
  CloseHandle(gate_);
  handle_ = kNullHandle;
  gate_ = kNullHandle;
  return true;
}

bool AudioThread::audio_thread_set_priority(int32_t priority) {
  priority_ = priority;
  // The console's priority is kept, not applied: the host's classes do not map onto it. A
  // thread that must keep time asks the host for more itself when it begins (the output thread
  // does, through SetCurrentThreadUrgent, and logs what it got).
  return handle_ != zev::kernel::kNullHandle;
}

bool AudioThread::audio_thread_set_processor(uint32_t hardware_thread) {
  hardware_thread_ = hardware_thread;
  if (handle_ == zev::kernel::kNullHandle || hardware_thread == kAudioThreadUnpinned) return false;
  return zev::kernel::XSetThreadProcessor(handle_, hardware_thread) != zev::kernel::kWaitFailed;
}

uint32_t AudioThread::audio_thread_entry(void* parameter) {
  auto* thread = static_cast<AudioThread*>(parameter);
  zev::kernel::WaitForSingleObject(thread->gate_, zev::kernel::kInfinite);
  thread->begin();
  thread->run(thread->parameter_);
  // Nothing of the object after run(): an owner that forgot the stop may be destroying it now,
  // and a call through it would reach a derived class whose destructor has run.
  return 0;
}

}  // namespace title

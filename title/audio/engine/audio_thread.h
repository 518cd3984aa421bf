// `AudioThread`: the engine's threads (the output thread, the streamer's worker). A thread is
// created held at a start gate, placed on a hardware thread at a priority (both best effort: a
// refused pin or priority never keeps it from running), then let through the gate. The owner
// stops the work by its own flag and then joins.
#pragma once

#include <cstdint>
#include <string>

#include "runtime/kernel/kernel_types.h"

namespace title {

// A hardware thread value that leaves the thread unpinned.
inline constexpr uint32_t kAudioThreadUnpinned = 0xFFFFFFFFu;

class AudioThread {
 public:
  AudioThread() = default;
  explicit AudioThread(uint32_t stack_kb) : stack_kb_(stack_kb) {}
  AudioThread(uint32_t stack_kb, int32_t priority, uint32_t hardware_thread)
      : stack_kb_(stack_kb), priority_(priority), hardware_thread_(hardware_thread) {}
  // Joins a thread still running, without a time limit (its owner should have stopped it first;
  // the log names one that did not, by the name it was started with). By then run() is no longer
  // the derived class's: a derived class whose thread may still be starting or running stops and
  // joins it in its own destructor. Once run() returns, the thread calls nothing of its object.
  virtual ~AudioThread();
  AudioThread(const AudioThread&) = delete;
  AudioThread& operator=(const AudioThread&) = delete;

  // Starts the thread with the parameter given to run; false when it already has a thread or the
  // host cannot create one.
  bool audio_thread_start(uint32_t parameter);
  // Waits up to timeout_ms for the thread to end, then forgets it. True when it ended (or there
  // was none).
  bool audio_thread_join(uint32_t timeout_ms);
  // Best effort; false without a thread. The value is kept either way for the next start.
  bool audio_thread_set_priority(int32_t priority);
  bool audio_thread_set_processor(uint32_t hardware_thread);

  bool running() const { return handle_ != zev::kernel::kNullHandle; }
  int32_t priority() const { return priority_; }
  uint32_t hardware_thread() const { return hardware_thread_; }

 protected:
  // On the thread, before run(); the thread ends when run() returns.
  virtual void begin() {}
  virtual void run(uint32_t parameter) = 0;
  // The name the log, the debugger and the report of threads outliving the stop show; read at
  // each start and kept, since the destructor can no longer ask the derived class.
  virtual const char* thread_name() const { return "audio thread"; }

 private:
  static uint32_t audio_thread_entry(void* thread);

  zev::kernel::Handle handle_ = zev::kernel::kNullHandle;
  zev::kernel::Handle gate_ = zev::kernel::kNullHandle;  // the "created suspended" state
  uint32_t parameter_ = 0;
  std::string name_;  // thread_name() at the start
  uint32_t stack_kb_ = 0;
  int32_t priority_ = 0;
  uint32_t hardware_thread_ = 0;
};

}  // namespace title

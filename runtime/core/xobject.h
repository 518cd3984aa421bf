// Kernel objects the shell holds: counted references, waits, and the guest threads that run
// translated code on real host threads.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "runtime/kernel/running_threads.h"

struct GuestContext;

namespace zev::core {

class KernelState;

inline constexpr uint32_t kStatusWaitTimeout = 0x00000102;

// A counted kernel object that can be waited on. It starts with one reference (the creator's);
// the last Release deletes it.
class XObject {
 public:
  XObject(const XObject&) = delete;
  XObject& operator=(const XObject&) = delete;

  void Retain() { refs_.fetch_add(1, std::memory_order_relaxed); }
  void Release();

  // Waits until the object is signalled. timeout: none waits for ever; otherwise a duration in
  // 100 ns units, given negative as the console gives relative times (a positive value, an
  // absolute time on the console, is taken as a duration too); 0 only polls. wait_reason, processor_mode and
  // alertable are accepted for the console's signature and not used. Gives 0 when signalled, else
  // kStatusWaitTimeout.
  uint32_t Wait(uint32_t wait_reason, uint32_t processor_mode, uint32_t alertable,
                const int64_t* timeout);

  bool signalled() const;

 protected:
  XObject() = default;
  virtual ~XObject() = default;
  void Signal();

 private:
  std::atomic<int32_t> refs_{1};
  mutable std::mutex mutex_;
  std::condition_variable cv_;
  bool signalled_ = false;
};

// A counted reference; releases on destruction.
template <typename T>
class object_ref {
 public:
  object_ref() = default;
  // Adopts a reference the caller already holds.
  explicit object_ref(T* object) : object_(object) {}
  object_ref(const object_ref& other) : object_(other.object_) {
    if (object_) object_->Retain();
  }
  object_ref(object_ref&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  object_ref& operator=(object_ref other) noexcept {
    std::swap(object_, other.object_);
    return *this;
  }
  ~object_ref() { reset(); }

  void reset() {
    if (object_) std::exchange(object_, nullptr)->Release();
  }
  // Gives up the reference without releasing it.
  T* release() { return std::exchange(object_, nullptr); }
  T* get() const { return object_; }
  T* operator->() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }

 private:
  T* object_ = nullptr;
};

// A guest thread: a host thread that runs translated code from a guest start address, reached
// through the host function table as an indirect call would reach it. Created suspended.
class XThread : public XObject {
 public:
  // stack_size: bytes of guest stack (committed in guest memory); start_context goes to r3.
  static object_ref<XThread> Create(KernelState* kernel_state, uint32_t start_address,
                                    uint32_t stack_size, uint32_t start_context, std::string name);

  // Starts the thread on its first call. suspend_count, when given, receives the count before the
  // call (1 while never resumed, else 0). Gives 0, or a failure status when the host refused a
  // thread.
  uint32_t Resume(uint32_t* suspend_count);

  uint32_t start_address() const { return start_address_; }
  uint32_t thread_id() const { return thread_id_; }
  const std::string& name() const { return name_; }
  // The host thread running the guest code (default id before Resume).
  std::thread::id host_thread_id() const { return host_id_.load(); }
  // The thread's guest context, valid while it runs.
  GuestContext* context() const { return context_.get(); }
  bool exited() const { return signalled(); }

 protected:
  ~XThread() override;

 private:
  XThread(KernelState* kernel_state, uint32_t start_address, uint32_t stack_base,
          uint32_t stack_size, uint32_t start_context, std::string name);
  void Execute();

  struct ContextDeleter {
    void operator()(GuestContext* ctx) const;
  };

  KernelState* kernel_state_;
  uint32_t start_address_;
  uint32_t stack_base_;
  uint32_t stack_size_;
  uint32_t start_context_;
  uint32_t thread_id_;
  std::string name_;
  std::unique_ptr<GuestContext, ContextDeleter> context_;
  std::mutex start_mutex_;
  bool started_ = false;
  std::thread thread_;
  std::atomic<std::thread::id> host_id_{};
  // Listed from the start until the guest code has returned (see running_threads.h).
  std::unique_ptr<kernel::RunningThread> listing_;
};

}  // namespace zev::core

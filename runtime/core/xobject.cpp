#include "runtime/core/xobject.h"

#include <cassert>
#include <chrono>
#include <new>
#include <system_error>

#include "runtime/core/function_table.h"
#include "runtime/core/kernel_state.h"
#include "runtime/core/memory.h"
#include "runtime/core/ppc_context.h"
#include "runtime/core/runtime.h"
#include "runtime/core/status.h"
#include "runtime/gpu/graphics_shutdown.h"
#include "runtime/kernel/kernel_object.h"
#include "runtime/logging/logging.h"

namespace zev::core {
namespace {

// Bytes left free above the initial stack pointer, as the console's thread start leaves them.
constexpr uint32_t kStackTopReserve = 0x80;

}  // namespace

void XObject::Release() {
  const int32_t before = refs_.fetch_sub(1, std::memory_order_acq_rel);
  // A release past the last reference would delete the object a second time.
  assert(before > 0 && "object released more often than it was retained");
  if (before == 1) delete this;
}

uint32_t XObject::Wait(uint32_t /*wait_reason*/, uint32_t /*processor_mode*/, uint32_t /*alertable*/,
                       const int64_t* timeout) {
  std::unique_lock lock(mutex_);
  if (!timeout) {
    cv_.wait(lock, [this] { return signalled_; });
    return 0;
  }
  // 100 ns units; the console gives relative times as negative values.
  const int64_t units = *timeout < 0 ? -*timeout : *timeout;
  const auto duration = std::chrono::nanoseconds(units * 100);
  return cv_.wait_for(lock, duration, [this] { return signalled_; }) ? 0 : kStatusWaitTimeout;
}

bool XObject::signalled() const {
  std::lock_guard lock(mutex_);
  return signalled_;
}

void XObject::Signal() {
  {
    std::lock_guard lock(mutex_);
    signalled_ = true;
  }
  cv_.notify_all();
}

void XThread::ContextDeleter::operator()(GuestContext* ctx) const {
  ::operator delete(ctx, std::align_val_t{alignof(GuestContext)});
}

object_ref<XThread> XThread::Create(KernelState* kernel_state, uint32_t start_address,
                                    uint32_t stack_size, uint32_t start_context, std::string name) {
  if (!kernel_state) return {};
  const uint32_t stack_base = kernel_state->AllocateStack(stack_size);
  if (!stack_base) return {};
  return object_ref<XThread>(new XThread(kernel_state, start_address, stack_base, stack_size,
                                         start_context, std::move(name)));
}

XThread::XThread(KernelState* kernel_state, uint32_t start_address, uint32_t stack_base,
                 uint32_t stack_size, uint32_t start_context, std::string name)
    : kernel_state_(kernel_state),
      start_address_(start_address),
      stack_base_(stack_base),
      stack_size_(stack_size),
      start_context_(start_context),
      thread_id_(kernel_state->AllocateThreadId()),
      name_(std::move(name)) {}

XThread::~XThread() {
  if (thread_.joinable()) {
    // The last reference may go on the thread itself; it cannot join itself.
    if (thread_.get_id() == std::this_thread::get_id()) {
      thread_.detach();
    } else {
      thread_.join();
    }
  }
}

uint32_t XThread::Resume(uint32_t* suspend_count) {
  std::lock_guard lock(start_mutex_);
  if (suspend_count) *suspend_count = started_ ? 0 : 1;
  if (started_) return kStatusSuccess;
  listing_ = std::make_unique<kernel::RunningThread>(name_);
  try {
    thread_ = std::thread([this] { Execute(); });
  } catch (const std::system_error& e) {
    listing_.reset();
    ZEV_LOG_ERROR(kernel::KernelLogCategory(), "Could not start guest thread '{}': {}", name_, e.what());
    return kStatusUnsuccessful;
  }
  started_ = true;
  return kStatusSuccess;
}

void XThread::Execute() {
  host_id_.store(std::this_thread::get_id());
  listing_->Adopt();

  Runtime* runtime = kernel_state_->runtime();
  const PPCImageInfo& info = runtime->image_info();
  uint8_t* base = runtime->memory()->virtual_membase();

  auto* raw = static_cast<GuestContext*>(
      ::operator new(sizeof(GuestContext), std::align_val_t{alignof(GuestContext)}));
  context_.reset(new (raw) GuestContext{});
  GuestContext& ctx = *context_;
  ctx.r1.u64 = stack_base_ + stack_size_ - kStackTopReserve;
  ctx.r3.u64 = start_context_;
  ctx.msr = 0x8000;  // external interrupts on
  ctx.mxcsr = kPPCInitialMxcsr;

  // Reach the start routine as an indirect call would: the table, else the runtime's resolver.
  PPCFunc* fn = core::LookupIndirectFunction(ctx, base, core::IndirectCallBoundsOf(info),
                                                start_address_);
  fn(ctx, base);
  // A thread that made the graphics device ends it: the title's shutdown steps run while the
  // device and its GL context still exist (skipped on the hard exit).
  gpu::ShutdownGraphicsOfThisThread();

  // Signalled first: whoever TerminateTitle lets go on sees the thread as ended.
  Signal();
  listing_.reset();
}

}  // namespace zev::core

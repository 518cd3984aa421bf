/*
 * Ends the graphics device through one shared list of steps and one skip flag.
 * ShutdownGraphicsOfThisThread checks which thread owns the device, then leaves the rest to
 * ShutdownGraphics.
 */
#include "runtime/gpu/graphics_shutdown.h"

#include <atomic>
#include <thread>

#include "runtime/base/callback_list.h"
#include "runtime/gpu/device_calls.h"
#include "runtime/logging/logging.h"

namespace zev::gpu {
namespace {

// Built on first use, so a step can be registered even from another file's static initializer.
CallbackList<std::function<void()>>& Steps() {
  static CallbackList<std::function<void()>> steps;
  return steps;
}

std::atomic<bool> g_skipped{false};

}  // namespace

uint64_t AddGraphicsShutdownStep(std::function<void()> step) {
  return Steps().Add(std::move(step));
}

void RemoveGraphicsShutdownStep(uint64_t id) { Steps().Remove(id); }

void ShutdownGraphics(D3DDevice* device) {
  if (device == nullptr || g_skipped.load()) return;
  // The loop walks a copy: a step may add or remove steps, but that changes only a later shutdown,
  // not this one.
  const std::vector<std::function<void()>> steps = Steps().Snapshot();
  for (auto it = steps.rbegin(); it != steps.rend(); ++it) (*it)();
  // Logged first, because the call log is reached through the device.
  CallLog(device, "DestroyDevice");
  DestroyDevice(device);
  ZEV_LOG_DEBUG(GpuLogCategory(), "Graphics device destroyed after {} shutdown steps",
                steps.size());
}

bool ShutdownGraphicsOfThisThread() {
  D3DDevice* device = CurrentDevice();
  if (device == nullptr || g_skipped.load()) return false;
  if (device->state->owner != std::this_thread::get_id()) return false;
  ShutdownGraphics(device);
  return true;
}

void SkipGraphicsShutdown() { g_skipped.store(true); }
bool GraphicsShutdownSkipped() { return g_skipped.load(); }
void ResetGraphicsShutdownSkip() { g_skipped.store(false); }

}  // namespace zev::gpu

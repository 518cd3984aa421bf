// Shared pieces of the device: its log category, refusals logged once per call site, the back-end
// factory and the current device.
#include <mutex>
#include <set>
#include <string>

#include "runtime/gpu/device_backend.h"
#include "runtime/logging/logging.h"

namespace zev::gpu {
namespace {

// A function-local static is built on first use, so a factory can be registered while other files'
// statics are still being initialised.
std::mutex& factory_mutex() {
  static std::mutex m;
  return m;
}
BackendFactory& factory() {
  static BackendFactory f;
  return f;
}

}  // namespace

uint16_t GpuLogCategory() {
  static const uint16_t id = RegisterLogCategory("gpu");
  return id;
}

void LogRefusedOnce(const char* site, const std::string& message) {
  static std::mutex mutex;
  static std::set<std::string> seen;
  {
    std::lock_guard lock(mutex);
    // The key is the site alone: a second refusal at the same site is dropped even when its
    // message differs.
    if (!seen.insert(site).second) return;
  }
  ZEV_LOG_ERROR(GpuLogCategory(), "{}: {} (refused; further refusals here are not logged)", site,
                message);
}

void SetDeviceBackendFactory(BackendFactory f) {
  std::lock_guard lock(factory_mutex());
  factory() = std::move(f);
}

std::unique_ptr<DeviceBackend> CreateConfiguredBackend() {
  BackendFactory f;
  {
    std::lock_guard lock(factory_mutex());
    // The factory is copied under the lock and called after it is released, so one that registers
    // another factory does not deadlock on the mutex.
    f = factory();
  }
  if (f) return f();
  return CreateNullBackend();
}

}  // namespace zev::gpu

D3DResource::~D3DResource() = default;

D3DDevice::D3DDevice() : state(std::make_unique<zev::gpu::DeviceState>()) {}
D3DDevice::~D3DDevice() = default;

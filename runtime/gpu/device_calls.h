// Helpers shared by the files that implement the console calls (not for callers of the device).
#pragma once

#include <cassert>
#include <string>
#include <thread>

#include <fmt/format.h>

#include "runtime/gpu/device_backend.h"

namespace zev::gpu {

// "tex#3", "vb#1", ... or "null": stable names for the call log.
std::string ResourceName(const D3DResource* resource);

inline void CallLog(D3DDevice* device, const std::string& line) {
  if (device->state->call_log) device->state->call_log(line);
}

// Only the thread that created the device may draw with it.
inline void AssertOwner(const D3DDevice* device) {
  assert(device->state->owner == std::this_thread::get_id() &&
         "graphics device used off its thread");
  (void)device;
}

// False (logged once for `site`) when there is no device. Drawing calls must come from the
// device's thread; resource creation may come from any thread.
inline bool ValidDevice(D3DDevice* device, const char* site, bool any_thread = false) {
  if (device == nullptr || device->backend == nullptr) {
    LogRefusedOnce(site, "no device");
    return false;
  }
  if (!any_thread) AssertOwner(device);
  return true;
}

// Raises the reference of `next`, drops that of `*slot`, stores `next`.
void HoldReference(D3DResource** slot, D3DResource* next);
template <typename T>
void Hold(T** slot, T* next) {
  D3DResource* r = *slot;
  HoldReference(&r, next);
  *slot = static_cast<T*>(r);
}

uint32_t NextResourceId();
void ResetResourceIds();

}  // namespace zev::gpu

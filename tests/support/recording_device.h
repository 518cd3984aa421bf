// A recording device that the test owns outright (no window, no GL): for checks of what was asked
// of the device, and of code that destroys the device itself.
#pragma once

#include <cstdint>
#include <memory>

#include "runtime/gpu/device.h"
#include "runtime/gpu/device_backend.h"
#include "runtime/gpu/record/record_device.h"

namespace prismora::test {

// A width x height recording device made on the calling thread (its owner), or null. The caller
// destroys it with zev::gpu::DestroyDevice unless something else does.
inline D3DDevice* MakeRecordingDevice(std::shared_ptr<zev::gpu::record::Recording> recording,
                                      uint32_t width = 64, uint32_t height = 36) {
  D3DPRESENT_PARAMETERS p{};
  p.BackBufferWidth = width;
  p.BackBufferHeight = height;
  D3DDevice* device = nullptr;
  zev::gpu::CreateDeviceWithBackend(zev::gpu::record::CreateRecordingBackend(std::move(recording)),
                                    p, &device);
  return device;
}

}  // namespace prismora::test

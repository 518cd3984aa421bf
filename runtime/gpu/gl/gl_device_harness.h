// Builds a graphics device without the shell: a hidden SDL window with an OpenGL 3.3 core context
// (SDL's offscreen driver works without a display) and a device of the chosen back end on the
// calling thread. For tests, benchmarks and tools.
#pragma once

#include <memory>
#include <string>

#include <SDL2/SDL.h>

#include "runtime/gpu/device_backend.h"
#include "runtime/gpu/record/record_device.h"

namespace zev::gpu::gl {

class ShaderStorage;

enum class HarnessBackend { kGl, kRecord, kNull };

class DeviceHarness {
 public:
  // Null (with `error` set) when SDL, the window, the context or the device cannot be made.
  // A GL device keeps its programs in `shader_storage` when one is given.
  static std::unique_ptr<DeviceHarness> Create(
      HarnessBackend backend, uint32_t width, uint32_t height, std::string* error,
      std::shared_ptr<ShaderStorage> shader_storage = nullptr);
  ~DeviceHarness();
  DeviceHarness(const DeviceHarness&) = delete;
  DeviceHarness& operator=(const DeviceHarness&) = delete;

  D3DDevice* device() const { return device_; }
  // The recording of a kRecord harness (null otherwise).
  const std::shared_ptr<record::Recording>& recording() const { return recording_; }
  // The back buffer's pixels, float RGBA top row first (GL only).
  bool ReadBackBuffer(std::vector<float>* rgba) const;

 private:
  DeviceHarness() = default;
  SDL_Window* window_ = nullptr;
  SDL_GLContext context_ = nullptr;
  D3DDevice* device_ = nullptr;
  std::shared_ptr<record::Recording> recording_;
};

}  // namespace zev::gpu::gl

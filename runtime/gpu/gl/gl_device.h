// The OpenGL 3.3 core back end of the graphics device (libepoxy). It draws on the thread that
// creates the device, into the GL context the graphics system made with the window.
#pragma once

#include <functional>
#include <memory>

#include <SDL2/SDL.h>

#include "runtime/gpu/device_backend.h"

namespace zev::ui {
class Presenter;
}

namespace zev::gpu::gl {

class ShaderStorage;

// What the back end needs from the window: the window and its GL context, made current on the
// device's thread at creation, and the graphics system's presenter when there is one.
struct GlDeviceHost {
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;  // made current with SDL when make_current is empty
  std::function<bool()> make_current;
  // When set, presents go through it: the device draws its back buffer as the presenter's title
  // frame, and the presenter adds the overlays, shows the frame and announces it. Otherwise the
  // back end blits to the window and swaps itself.
  zev::ui::Presenter* presenter = nullptr;
  // When set and open, linked programs are kept there as driver binaries and reused.
  std::shared_ptr<ShaderStorage> shader_storage;
};

std::unique_ptr<DeviceBackend> CreateGlBackend(GlDeviceHost host);

class GLContext;
// Makes every later Direct3D_CreateDevice use this graphics system's context and presenter.
// Uninstall (on the graphics system's teardown) returns to the null device.
void InstallGlDevice(GLContext& context, zev::ui::Presenter& presenter,
                     std::shared_ptr<ShaderStorage> shader_storage = nullptr);
void UninstallGlDevice();

}  // namespace zev::gpu::gl

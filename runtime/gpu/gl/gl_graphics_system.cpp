#include "runtime/gpu/gl/gl_graphics_system.h"

#include <SDL2/SDL.h>
#include <fmt/format.h>

#include "runtime/gpu/device_backend.h"
#include "runtime/gpu/gl/gl_device.h"
#include "runtime/logging/logging.h"
#include "runtime/ui/window.h"

namespace zev::gpu::gl {

GLGraphicsSystem::GLGraphicsSystem() = default;

GLGraphicsSystem::~GLGraphicsSystem() {
  if (presenter_) UninstallGlDevice();
  presenter_.reset();
  context_.Destroy();
  // SDL's GL library stays loaded for the process: unloading the driver loses what it allocated.
  if (gl_library_loaded_) ui::Window::SetOpenGLSurfaces(false);
  if (video_started_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

uint32_t GLGraphicsSystem::Setup(ui::WindowedAppContext& /*context*/) {
  if (presenter_) return kStatusSuccess;
  setup_failure_.clear();
  if (!video_started_) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      setup_failure_ = fmt::format(
          "no display to open the window on (SDL: {}). Start the game from a desktop session, or "
          "point DISPLAY (X11) or WAYLAND_DISPLAY at a running display server",
          SDL_GetError());
      return kStatusUnsuccessful;
    }
    video_started_ = true;
  }
  std::string why;
  if (!GLContext::PrepareWindowAttributes(&why)) {
    setup_failure_ = fmt::format(
        "OpenGL is not available with the '{}' video driver (SDL: {}). Install or update the "
        "graphics driver (Mesa's packages give OpenGL on any machine)",
        SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "?", why);
    return kStatusNotSupported;
  }
  gl_library_loaded_ = true;
  ui::Window::SetOpenGLSurfaces(true);
  presenter_ = std::make_unique<GLPresenter>(context_);
  // The title's graphics device draws through this context and presents through this presenter.
  InstallGlDevice(context_, *presenter_, shader_storage_);
  return kStatusSuccess;
}

void GLGraphicsSystem::InitializeShaderStorage(const std::filesystem::path& cache_root,
                                               uint32_t title_id, bool /*blocking*/) {
  // Entries are read when a program is linked, so there is nothing to wait for here.
  shader_storage_->Open(cache_root, title_id);
}

}  // namespace zev::gpu::gl

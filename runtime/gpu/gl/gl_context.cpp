/*
 * Creates an OpenGL context for a window, passes it between threads and destroys it. owner_
 * records the thread that has it current, a default id meaning none, and is changed under mutex_
 * together with the SDL call it describes. The expected order is PrepareWindowAttributes, window
 * creation, Create, then MakeCurrent on the thread that draws and calls SwapBuffers.
 */
#include "runtime/gpu/gl/gl_context.h"

#include <SDL2/SDL.h>

#include "runtime/gpu/device_backend.h"
#include "runtime/logging/logging.h"

namespace zev::gpu::gl {
GLContext::~GLContext() { Destroy(); }

bool GLContext::PrepareWindowAttributes(std::string* why) {
  if (SDL_GL_LoadLibrary(nullptr) != 0) {
    if (why != nullptr) *why = SDL_GetError();
    return false;
  }
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
  // The picture is drawn without depth or stencil in the window's own buffer, so zero bits are
  // requested in place of SDL's defaults.
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
  return true;
}

bool GLContext::Create(SDL_Window* window) {
  // Runs before mutex_ is taken below, because Destroy locks it too and std::mutex is not
  // recursive. A null window therefore still drops the old context.
  Destroy();
  if (!window) return false;
  SDL_GLContext context = SDL_GL_CreateContext(window);
  if (!context) {
    ZEV_LOG_ERROR(GpuLogCategory(), "Could not create the OpenGL 3.3 core context: {}",
                  SDL_GetError());
    return false;
  }
  ZEV_LOG_DEBUG(GpuLogCategory(), "OpenGL context created");
  // SDL leaves the new context current here; the presenting thread takes it on first use.
  SDL_GL_MakeCurrent(window, nullptr);
  std::lock_guard lock(mutex_);
  window_ = window;
  context_ = context;
  owner_ = {};
  return true;
}

void GLContext::Destroy() {
  std::lock_guard lock(mutex_);
  if (!context_) return;
  if (owner_ == std::this_thread::get_id()) SDL_GL_MakeCurrent(window_, nullptr);
  // A context still current on another thread is freed by the driver once released there.
  SDL_GL_DeleteContext(context_);
  context_ = nullptr;
  window_ = nullptr;
  owner_ = {};
}

bool GLContext::MakeCurrent() {
  std::lock_guard lock(mutex_);
  if (!context_) return false;
  const auto self = std::this_thread::get_id();
  // Repeated calls are not counted: after three MakeCurrent calls, one ReleaseCurrent frees the
  // context.
  if (owner_ == self) return true;
  // Another owner means failure at once, not a wait.
  if (owner_ != std::thread::id{}) {
    ZEV_LOG_ERROR(GpuLogCategory(), "The OpenGL context is held by another thread");
    return false;
  }
  if (SDL_GL_MakeCurrent(window_, context_) != 0) {
    ZEV_LOG_ERROR(GpuLogCategory(), "Could not make the OpenGL context current: {}",
                  SDL_GetError());
    return false;
  }
  // Set only after SDL succeeds, so a refusal leaves the context free for a later try.
  owner_ = self;
  // The present never waits for the display: the loop is paced by the clock instead.
  SDL_GL_SetSwapInterval(0);
  return true;
}

void GLContext::ReleaseCurrent() {
  std::lock_guard lock(mutex_);
  if (!context_ || owner_ != std::this_thread::get_id()) return;
  SDL_GL_MakeCurrent(window_, nullptr);
  owner_ = {};
}

bool GLContext::IsCurrentOnThisThread() const {
  std::lock_guard lock(mutex_);
  return context_ && owner_ == std::this_thread::get_id();
}

bool GLContext::IsHeld() const {
  std::lock_guard lock(mutex_);
  return context_ && owner_ != std::thread::id{};
}

void GLContext::SwapBuffers() {
  if (window_) SDL_GL_SwapWindow(window_);
}

}  // namespace zev::gpu::gl

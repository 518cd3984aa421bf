// The OpenGL 3.3 core context on the application's window (entry points through libepoxy).
//
// A GL context is current on at most one thread at a time. It is created on the UI thread when
// the presenter is attached to the window and released there at once; the first thread that
// calls MakeCurrent (or presents) takes it and keeps it. A thread that wants to hand the context
// on calls ReleaseCurrent first.
#pragma once

#include <string>

#include <atomic>
#include <mutex>
#include <thread>

typedef void* SDL_GLContext;
struct SDL_Window;

namespace zev::gpu::gl {

class GLContext {
 public:
  GLContext() = default;
  ~GLContext();
  GLContext(const GLContext&) = delete;
  GLContext& operator=(const GLContext&) = delete;

  // Asks SDL for OpenGL windows with a 3.3 core, double-buffered, RGBA8 surface. Call before the
  // window is created. False when the video driver has no OpenGL, with *why set to SDL's reason.
  // SDL's GL library then stays loaded for the process.
  static bool PrepareWindowAttributes(std::string* why);

  // Creates the context on the window (which must have been created as an OpenGL window) and
  // leaves it current on no thread. False (logged) on failure.
  bool Create(SDL_Window* window);
  // Destroys the context. Call on the thread that holds it, or when no thread holds it.
  void Destroy();

  bool valid() const { return context_ != nullptr; }
  SDL_Window* window() const { return window_; }

  // Makes the context current on the calling thread. False (logged) when it is current on
  // another thread or the driver refuses.
  bool MakeCurrent();
  // Releases it from the calling thread (no effect when this thread does not hold it).
  void ReleaseCurrent();
  bool IsCurrentOnThisThread() const;
  // Whether any thread holds the context.
  bool IsHeld() const;

  // Shows the back buffer. The calling thread must hold the context.
  void SwapBuffers();

 private:
  SDL_Window* window_ = nullptr;
  SDL_GLContext context_ = nullptr;
  mutable std::mutex mutex_;
  std::thread::id owner_{};
};

}  // namespace zev::gpu::gl

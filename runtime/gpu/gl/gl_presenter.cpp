/*
 * Composes a frame, shows it in the window and can hand the last one back as pixels. Present and
 * PresentOverlays both go through Compose, which makes the context current, picks the window or a
 * kept frame buffer as target, runs the title hook and the overlay drawers, then swaps.
 * present_mutex_ guards the window, the GL names and the flags; drawers_mutex_ is taken inside it,
 * so code holding drawers_mutex_ must not wait for present_mutex_. Present listeners are notified
 * after present_mutex_ is released, because ReadBackPresented locks it again.
 */
#include "runtime/gpu/gl/gl_presenter.h"

#include <SDL2/SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cstring>

#include "runtime/base/frame_events.h"
#include "runtime/gpu/device_backend.h"
#include "runtime/logging/logging.h"
#include "runtime/ui/window.h"

namespace zev::gpu::gl {
GLPresenter::GLPresenter(GLContext& context) : context_(context) {}

GLPresenter::~GLPresenter() {
  std::lock_guard lock(present_mutex_);
  if (context_.IsCurrentOnThisThread()) {
    DeleteFramebuffer();
    copy_pass_.Release();
  }
  context_.Destroy();
}

// A null window just tears down. If the context can't be created, window_ stays null, so Compose
// returns false and a later call with the same window tries again.
void GLPresenter::SetWindow(ui::Window* window) {
  std::lock_guard lock(present_mutex_);
  if (window_ == window) return;
  if (context_.IsCurrentOnThisThread()) {
    DeleteFramebuffer();
    copy_pass_.Release();
  }
  copy_pass_.Forget();  // a context held elsewhere takes the pass's objects with it
  // When the context wasn't current here, DeleteFramebuffer was skipped; names left over would
  // make EnsureFramebuffer take them for objects of the new context.
  framebuffer_ = color_texture_ = 0;
  width_ = height_ = 0;
  has_frame_ = false;
  context_.Destroy();
  window_ = window;
  if (window_ && !context_.Create(window_->sdl_window())) window_ = nullptr;
}

// Waits for a running present, so the old hook is not called after this returns. The hook itself
// must not call this, as it runs with present_mutex_ held.
void GLPresenter::SetTitleFrameDrawer(TitleFrameDrawer drawer) {
  std::lock_guard lock(present_mutex_);
  title_drawer_ = std::move(drawer);
}

// Adding a drawer again moves it. Equal orders keep the order of adding: with 0, 5 and 10 present,
// a new 5 goes just before 10 and draws over the first 5.
void GLPresenter::AddUIDrawer(ui::UIDrawer* drawer, int z_order) {
  std::lock_guard lock(drawers_mutex_);
  std::erase_if(ui_drawers_, [drawer](const auto& d) { return d.second == drawer; });
  auto it = std::find_if(ui_drawers_.begin(), ui_drawers_.end(),
                         [z_order](const auto& d) { return d.first > z_order; });
  ui_drawers_.insert(it, {z_order, drawer});
}

void GLPresenter::RemoveUIDrawer(ui::UIDrawer* drawer) {
  std::lock_guard lock(drawers_mutex_);
  std::erase_if(ui_drawers_, [drawer](const auto& d) { return d.second == drawer; });
}

bool GLPresenter::Present() { return Compose(/*with_title=*/true); }

bool GLPresenter::PresentOverlays() { return Compose(/*with_title=*/false); }

bool GLPresenter::Compose(bool with_title) {
  {
    std::lock_guard lock(present_mutex_);
    if (!window_ || !context_.valid()) return false;
    // The context stays current on this thread afterwards, which ReadBackPresented relies on.
    if (!context_.MakeCurrent()) return false;
    int w = 0;
    int h = 0;
    SDL_GL_GetDrawableSize(window_->sdl_window(), &w, &h);
    if (w <= 0 || h <= 0) return false;  // minimised: nothing to show
    const auto fw = static_cast<uint32_t>(w);
    const auto fh = static_cast<uint32_t>(h);
    if (keep_frames_) {
      if (!EnsureFramebuffer(fw, fh)) return false;
    } else {
      // KeepPresentedFrames only sets a flag; the frame buffer is freed here, where the context is
      // known to be current.
      DeleteFramebuffer();
    }

    // framebuffer_ is 0, the window, when no frame is kept.
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glViewport(0, 0, w, h);
    // Scissor and colour mask also limit glClear, so state left by the previous frame could leave
    // parts uncleared.
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    if (with_title && title_drawer_) {
      title_drawer_(fw, fh);
      glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
      glViewport(0, 0, w, h);
    }
    {
      std::lock_guard drawers_lock(drawers_mutex_);
      for (auto& [order, drawer] : ui_drawers_) {
        drawer->Draw(fw, fh);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
      }
    }
    if (framebuffer_ != 0) {
      glBindFramebuffer(GL_FRAMEBUFFER, 0);
      copy_pass_.Draw(color_texture_, w, h, 0, 0, w, h, /*flip=*/false);
      has_frame_ = true;
    }
    context_.SwapBuffers();
  }
  // Listeners (screenshots, the frame count) may read back; the lock is free again.
  zev::frame::NotifyPresent();
  return true;
}

void GLPresenter::KeepPresentedFrames(bool keep) {
  std::lock_guard lock(present_mutex_);
  keep_frames_ = keep;
}

bool GLPresenter::ReadBackPresented(ui::RawImage& out) {
  std::lock_guard lock(present_mutex_);
  if (!has_frame_ || !context_.IsCurrentOnThisThread()) return false;
  out.width = width_;
  out.height = height_;
  out.pixels.assign(static_cast<size_t>(width_) * height_ * 4, 0);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
  // A larger alignment pads rows: at 8, a 3-pixel row of 12 bytes would take 16 and overrun the
  // buffer.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, static_cast<GLsizei>(width_), static_cast<GLsizei>(height_), GL_RGBA,
               GL_UNSIGNED_BYTE, out.pixels.data());
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  // GL reads the bottom row first; images keep the top row first.
  const size_t row = static_cast<size_t>(width_) * 4;
  std::vector<uint8_t> tmp(row);
  // With 5 rows this swaps 0 with 4 and 1 with 3; row 2 stays.
  for (uint32_t y = 0; y < height_ / 2; ++y) {
    uint8_t* a = out.pixels.data() + y * row;
    uint8_t* b = out.pixels.data() + (height_ - 1 - y) * row;
    std::memcpy(tmp.data(), a, row);
    std::memcpy(a, b, row);
    std::memcpy(b, tmp.data(), row);
  }
  return true;
}

bool GLPresenter::EnsureFramebuffer(uint32_t width, uint32_t height) {
  if (framebuffer_ && width == width_ && height == height_) return true;
  DeleteFramebuffer();
  glGenTextures(1, &color_texture_);
  glBindTexture(GL_TEXTURE_2D, color_texture_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, static_cast<GLsizei>(width),
               static_cast<GLsizei>(height), 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  // The default minifying filter expects mipmaps, and this texture has one level.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glBindTexture(GL_TEXTURE_2D, 0);
  glGenFramebuffers(1, &framebuffer_);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color_texture_, 0);
  const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  if (status != GL_FRAMEBUFFER_COMPLETE) {
    ZEV_LOG_ERROR(GpuLogCategory(), "The presenter's frame buffer is incomplete: {:#x}", status);
    DeleteFramebuffer();
    return false;
  }
  width_ = width;
  height_ = height;
  has_frame_ = false;
  return true;
}

// Zeroes the names, so repeated calls do nothing. The context must be current while they are
// non-zero.
void GLPresenter::DeleteFramebuffer() {
  has_frame_ = false;
  if (framebuffer_) glDeleteFramebuffers(1, &framebuffer_);
  if (color_texture_) glDeleteTextures(1, &color_texture_);
  framebuffer_ = 0;
  color_texture_ = 0;
  width_ = height_ = 0;
}

}  // namespace zev::gpu::gl

// The OpenGL presenter. Each frame is composed on the window: cleared to black, the title's
// frame, then the overlay layers, and shown. While frames are kept (KeepPresentedFrames) it is
// composed instead in the presenter's own frame buffer (RGBA8, the window's drawable size, no
// depth or stencil), which keeps the last presented frame for ReadBackPresented, and then drawn
// onto the window texel for texel: the window shows the same picture either way.
//
// The title-frame hook runs with the frame being composed bound (GL_FRAMEBUFFER) and the
// viewport set to the whole frame; a hook that binds another frame buffer need not restore it.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "runtime/gpu/gl/gl_context.h"
#include "runtime/gpu/gl/gl_copy_pass.h"
#include "runtime/ui/presenter.h"

namespace zev::gpu::gl {

class GLPresenter final : public ui::Presenter {
 public:
  explicit GLPresenter(GLContext& context);
  ~GLPresenter() override;

  // Creates the GL context on the window's surface (UI thread); none destroys it.
  void SetWindow(ui::Window* window) override;
  void SetTitleFrameDrawer(TitleFrameDrawer drawer) override;
  void AddUIDrawer(ui::UIDrawer* drawer, int z_order) override;
  void RemoveUIDrawer(ui::UIDrawer* drawer) override;
  // Takes the GL context on the calling thread if no thread holds it.
  bool Present() override;
  bool PresentOverlays() override;
  void KeepPresentedFrames(bool keep) override;
  bool ReadBackPresented(ui::RawImage& out) override;

  GLContext& context() { return context_; }

 private:
  // Composes a frame (the title's frame when `with_title`, then the overlays) and shows it.
  bool Compose(bool with_title);
  bool EnsureFramebuffer(uint32_t width, uint32_t height);
  void DeleteFramebuffer();

  GLContext& context_;
  std::mutex present_mutex_;  // one present, read-back or window change at a time
  ui::Window* window_ = nullptr;
  TitleFrameDrawer title_drawer_;
  std::mutex drawers_mutex_;  // held while drawers draw, so removal waits for a present
  std::vector<std::pair<int, ui::UIDrawer*>> ui_drawers_;  // z-order ascending
  uint32_t framebuffer_ = 0;
  uint32_t color_texture_ = 0;
  GlCopyPass copy_pass_;  // the composed frame onto the window
  uint32_t width_ = 0;
  uint32_t height_ = 0;
  bool keep_frames_ = false;
  bool has_frame_ = false;  // the frame buffer holds a presented frame
};

}  // namespace zev::gpu::gl

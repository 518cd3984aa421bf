// The immediate drawer: the graphics-specific back end that the overlay layer renders through.
// The graphics system hands one out (gpu::ImmediateDrawerSource); the ImGui drawer passes it the
// draw lists of each frame.
#pragma once

struct ImDrawData;

namespace zev::ui {

class Presenter;

class ImmediateDrawer {
 public:
  ImmediateDrawer() = default;
  virtual ~ImmediateDrawer() = default;
  ImmediateDrawer(const ImmediateDrawer&) = delete;
  ImmediateDrawer& operator=(const ImmediateDrawer&) = delete;

  // The presenter whose frames it draws into (none: it draws nothing).
  void SetPresenter(Presenter* presenter) { presenter_ = presenter; }
  Presenter* presenter() const { return presenter_; }

  // Prepares the back end for the next ImGui frame (its font texture and programs). Presenting
  // thread, with the ImGui context current, before ImGui::NewFrame.
  virtual void PrepareImGuiFrame() = 0;
  // Renders the draw lists of the current ImGui context into the frame being presented.
  // Presenting thread, with the ImGui context current.
  virtual void RenderImGui(ImDrawData* data) = 0;
  // Frees what RenderImGui created for the current ImGui context. Any thread: objects that can
  // only be freed on the presenting thread are left to the graphics context's end.
  virtual void ShutdownImGui() = 0;

 private:
  Presenter* presenter_ = nullptr;
};

}  // namespace zev::ui

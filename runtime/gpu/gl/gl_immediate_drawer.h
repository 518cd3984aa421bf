// The immediate drawer of the GL graphics system: renders the overlay layer with Dear ImGui's
// OpenGL 3 back end into the presenter's frame.
#pragma once

#include "runtime/gpu/gl/gl_context.h"
#include "runtime/gpu/graphics_system.h"
#include "runtime/ui/immediate_drawer.h"

struct ImGuiContext;

namespace zev::gpu::gl {

class GLImmediateDrawer final : public ui::ImmediateDrawer {
 public:
  explicit GLImmediateDrawer(GLContext& context) : context_(context) {}
  ~GLImmediateDrawer() override;

  void PrepareImGuiFrame() override;
  void RenderImGui(ImDrawData* data) override;
  // Frees the back end's GL objects when this thread holds the GL context; otherwise they are
  // left to the context's destruction and only the back end's own record is freed.
  void ShutdownImGui() override;

 private:
  bool EnsureBackend();

  GLContext& context_;
  ImGuiContext* initialized_for_ = nullptr;
};

class GLImmediateDrawerSource final : public ImmediateDrawerSource {
 public:
  explicit GLImmediateDrawerSource(GLContext& context) : context_(context) {}
  std::unique_ptr<ui::ImmediateDrawer> CreateImmediateDrawer() override;

 private:
  GLContext& context_;
};

}  // namespace zev::gpu::gl

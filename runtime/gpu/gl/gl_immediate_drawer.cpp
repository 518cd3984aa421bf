#include "runtime/gpu/gl/gl_immediate_drawer.h"

#include <imgui.h>
#include <imgui_impl_opengl3.h>

namespace zev::gpu::gl {

GLImmediateDrawer::~GLImmediateDrawer() = default;

bool GLImmediateDrawer::EnsureBackend() {
  ImGuiContext* current = ImGui::GetCurrentContext();
  if (!current || !context_.IsCurrentOnThisThread()) return false;
  if (initialized_for_ == current) return true;
  if (!ImGui_ImplOpenGL3_Init("#version 330")) return false;
  initialized_for_ = current;
  return true;
}

void GLImmediateDrawer::PrepareImGuiFrame() {
  if (EnsureBackend()) ImGui_ImplOpenGL3_NewFrame();
}

void GLImmediateDrawer::RenderImGui(ImDrawData* data) {
  if (!data || !EnsureBackend()) return;
  ImGui_ImplOpenGL3_RenderDrawData(data);
}

void GLImmediateDrawer::ShutdownImGui() {
  ImGuiContext* current = ImGui::GetCurrentContext();
  if (!current || initialized_for_ != current) return;
  // The GL objects can be freed on this thread when it holds the context or no thread does.
  const bool borrowed =
      !context_.IsCurrentOnThisThread() && !context_.IsHeld() && context_.MakeCurrent();
  if (context_.IsCurrentOnThisThread()) {
    ImGui_ImplOpenGL3_Shutdown();
    if (borrowed) context_.ReleaseCurrent();
  } else {
    // Another thread holds the context: its objects go with the context.
    ImGuiIO& io = ImGui::GetIO();
    io.BackendRendererName = nullptr;
    io.BackendRendererUserData = nullptr;
  }
  initialized_for_ = nullptr;
}

std::unique_ptr<ui::ImmediateDrawer> GLImmediateDrawerSource::CreateImmediateDrawer() {
  return std::make_unique<GLImmediateDrawer>(context_);
}

}  // namespace zev::gpu::gl

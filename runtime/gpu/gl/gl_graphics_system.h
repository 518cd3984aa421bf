// The "gl" graphics system: an OpenGL 3.3 core context on the application's window, its
// presenter and its immediate drawers.
#pragma once

#include <memory>

#include "runtime/gpu/gl/gl_context.h"
#include "runtime/gpu/gl/gl_immediate_drawer.h"
#include "runtime/gpu/gl/gl_presenter.h"
#include "runtime/gpu/gl/gl_shader_storage.h"
#include "runtime/gpu/graphics_system.h"

namespace zev::gpu::gl {

class GLGraphicsSystem final : public GraphicsSystem {
 public:
  GLGraphicsSystem();
  ~GLGraphicsSystem() override;

  std::string_view name() const override { return "gl"; }
  // Starts SDL video, checks that the driver has OpenGL and makes windows OpenGL windows.
  // kStatusUnsuccessful with no display, kStatusNotSupported when the driver has no OpenGL;
  // setup_failure() says which, for the caller's one line.
  uint32_t Setup(ui::WindowedAppContext& context) override;
  std::string setup_failure() const override { return setup_failure_; }
  ui::Presenter* presenter() override { return presenter_.get(); }
  ImmediateDrawerSource* immediate_drawer_source() override {
    return presenter_ ? &drawer_source_ : nullptr;
  }
  void InitializeShaderStorage(const std::filesystem::path& cache_root, uint32_t title_id,
                               bool blocking) override;

  GLContext& context() { return context_; }
  GLPresenter* gl_presenter() { return presenter_.get(); }

 private:
  GLContext context_;
  GLImmediateDrawerSource drawer_source_{context_};
  std::unique_ptr<GLPresenter> presenter_;
  // Opened by InitializeShaderStorage; devices made before that start using it once it is open.
  std::shared_ptr<ShaderStorage> shader_storage_ = std::make_shared<ShaderStorage>();
  bool video_started_ = false;
  bool gl_library_loaded_ = false;
  std::string setup_failure_;
};

}  // namespace zev::gpu::gl

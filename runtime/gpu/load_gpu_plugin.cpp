#include "runtime/gpu/load_gpu_plugin.h"

#include "runtime/gpu/gl/gl_graphics_system.h"
#include "runtime/logging/logging.h"

namespace zev::system {
namespace {

uint16_t gpu_log() {
  static const uint16_t id = RegisterLogCategory("gpu");
  return id;
}

}  // namespace

std::unique_ptr<gpu::GraphicsSystem> LoadGpuPlugin(std::string_view name,
                                                   std::string_view backend) {
  if (name == "gl") {
    if (backend != "any" && backend != "gl") {
      ZEV_LOG_ERROR(gpu_log(), "GPU plugin 'gl' has no back end '{}' (it has: gl)", backend);
      return nullptr;
    }
    return std::make_unique<gpu::gl::GLGraphicsSystem>();
  }
  ZEV_LOG_ERROR(gpu_log(), "Unknown GPU plugin '{}' (available: gl)", name);
  return nullptr;
}

}  // namespace zev::system

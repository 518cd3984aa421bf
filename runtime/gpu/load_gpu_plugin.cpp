/*
 * Turns a plugin name into a new graphics system, which the caller owns and still has to set up; a
 * refused name or back end is logged and gives null.
 */
#include "runtime/gpu/load_gpu_plugin.h"

#include "runtime/gpu/device_backend.h"
#include "runtime/gpu/gl/gl_graphics_system.h"
#include "runtime/gpu/record/record_graphics_system.h"
#include "runtime/logging/logging.h"

namespace zev::system {

std::unique_ptr<gpu::GraphicsSystem> LoadGpuPlugin(std::string_view name,
                                                   std::string_view backend) {
  if (name == "gl") {
    if (backend != "any" && backend != "gl") {
      ZEV_LOG_ERROR(gpu::GpuLogCategory(), "GPU plugin 'gl' has no back end '{}' (it has: gl)",
                    backend);
      return nullptr;
    }
    return std::make_unique<gpu::gl::GLGraphicsSystem>();
  }
  // The back end is not looked at here, so "record" succeeds with whatever back end name is
  // passed.
  if (name == "record") {
    // Every device call logged as text, nothing drawn: for tests of the whole program.
    return std::make_unique<gpu::record::RecordGraphicsSystem>();
  }
  ZEV_LOG_ERROR(gpu::GpuLogCategory(), "Unknown GPU plugin '{}' (available: gl, record)", name);
  return nullptr;
}

}  // namespace zev::system

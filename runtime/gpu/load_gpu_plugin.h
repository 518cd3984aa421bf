// Loads a graphics system by plugin name.
#pragma once

#include <memory>
#include <string_view>

#include "runtime/gpu/graphics_system.h"

namespace zev::system {

// "gl" gives the OpenGL graphics system. Any other name gives none and logs an error naming the
// plugin and the names that exist. backend narrows the choice within a plugin; "any" takes the
// plugin's default.
std::unique_ptr<gpu::GraphicsSystem> LoadGpuPlugin(std::string_view name,
                                                   std::string_view backend = "any");

}  // namespace zev::system

#include "world/world_finite_check.h"

#include <cmath>

#include "foundation/diag.h"
#include "runtime/kernel/log.h"
#include "world/grid_model.h"
#include "world/particle_frame.h"
#include "world/particles.h"

namespace title {

namespace {

bool reported = false;

bool report(const char* what, int32_t index) {
  if (!reported) {
    reported = true;
    TITLE_LOG_ERROR(title_log_category(), "non-finite %s at index %d", what, index);
  }
  return false;
}

}  // namespace

bool world_values_finite() {
  if (grid_points != nullptr) {
    for (int32_t i = 0; i < kGridPointCount; ++i) {
      const float* p = grid_points[i].position[grid_parity];
      if (!std::isfinite(p[0]) || !std::isfinite(p[1])) return report("grid position", i);
    }
  }
  for (uint32_t w = 0; w < kParticleWorkers; ++w) {
    const D3DVertexBuffer* lines =
        particle_line_buffers[(particle_frame_index % kFrameSlots) * kParticleWorkers + w];
    if (lines == nullptr || lines->data == nullptr) continue;
    const auto* f = reinterpret_cast<const float*>(lines->data);
    const int32_t floats = 4 * 8 * particle_counts[w];
    for (int32_t i = 0; i < floats; ++i) {
      if (!std::isfinite(f[i])) return report("particle line vertex float", i);
    }
  }
  return true;
}

}  // namespace title

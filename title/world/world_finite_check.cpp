#include "world/world_finite_check.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "foundation/diag.h"
#include "runtime/kernel/log.h"
#include "world/grid.h"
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

// Four floats' bits at once (the compiler's vector extension: one SSE register on x86-64).
typedef uint32_t Words4 __attribute__((vector_size(16)));

// The first non-finite float of a vertex buffer's first `floats`, or -1. A full particle pool is
// a million floats a frame: four at a time, the exponent bits are tested for all ones (an
// infinity or a NaN) without a branch, and only a block where one was seen is searched for the
// index.
int32_t FirstNonFinite(const D3DVertexBuffer* buffer, int32_t floats) {
  if (buffer == nullptr || buffer->data == nullptr) return -1;
  constexpr uint32_t kExponent = 0x7f800000u;
  constexpr int32_t kBlock = 1024;
  const auto* f = reinterpret_cast<const float*>(buffer->data);
  const Words4 exponent = {kExponent, kExponent, kExponent, kExponent};
  int32_t start = 0;
  for (; start + kBlock <= floats; start += kBlock) {
    Words4 seen = {0, 0, 0, 0};
    for (int32_t i = 0; i < kBlock; i += 4) {
      Words4 words;
      std::memcpy(&words, f + start + i, sizeof words);
      seen |= (words & exponent) == exponent;
    }
    if ((seen[0] | seen[1] | seen[2] | seen[3]) == 0) continue;
    for (int32_t i = start; i < start + kBlock; ++i) {
      if (!std::isfinite(f[i])) return i;
    }
  }
  for (int32_t i = start; i < floats; ++i) {
    if (!std::isfinite(f[i])) return i;
  }
  return -1;
}

}  // namespace

bool world_values_finite() {
  if (grid_points != nullptr) {
    for (int32_t i = 0; i < kGridPointCount; ++i) {
      const float* p = grid_points[i].position[grid_parity];
      if (!std::isfinite(p[0]) || !std::isfinite(p[1])) return report("grid position", i);
    }
  }
  const uint32_t slot = grid_frame_index % kFrameSlots;
  constexpr int32_t kFloatsPerVertex = kGridVertexStride / sizeof(float);
  if (const int32_t i = FirstNonFinite(grid_line_buffers[slot], kGridLineVertices * kFloatsPerVertex);
      i >= 0) {
    return report("grid line vertex float", i);
  }
  if (const int32_t i = FirstNonFinite(grid_mesh_buffers[slot], kGridPointCount * kFloatsPerVertex);
      i >= 0) {
    return report("grid point vertex float", i);
  }
  for (uint32_t w = 0; w < kParticleWorkers; ++w) {
    const D3DVertexBuffer* lines =
        particle_line_buffers[(particle_frame_index % kFrameSlots) * kParticleWorkers + w];
    if (const int32_t i = FirstNonFinite(lines, 4 * 8 * particle_counts[w]); i >= 0) {
      return report("particle line vertex float", i);
    }
  }
  return true;
}

}  // namespace title

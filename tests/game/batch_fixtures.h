// The frame's quad batches opened for a draw test: drawings land in them and a test reads back
// how many glow lines went into the object pair.
#pragma once

#include "render/batch/quad_batch.h"
#include "render/batch/vertex_ring.h"

namespace prismora::test {

// Empties every batch and opens it again for drawing.
inline void ReopenBatches() {
  for (title::QuadBatch* b : title::global_quad_batches) {
    title::quad_batch_reset(*b);
    title::quad_batch_begin(*b);
  }
}

// Empties every batch, leaving it closed.
inline void CloseBatches() {
  for (title::QuadBatch* b : title::global_quad_batches) title::quad_batch_reset(*b);
}

// Glow lines drawn into the object pair since the batches were last opened (four core vertices
// each).
inline uint32_t ObjectGlowLines() { return title::object_glow_core_batch.used / 4; }

}  // namespace prismora::test

// The ring of vertex buffers that every quad batch takes its chunks from. Made once at start-up;
// nothing is allocated per frame. A buffer handed to a batch stays held until that batch is
// reset, and the ring never hands a held buffer out again: when every buffer is held (more chunks
// in one frame than the ring has buffers) the ring grows by one buffer. The buffer handed out is
// the one given back last: a frame writes the memory the previous frame wrote, still in the
// processor's cache, and the buffers a frame never needs are never touched (the system maps
// their pages only when written).
#pragma once

#include <cstdint>

#include "runtime/gpu/device.h"

namespace title {

struct VertexRingEntry {
  D3DVertexBuffer* buffer;
  bool held;  // handed to a batch that has not been reset since
};

// Creates the ring's buffers in ring order. False, with a log line naming the buffer, when one
// cannot be made: the caller treats that as a failed start-up.
bool vertex_ring_create();

// The entry given back last (the ring's first entries first after creation), marked held. Null,
// with a log line, when the ring would have to grow and the new buffer cannot be made.
VertexRingEntry* vertex_ring_next();

// Gives a held entry back to the rotation.
void vertex_ring_release(VertexRingEntry* entry);

// Buffers in the ring (kVertexRingSize after creation, more once it has grown).
uint32_t vertex_ring_size();

// Frees every buffer and empties the ring, for tests and tools that make more than one device.
// The title never calls it.
void vertex_ring_destroy();

}  // namespace title

#include "render/batch/vertex_ring.h"

#include <memory>
#include <vector>

#include "runtime/kernel/log.h"
#include "render/device/physical_resources.h"
#include "render/device/render_constants.h"
#include "render/device/render_log.h"

namespace title {

namespace {

// Entries are separate objects so that a batch's reference to one survives the ring's growth.
std::vector<std::unique_ptr<VertexRingEntry>> vertex_ring;
uint32_t vertex_ring_index = 0;

std::unique_ptr<VertexRingEntry> make_entry() {
  D3DVertexBuffer* buffer = vertex_buffer_create_physical(kVertexRingBufferBytes);
  if (buffer == nullptr) return nullptr;
  return std::make_unique<VertexRingEntry>(VertexRingEntry{buffer, false});
}

}  // namespace

bool vertex_ring_create() {
  vertex_ring.reserve(kVertexRingSize);
  for (uint32_t i = 0; i < kVertexRingSize; ++i) {
    auto entry = make_entry();
    if (entry == nullptr) {
      TITLE_LOG_ERROR(render_log_category(),
                      "vertex ring: cannot create buffer %u of %u (%u bytes)", i, kVertexRingSize,
                      kVertexRingBufferBytes);
      return false;
    }
    vertex_ring.push_back(std::move(entry));
  }
  return true;
}

VertexRingEntry* vertex_ring_next() {
  if (vertex_ring_index >= vertex_ring.size()) vertex_ring_index = 0;
  if (vertex_ring.empty() || vertex_ring[vertex_ring_index]->held) {
    // Every buffer ahead may still be read by an undrawn chunk: add one here rather than
    // refilling it.
    auto entry = make_entry();
    if (entry == nullptr) {
      TITLE_LOG_ERROR(render_log_category(),
                      "vertex ring: cannot grow past %zu buffers (%u bytes each)",
                      vertex_ring.size(), kVertexRingBufferBytes);
      return nullptr;
    }
    vertex_ring.insert(vertex_ring.begin() + vertex_ring_index, std::move(entry));
  }
  VertexRingEntry* entry = vertex_ring[vertex_ring_index].get();
  vertex_ring_index = (vertex_ring_index + 1) % static_cast<uint32_t>(vertex_ring.size());
  entry->held = true;
  return entry;
}

void vertex_ring_release(VertexRingEntry* entry) {
  if (entry != nullptr) entry->held = false;
}

uint32_t vertex_ring_size() { return static_cast<uint32_t>(vertex_ring.size()); }

void vertex_ring_destroy() {
  for (auto& entry : vertex_ring) {
    void* memory = entry->buffer->data;
    D3DResource_Release(entry->buffer);
    XPhysicalFree(memory);
  }
  vertex_ring.clear();
  vertex_ring_index = 0;
}

}  // namespace title

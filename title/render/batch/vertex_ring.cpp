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
// The entries not held, the one to hand out next last. Its capacity follows the ring's, so
// giving an entry back never allocates.
std::vector<VertexRingEntry*> vertex_ring_free;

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
  vertex_ring_free.reserve(kVertexRingSize);
  for (uint32_t i = kVertexRingSize; i > 0; --i) vertex_ring_free.push_back(vertex_ring[i - 1].get());
  return true;
}

VertexRingEntry* vertex_ring_next() {
  if (vertex_ring_free.empty()) {
    // Every buffer may still be read by an undrawn chunk: add one rather than refill one.
    auto entry = make_entry();
    if (entry == nullptr) {
      TITLE_LOG_ERROR(render_log_category(),
                      "vertex ring: cannot grow past %zu buffers (%u bytes each)",
                      vertex_ring.size(), kVertexRingBufferBytes);
      return nullptr;
    }
    vertex_ring.push_back(std::move(entry));
    vertex_ring_free.reserve(vertex_ring.capacity());
    vertex_ring_free.push_back(vertex_ring.back().get());
  }
  VertexRingEntry* entry = vertex_ring_free.back();
  vertex_ring_free.pop_back();
  entry->held = true;
  return entry;
}

void vertex_ring_release(VertexRingEntry* entry) {
  if (entry == nullptr || !entry->held) return;
  entry->held = false;
  vertex_ring_free.push_back(entry);
}

uint32_t vertex_ring_size() { return static_cast<uint32_t>(vertex_ring.size()); }

void vertex_ring_destroy() {
  for (auto& entry : vertex_ring) {
    void* memory = entry->buffer->data;
    D3DResource_Release(entry->buffer);
    XPhysicalFree(memory);
  }
  vertex_ring.clear();
  vertex_ring_free.clear();
}

}  // namespace title

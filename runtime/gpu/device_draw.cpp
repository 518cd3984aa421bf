// Stream sources, index sources and the draw calls, plain, indexed and inline.
#include <algorithm>
#include <cstring>
#include <limits>

#include "runtime/gpu/device_calls.h"
#include "runtime/logging/logging.h"

namespace zev::gpu {

const LinkedProgram* FindOrLinkProgram(D3DDevice* device, D3DVertexShader* vs, D3DPixelShader* ps,
                                       const D3DVertexDeclaration* declaration);

namespace {

// Inline blocks larger than this are refused: the title's largest is far below it.
constexpr uint64_t kMaxInlineBytes = 16ull << 20;

// The range test relies on the words from the point list to the triangle strip being consecutive;
// the rectangle and quad lists lie apart and are tested by name.
bool KnownPrimitive(uint32_t t) {
  return (t >= D3DPT_POINTLIST && t <= D3DPT_TRIANGLESTRIP) || t == D3DPT_RECTLIST ||
         t == D3DPT_QUADLIST;
}

// Vertices per primitive must divide the count for the list types.
bool CountFits(uint32_t type, uint32_t count) {
  // A count of 0 passes here for all types, so the callers deal with empty draws themselves.
  // Points, strips and fans take any count.
  switch (type) {
    case D3DPT_LINELIST: return count % 2 == 0;
    case D3DPT_TRIANGLELIST: return count % 3 == 0;
    case D3DPT_RECTLIST: return count % 3 == 0;
    case D3DPT_QUADLIST: return count % 4 == 0;
    default: return true;
  }
}

// The program for the bound shaders, or null (refused and logged once at `site`).
const LinkedProgram* BoundProgram(D3DDevice* device, const char* site) {
  // The draw calls all come through here before they touch vertex data. Null means the refusal is
  // already logged, so a caller just returns.
  auto& s = *device->state;
  if (s.vertex_shader == nullptr || s.pixel_shader == nullptr || s.declaration == nullptr) {
    LogRefusedOnce(site, "draw with no program bound");
    return nullptr;
  }
  const LinkedProgram* p = FindOrLinkProgram(device, s.vertex_shader, s.pixel_shader,
                                             s.declaration);
  if (p == nullptr) {
    LogRefusedOnce(site, fmt::format("draw with a program that failed to link ({} + {})",
                                     s.vertex_shader->label, s.pixel_shader->label));
  }
  return p;
}

// The largest byte the declaration reads inside one vertex.
uint32_t DeclarationSpan(const D3DVertexDeclaration& decl) {
  // Types other than FLOAT1 to FLOAT3 count as 16 bytes. A FLOAT3 at offset 0 and a FLOAT2 at
  // offset 12 give max(12, 20) = 20. An empty declaration gives 0.
  uint32_t span = 0;
  for (const auto& e : decl.elements) {
    uint32_t n = 4;
    if (e.Type == D3DDECLTYPE_FLOAT1) n = 1;
    if (e.Type == D3DDECLTYPE_FLOAT2) n = 2;
    if (e.Type == D3DDECLTYPE_FLOAT3) n = 3;
    span = std::max<uint32_t>(span, e.Offset + n * 4);
  }
  return span;
}

// Rebases `indices` so that the lowest becomes 0; `lowest` and `highest` get the vertex numbers
// they read before. The rebased indices do not depend on the draw's base vertex, which moves both
// ends alike.
void RebaseToLowest(std::vector<uint32_t>& indices, int64_t* lowest, int64_t* highest) {
  // Indices {7, 5, 9} give lowest 5 and highest 9 and become {2, 0, 4}. The list must not be
  // empty, or both ends keep their starting extremes; the caller returns on a zero index count
  // before it gets here.
  int64_t lo = std::numeric_limits<int64_t>::max();
  int64_t hi = std::numeric_limits<int64_t>::min();
  for (uint32_t v : indices) {
    lo = std::min<int64_t>(lo, v);
    hi = std::max<int64_t>(hi, v);
  }
  for (uint32_t& v : indices) v = static_cast<uint32_t>(v - lo);
  *lowest = lo;
  *highest = hi;
}

}  // namespace
}  // namespace zev::gpu

using namespace zev::gpu;

void D3DDevice_SetStreamSource(D3DDevice* device, uint32_t stream, D3DVertexBuffer* buffer,
                               uint32_t offset, uint32_t stride, uint32_t flags) {
  (void)flags;
  if (!ValidDevice(device, "D3DDevice_SetStreamSource")) return;
  CallLog(device, "D3DDevice_SetStreamSource {} {} {} {}", stream, ResourceName(buffer), offset,
          stride);
  // Unbinding (no buffer) passes stride 0, as the frame's object fill does.
  if (stream != 0 || (stride == 0 && buffer != nullptr) || stride > 256) {
    // A refused call leaves the earlier binding in place. Stream 0 is the one stream supported,
    // and strides run up to 256 bytes.
    LogRefusedOnce("D3DDevice_SetStreamSource",
                   fmt::format("stream {} stride {}", stream, stride));
    return;
  }
  auto& src = device->state->stream;
  Hold(&src.buffer, buffer);
  // The offset is not checked here: the draws from a buffer test it, together with their own
  // vertex range, against the buffer's length.
  src.offset = offset;
  src.stride = stride;
}

void D3DDevice_SetIndices(D3DDevice* device, D3DIndexBuffer* buffer) {
  if (!ValidDevice(device, "D3DDevice_SetIndices")) return;
  CallLog(device, "D3DDevice_SetIndices {}", ResourceName(buffer));
  // Null is accepted and unbinds; an indexed draw made after that is refused when it finds no
  // index source.
  Hold(&device->state->indices, buffer);
}

void D3DDevice_DrawVertices(D3DDevice* device, uint32_t type, uint32_t start, uint32_t count) {
  constexpr const char* kSite = "D3DDevice_DrawVertices";
  if (!ValidDevice(device, kSite)) return;
  CallLog(device, "{} {} {} {}", kSite, type, start, count);
  auto& s = *device->state;
  if (!KnownPrimitive(type) || !CountFits(type, count)) {
    LogRefusedOnce(kSite, fmt::format("primitive type {} with {} vertices", type, count));
    return;
  }
  // This must come before the range arithmetic below, where count - 1 would wrap for a count of 0.
  if (count == 0) return;
  const LinkedProgram* program = BoundProgram(device, kSite);
  if (program == nullptr) return;
  const StreamSource& src = s.stream;
  if (src.buffer == nullptr || src.buffer->data == nullptr) {
    LogRefusedOnce(kSite, "draw with no stream source");
    return;
  }
  // Widening before the multiplication keeps a large start from wrapping in 32 bits and passing
  // the range test.
  const uint64_t first = src.offset + static_cast<uint64_t>(start) * src.stride;
  // The last vertex needs just the bytes the declaration reads, not a whole stride: 3 vertices of
  // stride 32 and span 20 need 2 * 32 + 20 = 84 bytes, not 96.
  const uint64_t bytes = static_cast<uint64_t>(count - 1) * src.stride +
                         std::max(DeclarationSpan(*s.declaration), 1u);
  if (first + bytes > src.buffer->length || DeclarationSpan(*s.declaration) > src.stride) {
    LogRefusedOnce(kSite, fmt::format("vertices {}..{} outside {} ({} bytes, stride {})", start,
                                      static_cast<uint64_t>(start) + count,
                                      ResourceName(src.buffer), src.buffer->length, src.stride));
    return;
  }
  DrawCall d;
  d.primitive_type = type;
  d.vertex_count = count;
  d.stride = src.stride;
  d.vertices = src.buffer->data + first;
  d.vertex_bytes = static_cast<size_t>(count) * src.stride;
  // A whole stride for the last vertex may run past the buffer's end although the draw is valid.
  // With 84 bytes left in the example above, the size drops from 96 to 84.
  if (first + d.vertex_bytes > src.buffer->length) d.vertex_bytes = static_cast<size_t>(bytes);
  d.source_buffer_id = src.buffer->id;
  d.source_offset = static_cast<size_t>(first);
  // Whether the frame is drawn is asked last, so a bad call is refused and logged on skipped
  // frames too.
  if (FrameDrawn(device)) device->backend->Draw(*device, d, *program);
}

void D3DDevice_DrawIndexedVertices(D3DDevice* device, uint32_t type, int32_t base_vertex,
                                   uint32_t start_index, uint32_t index_count) {
  constexpr const char* kSite = "D3DDevice_DrawIndexedVertices";
  if (!ValidDevice(device, kSite)) return;
  CallLog(device, "{} {} {} {} {}", kSite, type, base_vertex, start_index, index_count);
  auto& s = *device->state;
  // Rectangle lists are accepted by the plain and inline draws but not with indices.
  if (!KnownPrimitive(type) || !CountFits(type, index_count) || type == D3DPT_RECTLIST) {
    LogRefusedOnce(kSite, fmt::format("primitive type {} with {} indices", type, index_count));
    return;
  }
  if (index_count == 0) return;
  const LinkedProgram* program = BoundProgram(device, kSite);
  if (program == nullptr) return;
  const StreamSource& src = s.stream;
  D3DIndexBuffer* ib = s.indices;
  if (src.buffer == nullptr || src.buffer->data == nullptr || ib == nullptr ||
      ib->data == nullptr) {
    LogRefusedOnce(kSite, "indexed draw with no stream or index source");
    return;
  }
  // Formats other than INDEX16 are read as 32-bit indices.
  const uint32_t index_size = ib->format == D3DFMT_INDEX16 ? 2 : 4;
  // The sum is taken in 64 bits so that it cannot wrap, and the division drops a trailing partial
  // index.
  if (static_cast<uint64_t>(start_index) + index_count > ib->length / index_size) {
    LogRefusedOnce(kSite, fmt::format("indices {}..{} outside {} ({} indices)", start_index,
                                      static_cast<uint64_t>(start_index) + index_count,
                                      ResourceName(ib), ib->length / index_size));
    return;
  }
  // Indices as the draw reads them: quads come from the triangles built at unlock.
  const bool quads = type == D3DPT_QUADLIST;
  // Each quad's 4 indices became 6 triangle indices, so 600 entries cover 600 * 4 / 6 = 400
  // indices; an empty list covers none. The start must be a multiple of 4 to land on the first
  // entry of a quad.
  if (quads && (start_index % 4 != 0 || ib->quad_triangles.size() * 4 / 6 <
                                            static_cast<size_t>(start_index) + index_count)) {
    LogRefusedOnce(kSite, "quad list indices not on a quad boundary or never unlocked");
    return;
  }
  const std::vector<uint32_t>* indices = &s.scratch_indices;
  int64_t lo = 0;
  int64_t hi = 0;
  if (quads) {
    D3DIndexBuffer::DrawnQuads& drawn = ib->drawn_quads;
    // The generation is read once, before the copy. If it moves on during the copy, the older
    // value is stored as the key and the next draw rebuilds the list.
    const uint64_t generation = ib->generation.load(std::memory_order_acquire);
    // The index buffer remembers one rebased range. Repeating a draw reuses it, while a new
    // generation, start or count replaces it. The base vertex is not part of the key because it is
    // added to the local range afterwards.
    if (drawn.generation != generation || drawn.start != start_index ||
        drawn.count != index_count) {
      // A start of 8 and a count of 8 copy 12 entries from entry 12: two quads, skipping the first
      // two.
      const uint32_t* tri = ib->quad_triangles.data() + static_cast<size_t>(start_index) / 4 * 6;
      drawn.indices.assign(tri, tri + static_cast<size_t>(index_count) / 4 * 6);
      RebaseToLowest(drawn.indices, &drawn.lowest, &drawn.highest);
      drawn.generation = generation;
      drawn.start = start_index;
      drawn.count = index_count;
    }
    indices = &drawn.indices;
    lo = drawn.lowest;
    hi = drawn.highest;
  } else {
    // This vector is shared by the device's non-quad indexed draws and overwritten by the next
    // one; reusing it keeps its capacity from draw to draw.
    auto& out = s.scratch_indices;
    out.resize(index_count);
    for (uint32_t i = 0; i < index_count; ++i) {
      const size_t at = static_cast<size_t>(start_index) + i;
      out[i] = index_size == 2 ? reinterpret_cast<const uint16_t*>(ib->data)[at]
                               : reinterpret_cast<const uint32_t*>(ib->data)[at];
    }
    RebaseToLowest(out, &lo, &hi);
  }
  // The base vertex may be negative, hence the signed 64-bit range. It is added to the locals, not
  // to the cached lowest and highest, which must stay valid for a draw with another base.
  lo += base_vertex;
  hi += base_vertex;
  const uint64_t span = DeclarationSpan(*s.declaration);
  // The negative test comes first because the casts to unsigned that follow need a non-negative
  // range; hi is at least lo, so testing lo is enough. As in the plain draw, the last vertex needs
  // just its span.
  if (lo < 0 || span > src.stride ||
      src.offset + static_cast<uint64_t>(hi) * src.stride + span > src.buffer->length) {
    LogRefusedOnce(kSite, fmt::format("indexed vertices {}..{} outside {}", lo, hi,
                                      ResourceName(src.buffer)));
    return;
  }
  const uint64_t first = src.offset + static_cast<uint64_t>(lo) * src.stride;
  DrawCall d;
  d.primitive_type = type;
  // The back end gets the vertices from lowest to highest, not the whole buffer. For vertices 5 to
  // 9 with stride 32 and span 20, that is 5 vertices and 4 * 32 + 20 = 148 bytes, starting at
  // vertex 5, which the rebased indices call 0.
  d.vertex_count = static_cast<uint32_t>(hi - lo + 1);
  d.stride = src.stride;
  d.vertices = src.buffer->data + first;
  d.vertex_bytes = static_cast<size_t>(hi - lo) * src.stride + span;
  d.indices = indices->data();
  // For quads this is the triangle index count, 12 for an index_count of 8, while primitive_type
  // still says quad list. A back end must read indexed quads as triangles.
  d.index_count = static_cast<uint32_t>(indices->size());
  d.indexed = true;
  d.source_buffer_id = src.buffer->id;
  d.source_offset = static_cast<size_t>(first);
  if (FrameDrawn(device)) device->backend->Draw(*device, d, *program);
}

void* D3DDevice_BeginVertices(D3DDevice* device, uint32_t type, uint32_t count, uint32_t stride) {
  constexpr const char* kSite = "D3DDevice_BeginVertices";
  if (!ValidDevice(device, kSite)) return nullptr;
  CallLog(device, "{} {} {} {}", kSite, type, count, stride);
  auto& s = *device->state;
  const uint64_t bytes = static_cast<uint64_t>(count) * stride;
  // A second Begin is refused without touching the open block, so the pointer handed out earlier
  // stays good.
  if (s.inline_open || !KnownPrimitive(type) || count == 0 || !CountFits(type, count) ||
      stride == 0 || stride > 256 || bytes > kMaxInlineBytes) {
    LogRefusedOnce(kSite, fmt::format("type {} count {} stride {}{}", type,
                                      static_cast<int32_t>(count), stride,
                                      s.inline_open ? " while a block is open" : ""));
    return nullptr;
  }
  s.inline_open = true;
  s.inline_type = type;
  s.inline_count = count;
  s.inline_stride = stride;
  // The block is zeroed, so vertices the caller leaves unwritten read as zeros. The returned
  // pointer stays valid until the next accepted BeginVertices, whose assign may move the storage.
  s.inline_data.assign(static_cast<size_t>(bytes), 0);
  return s.inline_data.data();
}

void D3DDevice_EndVertices(D3DDevice* device) {
  constexpr const char* kSite = "D3DDevice_EndVertices";
  if (!ValidDevice(device, kSite)) return;
  CallLog(device, kSite);
  auto& s = *device->state;
  if (!s.inline_open) {
    LogRefusedOnce(kSite, "EndVertices without BeginVertices");
    return;
  }
  // The block is closed before the checks below, so a refused draw does not keep later
  // BeginVertices calls from succeeding.
  s.inline_open = false;
  const LinkedProgram* program = BoundProgram(device, kSite);
  if (program == nullptr) return;
  // The stride is checked here and not at BeginVertices because the declaration may be set between
  // the two calls.
  if (DeclarationSpan(*s.declaration) > s.inline_stride) {
    LogRefusedOnce(kSite, "declaration reads past the inline stride");
    return;
  }
  DrawCall d;
  d.primitive_type = s.inline_type;
  d.vertex_count = s.inline_count;
  d.stride = s.inline_stride;
  d.vertices = s.inline_data.data();
  d.vertex_bytes = s.inline_data.size();
  d.is_inline = true;
  if (FrameDrawn(device)) device->backend->Draw(*device, d, *program);
}

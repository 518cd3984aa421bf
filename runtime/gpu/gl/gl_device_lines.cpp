// OpenGL back end: lines wider than one pixel become quads, built on the CPU at draw time. Core
// profiles only promise a line width of 1, so the width is applied in the bound target's pixels.
#include <cmath>
#include <cstring>

#include "runtime/gpu/gl/gl_device_internal.h"

namespace zev::gpu::gl {
namespace {

struct Position {
  float v[4] = {0, 0, 0, 1};
};

Position ReadPosition(const uint8_t* vertex, const LinePositionLayout& layout) {
  Position p;
  std::memcpy(p.v, vertex + layout.offset, static_cast<size_t>(layout.components) * 4);
  return p;
}

void WriteOffsetCopy(const DrawCall& d, uint32_t index, const LinePositionLayout& layout,
                     const Position& p, float dx, float dy, uint8_t* out) {
  CopyDrawVertex(d, index, out);
  const float xy[2] = {p.v[0] + dx, p.v[1] + dy};
  std::memcpy(out + layout.offset, xy, layout.components >= 2 ? 8 : 4);
}

}  // namespace

uint32_t ExpandWideLines(const DrawCall& d, const LinePositionLayout& layout, float width,
                         std::vector<uint8_t>* out) {
  out->clear();
  if (d.primitive_type != D3DPT_LINELIST && d.primitive_type != D3DPT_LINESTRIP) return 0;
  if (layout.components < 2 || layout.offset + layout.components * 4u > d.stride) return 0;
  // Endpoint indices into d.vertices, in draw order.
  const uint32_t n = d.indexed ? d.index_count : d.vertex_count;
  auto vertex_index = [&](uint32_t i) { return d.indexed ? d.indices[i] : i; };
  const bool strip = d.primitive_type == D3DPT_LINESTRIP;
  const uint32_t segments = strip ? (n > 0 ? n - 1 : 0) : n / 2;
  out->resize(static_cast<size_t>(segments) * 4 * d.stride);
  uint32_t written = 0;
  for (uint32_t s = 0; s < segments; ++s) {
    const uint32_t i0 = vertex_index(strip ? s : 2 * s);
    const uint32_t i1 = vertex_index(strip ? s + 1 : 2 * s + 1);
    if (i0 >= d.vertex_count || i1 >= d.vertex_count) continue;
    const uint8_t* v0 = d.vertices + static_cast<size_t>(i0) * d.stride;
    const uint8_t* v1 = d.vertices + static_cast<size_t>(i1) * d.stride;
    const Position p0 = ReadPosition(v0, layout);
    const Position p1 = ReadPosition(v1, layout);
    const float w0 = p0.v[3];
    const float w1 = p1.v[3];
    // Behind the eye: no pixel-space direction exists, and GL would clip the segment anyway.
    if (!(w0 > 0.0f) || !(w1 > 0.0f)) continue;
    const float dx = (p1.v[0] / w1 - p0.v[0] / w0) * layout.pixel_scale_x;
    const float dy = (p1.v[1] / w1 - p0.v[1] / w0) * layout.pixel_scale_y;
    const float length = std::sqrt(dx * dx + dy * dy);
    if (!(length > 0.0f) || !std::isfinite(length)) continue;
    // Half the width along the pixel-space normal, back in the position's own units; scaled by
    // each endpoint's w so z and w (the clip-depth convention) are untouched.
    const float nx = -dy / length * width * 0.5f / layout.pixel_scale_x;
    const float ny = dx / length * width * 0.5f / layout.pixel_scale_y;
    uint8_t* q = out->data() + static_cast<size_t>(written) * 4 * d.stride;
    WriteOffsetCopy(d, i0, layout, p0, nx * w0, ny * w0, q);
    WriteOffsetCopy(d, i1, layout, p1, nx * w1, ny * w1, q + d.stride);
    WriteOffsetCopy(d, i1, layout, p1, -nx * w1, -ny * w1, q + 2 * d.stride);
    WriteOffsetCopy(d, i0, layout, p0, -nx * w0, -ny * w0, q + 3 * d.stride);
    ++written;
  }
  out->resize(static_cast<size_t>(written) * 4 * d.stride);
  return written * 4;
}

}  // namespace zev::gpu::gl

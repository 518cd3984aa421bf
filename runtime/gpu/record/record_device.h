// The recording device: logs one stable text line per console call and keeps, for every draw, its
// vertices and the state in force, so tests can check what the title asked for without a GPU.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "runtime/gpu/device_backend.h"

namespace zev::gpu::record {

struct DrawRecord {
  uint32_t primitive_type = 0;
  uint32_t vertex_count = 0;
  uint32_t stride = 0;
  bool is_inline = false;
  uint32_t source_buffer_id = 0;  // 0 for inline vertices
  size_t upload_offset = 0;       // bytes of the source buffer the draw reads
  size_t upload_bytes = 0;
  std::vector<uint8_t> vertices;  // the bytes read, first vertex first
  std::vector<uint32_t> indices;  // rebased; triangles for an indexed quad list
  uint32_t blend = 0;
  bool viewport_enable = true;
  bool point_sprite_enable = false;
  float point_size = 1.0f;
  float line_width = 1.0f;
  uint32_t render_target_id = 0;
  std::array<uint32_t, kD3DSamplerCount> texture_ids{};
  std::string vertex_shader;  // labels
  std::string pixel_shader;
  std::array<float, kD3DConstantRegisters * 4> vertex_constants{};
  std::array<float, kD3DConstantRegisters * 4> pixel_constants{};

  // Vertex i's float at byte offset `offset` inside the vertex.
  float Float(uint32_t vertex, uint32_t offset) const;
};

class Recording {
 public:
  std::vector<std::string> lines;
  std::vector<DrawRecord> draws;
  uint32_t resolves = 0;
  uint32_t presents = 0;
  uint32_t overlay_presents = 0;  // frames not drawn, shown as overlays alone
};

// A recording back end; its recording stays reachable through `recording` after the device
// takes the back end.
std::unique_ptr<DeviceBackend> CreateRecordingBackend(std::shared_ptr<Recording> recording);

}  // namespace zev::gpu::record

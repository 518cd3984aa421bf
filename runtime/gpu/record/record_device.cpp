/*
 * Stands in for a GPU by writing what the device is asked to do into a shared Recording.
 * Initialize routes the device's call log into its lines, Draw appends a full copy of the draw and
 * its state, and resolves and presents are only counted. Nothing is rendered, and the Recording
 * can outlive both back end and device.
 */
#include "runtime/gpu/record/record_device.h"

#include <cstring>

#include <fmt/format.h>

namespace zev::gpu::record {
namespace {

class RecordingBackend final : public DeviceBackend {
 public:
  explicit RecordingBackend(std::shared_ptr<Recording> r) : rec_(std::move(r)) {}

  const char* Name() const override { return "record"; }

  int32_t Initialize(D3DDevice& device) override {
    // The log callback gets its own shared reference through this local; capturing the member
    // would capture this and tie the callback to the back end's lifetime.
    auto rec = rec_;
    device.state->call_log = [rec](const std::string& line) { rec->lines.push_back(line); };
    return D3D_OK;
  }
  bool CompileShader(D3DResource&, const std::string&, const std::string& source,
                     bool) override {
    return !source.empty();
  }
  bool LinkProgram(LinkedProgram&, const D3DVertexDeclaration*) override { return true; }
  bool CreateSurfaceStorage(D3DSurface&) override { return true; }
  void Clear(D3DDevice&, uint32_t, const float*) override {}

  void Draw(D3DDevice& device, const DrawCall& d, const LinkedProgram& program) override {
    const auto& s = *device.state;
    DrawRecord r;
    r.primitive_type = d.primitive_type;
    r.vertex_count = d.vertex_count;
    r.stride = d.stride;
    r.is_inline = d.is_inline;
    r.source_buffer_id = d.source_buffer_id;
    r.upload_offset = d.source_offset;
    r.upload_bytes = d.vertex_bytes;
    // Copied by value, so the record still holds these bytes after the title refills its buffer.
    r.vertices.assign(d.vertices, d.vertices + d.vertex_bytes);
    // A draw without indices leaves the list empty.
    if (d.indexed) r.indices.assign(d.indices, d.indices + d.index_count);
    r.blend = s.blend[0];
    r.viewport_enable = s.viewport_enable;
    r.point_sprite_enable = s.point_sprite_enable;
    r.point_size = s.point_size;
    r.line_width = s.line_width;
    r.render_target_id = s.render_target != nullptr ? s.render_target->id : 0;
    // Id 0 marks a sampler with no texture bound, as it does for a missing render target above.
    for (uint32_t i = 0; i < kD3DSamplerCount; ++i) {
      r.texture_ids[i] = s.samplers[i].texture != nullptr ? s.samplers[i].texture->id : 0;
    }
    r.vertex_shader = program.vertex_shader->label;
    r.pixel_shader = program.pixel_shader->label;
    r.vertex_constants = s.vertex_constants;
    r.pixel_constants = s.pixel_constants;
    rec_->draws.push_back(std::move(r));
  }

  void Resolve(D3DDevice&, const ResolveCall&) override { ++rec_->resolves; }
  bool Present(D3DDevice&, D3DTexture&) override {
    ++rec_->presents;
    return false;
  }
  bool PresentOverlays(D3DDevice&) override {
    ++rec_->overlay_presents;
    return false;
  }

 private:
  std::shared_ptr<Recording> rec_;
};

}  // namespace

// With a stride of 16, vertex 2 at offset 4 reads bytes 36 to 39, so at least 40 must be recorded;
// a read past the end gives 0. memcpy is used because the bytes need not be aligned for a float.
float DrawRecord::Float(uint32_t vertex, uint32_t offset) const {
  float f = 0.0f;
  const size_t at = static_cast<size_t>(vertex) * stride + offset;
  if (at + 4 <= vertices.size()) std::memcpy(&f, vertices.data() + at, 4);
  return f;
}

std::unique_ptr<DeviceBackend> CreateRecordingBackend(std::shared_ptr<Recording> recording) {
  return std::make_unique<RecordingBackend>(std::move(recording));
}

}  // namespace zev::gpu::record

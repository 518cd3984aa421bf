#include "runtime/gpu/frame_digest.h"

#include <array>
#include <cerrno>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>

#include "runtime/base/frame_events.h"
#include "runtime/base/quoted_text.h"
#include "runtime/base/write_target.h"
#include "runtime/cvar/runtime_flags.h"
#include "runtime/gpu/device_formats.h"
#include "runtime/logging/logging.h"

namespace zev::gpu {

void FrameDigest::AddWord(uint64_t word) {
  // xor, rotate and multiply by an odd constant: each a bijection of the state for a fixed word.
  uint64_t x = state_ ^ word;
  x = (x << 27) | (x >> 37);
  state_ = x * 0x9E3779B97F4A7C15ull;
}

void FrameDigest::Add(const void* bytes, size_t size) {
  const auto* p = static_cast<const uint8_t*>(bytes);
  size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    uint64_t word;
    std::memcpy(&word, p + i, 8);
    AddWord(word);
  }
  if (i < size) {
    uint64_t word = 0;
    std::memcpy(&word, p + i, size - i);
    AddWord(word);
  }
  // The length ends each piece, so moving bytes from one piece to the next changes the digest.
  AddWord(size);
}

namespace {

// Call tags: the same bytes under a different call give a different digest.
enum class Step : uint32_t { kClear = 1, kDraw, kResolve, kTexture, kConstants };

class DigestingBackend final : public DeviceBackend {
 public:
  DigestingBackend(std::unique_ptr<DeviceBackend> inner, FrameDigestSink sink)
      : inner_(std::move(inner)), sink_(std::move(sink)) {}

  const char* Name() const override { return inner_->Name(); }
  int32_t Initialize(D3DDevice& device) override { return inner_->Initialize(device); }

  bool CompileShader(D3DResource& shader, const std::string& label, const std::string& source,
                     bool pixel_stage) override {
    // Draws name their shaders by id; the id stands for what was compiled under it.
    FrameDigest d;
    d.Add(label.data(), label.size());
    d.Add(source.data(), source.size());
    d.AddValue(pixel_stage);
    shader_sources_[shader.id] = d.value();
    return inner_->CompileShader(shader, label, source, pixel_stage);
  }
  bool LinkProgram(LinkedProgram& program, const D3DVertexDeclaration* declaration) override {
    return inner_->LinkProgram(program, declaration);
  }
  bool CreateSurfaceStorage(D3DSurface& surface) override {
    return inner_->CreateSurfaceStorage(surface);
  }

  void Clear(D3DDevice& device, uint32_t flags, const float colour[4]) override {
    frame_.AddValue(Step::kClear);
    frame_.AddValue(flags);
    frame_.Add(colour, 4 * sizeof(float));
    AddTarget(*device.state);
    inner_->Clear(device, flags, colour);
  }

  void Draw(D3DDevice& device, const DrawCall& draw, const LinkedProgram& program) override {
    const DeviceState& s = *device.state;
    frame_.AddValue(Step::kDraw);
    frame_.AddValue(draw.primitive_type);
    frame_.AddValue(draw.vertex_count);
    frame_.AddValue(draw.stride);
    frame_.AddValue(draw.indexed);
    frame_.Add(draw.vertices, draw.vertex_bytes);
    if (draw.indexed) frame_.Add(draw.indices, draw.index_count * sizeof(uint32_t));
    AddShader(program.vertex_shader);
    AddShader(program.pixel_shader);
    if (s.declaration != nullptr) {
      frame_.Add(s.declaration->elements.data(),
                 s.declaration->elements.size() * sizeof(D3DVERTEXELEMENT9));
    }
    AddTarget(s);
    frame_.Add(s.blend.data(), sizeof s.blend);
    const uint32_t flags[] = {s.viewport_enable, s.z_enable, s.cull_mode, s.half_pixel_offset,
                              s.high_precision_blend, s.point_sprite_enable};
    frame_.Add(flags, sizeof flags);
    frame_.AddValue(s.line_width);
    frame_.AddValue(s.point_size);
    AddConstants(s.vertex_constants, &last_vertex_constants_);
    AddConstants(s.pixel_constants, &last_pixel_constants_);
    for (const SamplerState& sampler : s.samplers) {
      const uint32_t words[] = {sampler.mag_filter, sampler.min_filter, sampler.address_u,
                                sampler.address_v, sampler.border_colour};
      frame_.Add(words, sizeof words);
      AddTexture(sampler.texture);
    }
    inner_->Draw(device, draw, program);
  }

  void Resolve(D3DDevice& device, const ResolveCall& resolve) override {
    frame_.AddValue(Step::kResolve);
    frame_.AddValue(resolve.source->id);
    frame_.AddValue(resolve.texture->id);
    frame_.AddValue(resolve.scale);
    frame_.AddValue(resolve.rect);
    frame_.AddValue(resolve.dest);
    inner_->Resolve(device, resolve);
  }

  bool Present(D3DDevice& device, D3DTexture& front_buffer) override {
    // Numbered before the present announces it, as the screenshot of this frame will be.
    const uint64_t frame = zev::frame::PresentedFrames() + 1;
    sink_(frame, frame_.value());
    frame_.Reset();
    return inner_->Present(device, front_buffer);
  }

  bool PresentOverlays(D3DDevice& device) override { return inner_->PresentOverlays(device); }

  void ReadFrontBuffer(D3DDevice& device, D3DTexture& front_buffer) override {
    inner_->ReadFrontBuffer(device, front_buffer);
  }
  bool ReadTarget(D3DDevice& device, const D3DSurface& surface, std::vector<float>* rgba) override {
    return inner_->ReadTarget(device, surface, rgba);
  }
  void OnPresentIntervalChanged(D3DDevice& device) override {
    inner_->OnPresentIntervalChanged(device);
  }

 private:
  using Constants = std::array<float, kD3DConstantRegisters * 4>;
  struct LastConstants {
    bool seen = false;
    Constants values{};
  };

  void AddTarget(const DeviceState& s) {
    const D3DSurface* t = s.render_target;
    const uint32_t words[] = {t->id, t->width, t->height, t->format};
    frame_.Add(words, sizeof words);
  }

  void AddShader(const D3DResource* shader) {
    const auto found = shader_sources_.find(shader->id);
    frame_.AddValue(found != shader_sources_.end() ? found->second : uint64_t{0});
  }

  // The constant file is 4 KiB and most draws leave it as it was: it is digested only when it
  // changed since the last draw, which the digest marks.
  void AddConstants(const Constants& now, LastConstants* last) {
    if (last->seen && std::memcmp(now.data(), last->values.data(), sizeof now) == 0) return;
    frame_.AddValue(Step::kConstants);
    frame_.Add(now.data(), sizeof now);
    last->seen = true;
    last->values = now;
  }

  // A texture by id and size, and its CPU-written texels each time a lock changed them. What
  // resolves wrote into it is already in the digest as the draws that made it.
  void AddTexture(const D3DTexture* texture) {
    if (texture == nullptr) {
      frame_.AddValue(uint32_t{0});
      return;
    }
    const uint32_t words[] = {texture->id, texture->width, texture->height, texture->format};
    frame_.Add(words, sizeof words);
    const uint64_t generation = texture->generation.load(std::memory_order_acquire);
    auto [entry, added] = texel_generations_.try_emplace(texture->id, generation);
    if (!added && entry->second == generation) return;
    entry->second = generation;
    frame_.AddValue(Step::kTexture);
    const FormatInfo* format = FindFormat(texture->format);
    if (texture->data == nullptr || format == nullptr) return;
    const size_t row = static_cast<size_t>(texture->width) * format->bytes_per_texel;
    for (uint32_t y = 0; y < texture->height; ++y) {
      frame_.Add(texture->data + static_cast<size_t>(y) * texture->pitch, row);
    }
  }

  std::unique_ptr<DeviceBackend> inner_;
  FrameDigestSink sink_;
  FrameDigest frame_;
  std::unordered_map<uint32_t, uint64_t> shader_sources_;
  std::unordered_map<uint32_t, uint64_t> texel_generations_;
  LastConstants last_vertex_constants_;
  LastConstants last_pixel_constants_;
};

// The digest file of the process: emptied when the first device opens it, appended to after.
class DigestFile {
 public:
  static DigestFile& Instance() {
    static DigestFile file;
    return file;
  }

  FrameDigestSink Open(const std::string& path) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (file_ == nullptr) {
      std::string why;
      file_ = OpenWriteTarget(path, false, &why);
      if (file_ == nullptr) {
        ZEV_LOG_ERROR(GpuLogCategory(), "frame digest file '{}' {}; no digests are written",
                      text::Quote(path), why);
        return [](uint64_t, uint64_t) {};
      }
      path_ = path;
    }
    return [this](uint64_t frame, uint64_t digest) { Write(frame, digest); };
  }

 private:
  void Write(uint64_t frame, uint64_t digest) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (failed_) return;
    // The title may end the process without unwinding: every frame is on disk once presented.
    if (std::fprintf(file_, "%llu %016llx\n", static_cast<unsigned long long>(frame),
                     static_cast<unsigned long long>(digest)) < 0 ||
        std::fflush(file_) != 0) {
      // A full disk is said once; the frames after it are not written.
      const int error = errno;
      failed_ = true;
      ZEV_LOG_ERROR(GpuLogCategory(),
                    "frame digest file '{}': a write failed at frame {} ({}); no more digests "
                    "are written",
                    text::Quote(path_), frame, std::strerror(error));
    }
  }

  std::mutex mutex_;
  std::FILE* file_ = nullptr;
  std::string path_;
  bool failed_ = false;
};

}  // namespace

std::unique_ptr<DeviceBackend> CreateDigestingBackend(std::unique_ptr<DeviceBackend> inner,
                                                      FrameDigestSink sink) {
  return std::make_unique<DigestingBackend>(std::move(inner), std::move(sink));
}

std::unique_ptr<DeviceBackend> WithFrameDigestFromFlags(std::unique_ptr<DeviceBackend> backend) {
  if (cvars::gpu_frame_digest_file.empty()) return backend;
  return CreateDigestingBackend(std::move(backend),
                                DigestFile::Instance().Open(cvars::gpu_frame_digest_file));
}

}  // namespace zev::gpu

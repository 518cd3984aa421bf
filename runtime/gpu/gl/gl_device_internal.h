// Internals of the OpenGL back end, shared by its files.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <epoxy/gl.h>

#include "runtime/gpu/device_backend.h"
#include "runtime/gpu/device_formats.h"
#include "runtime/gpu/gl/gl_copy_pass.h"
#include "runtime/gpu/gl/gl_device.h"
#include "runtime/gpu/gl/gl_idle_textures.h"
#include "runtime/gpu/gl/gl_shader_storage.h"

namespace zev::gpu::gl {

// Quad lists draw through one static pattern of 32-bit indices (0 1 2, 0 2 3, then +4 ...)
// covering this many vertices; longer draws go in steps of it.
constexpr uint32_t kQuadPatternVertices = 131072;

struct GlTexture final : BackendObject {
  ~GlTexture() override;
  GLuint texture = 0;  // 0 until first bound, and again once IdleTextures dropped it
  GLuint fbo = 0;      // made when the texture is first resolved into
  uint64_t uploaded_generation = 0;
  const FormatInfo* format = nullptr;
  IdleTextures* idle = nullptr;  // the watcher of an uploaded texture
  uint64_t last_bound_present = 0;
};

struct GlSurface final : BackendObject {
  ~GlSurface() override;
  GLuint texture = 0;
  GLuint fbo = 0;
  bool owns = true;  // false: the texture and framebuffer are a shared EDRAM storage's
};

// The one storage that every surface of a GL format but the back buffer renders into. Surfaces
// overlap in EDRAM and a pass renders into one and resolves it before another is drawn, so no
// surface's contents outlive the next surface's use: each surface is its own lower-left corner
// of this storage, which is as large as the largest surface made.
struct GlEdramStorage {
  GLenum internal = 0;
  uint32_t needed_width = 0;  // the largest surface made so far
  uint32_t needed_height = 0;
  uint32_t width = 0;  // what the storage was made at (0: not made yet)
  uint32_t height = 0;
  GLuint texture = 0;
  GLuint fbo = 0;
};

struct GlShader final : BackendObject {
  ~GlShader() override;
  GLuint shader = 0;
  uint64_t source_hash = 0;  // of the full source, prelude included
  std::string source;        // vertex stage only, without the prelude: for the wide-line variant
};

struct GlProgram final : BackendObject {
  ~GlProgram() override;
  GLuint program = 0;  // 0 until first drawn with when `stored` holds its binary
  // The stored binary of a program that linked before from these very sources, handed to the
  // driver at the program's first draw: a program the run never draws costs neither the
  // start-up's time nor the driver's memory.
  std::optional<ShaderStorage::Entry> stored;
  uint64_t stored_key = 0;
  GLuint line_program = 0;   // the wide-line variant, linked at the first wide line drawn
  bool line_failed = false;  // the variant could not be built; wide lines draw 1 pixel wide
};

struct GlDeclaration final : BackendObject {
  ~GlDeclaration() override;
  GLuint vao = 0;
};

// Copies vertex `index` of the draw (one stride) into `out`. The last vertex may end at the
// declaration's last byte, short of a whole stride, when its buffer ends there: the bytes past the
// draw's range are zeroed, never read.
inline void CopyDrawVertex(const DrawCall& d, uint32_t index, uint8_t* out) {
  const size_t at = static_cast<size_t>(index) * d.stride;
  const size_t n = at < d.vertex_bytes ? std::min<size_t>(d.stride, d.vertex_bytes - at) : 0;
  std::memcpy(out, d.vertices + at, n);
  std::memset(out + n, 0, d.stride - n);
}

// The wide-line variant of a vertex shader: the geometry stage's source, and the #define lines
// that rename the vertex stage's outputs (the geometry stage takes them in and writes them out
// under their own names, for the pixel stage).
struct LineVariantSource {
  std::string vertex_defines;
  std::string geometry;
};

// Builds the variant from the vertex shader's own source (no prelude). False with `error` set
// when an output is one the geometry stage cannot pass on (an array).
bool BuildLineVariant(const std::string& vertex_source, LineVariantSource* out,
                      std::string* error);

// A program that covers the viewport with one triangle (three vertices, no attributes) and
// shades it with `fragment`, whose `source` sampler reads texture unit 0; left in use. 0 with
// `log` set on error.
GLuint LinkFullScreenPass(const char* fragment, std::string* log);

// Compiles one stage; 0 with `log` set on error.
GLuint CompileStage(GLenum stage, const char* source, std::string* log);
// Links the stages (and a geometry stage when `gs` is not 0); 0 with `log` set on error.
GLuint LinkStages(GLuint vs, GLuint ps, std::string* log, bool retrievable = false,
                  GLuint gs = 0);

// The GLSL put before every title shader: version, constant registers, device state, samplers,
// attributes and the clip-space mapping.
extern const char kVertexPrelude[];
extern const char kPixelPrelude[];

// The console's minimum and maximum blends combine the two weighed terms, min(src x sf,
// dst x df), where GL's ignore the factors. A destination factor is emulated by a first pass that
// only weighs the target (dst x df; this word, 0 when no pass is needed), then the plain min or
// max against it. A source factor other than one is not emulated (the title uses none). Where
// primitives of one draw overlap, each still weighs the target once, but the min sees their
// sources only after all the weighing: min(src, dst x df x df) where the console gives
// min(src x df, dst x df x df).
uint32_t BlendWeighWord(uint32_t word);

class GlBackend final : public DeviceBackend {
 public:
  explicit GlBackend(GlDeviceHost host) : host_(std::move(host)) {}
  ~GlBackend() override;

  const char* Name() const override { return "gl"; }
  int32_t Initialize(D3DDevice& device) override;
  bool CompileShader(D3DResource& shader, const std::string& label, const std::string& source,
                     bool pixel_stage) override;
  bool LinkProgram(LinkedProgram& program, const D3DVertexDeclaration* declaration) override;
  bool CreateSurfaceStorage(D3DSurface& surface) override;
  void Clear(D3DDevice& device, uint32_t flags, const float colour[4]) override;
  void Draw(D3DDevice& device, const DrawCall& draw, const LinkedProgram& program) override;
  void Resolve(D3DDevice& device, const ResolveCall& resolve) override;
  bool Present(D3DDevice& device, D3DTexture& front_buffer) override;
  bool PresentOverlays(D3DDevice& device) override;
  void ReadFrontBuffer(D3DDevice& device, D3DTexture& front_buffer) override;
  bool ReadTarget(D3DDevice& device, const D3DSurface& surface, std::vector<float>* rgba) override;
  void OnPresentIntervalChanged(D3DDevice& device) override;

 private:
  // Binds the texture for sampling, creating or refreshing its GL copy first.
  // `overwritten`: the caller is about to write every texel (a whole-texture resolve), so the CPU
  // copy is not uploaded first.
  GLuint PrepareTexture(D3DTexture& texture, bool overwritten = false);
  // Makes the texture's GL storage (no texels yet).
  static void MakeTextureStorage(const D3DTexture& texture, GlTexture& t);
  // The surface's texture and framebuffer: the back buffer's own, any other surface's the shared
  // EDRAM storage of its format. Made at first use; a surface's corner is cleared at its first
  // use. Null, logged, when the driver cannot make them.
  GlSurface* SurfaceStorage(const D3DSurface& surface);
  // Copies the back buffer into the kept presented image (front_fbo_).
  void KeepPresentedImage(const D3DSurface& back_buffer);
  // The shared storage of one GL format, made or grown to the largest surface made. False,
  // logged, when the driver cannot make it.
  bool EnsureEdramStorage(GlEdramStorage& edram);
  GlEdramStorage* EdramFor(GLenum internal);
  void ApplySamplers(const DeviceState& s);
  void ApplyBlend(uint32_t word);
  void UploadState(DeviceState& s, const D3DSurface& target);
  void BindAttributes(const D3DVertexDeclaration& decl, uint32_t stride);
  void DrawRectList(const DrawCall& d);
  void DrawQuadList(uint32_t vertex_count);
  void CheckFloatTexture(const D3DTexture& texture);
  // The GL program of a linked pair: a stored one's binary goes to the driver here, at its first
  // use (linked from source instead when the driver refuses it). 0, logged, when neither works.
  GLuint ProgramOf(const LinkedProgram& program);
  // The wide-line variant of `program`, built at its first use; 0 when it cannot be built.
  GLuint LineProgram(const LinkedProgram& program);
  // Binds a linked program's constant blocks and samplers to the device's slots.
  void BindProgramSlots(GLuint program);
  // The program stored for these shaders, or 0 when there is none usable.
  GLuint LoadStoredProgram(uint64_t key);
  // The program that a stored entry's binary makes, or 0 when the driver refuses it (the entry
  // is discarded then).
  GLuint ProgramFromBinary(uint64_t key, const ShaderStorage::Entry& entry);
  void StoreProgram(uint64_t key, GLuint program);

  GlDeviceHost host_;
  GLuint stream_vbo_ = 0;
  GLuint stream_ibo_ = 0;
  GLuint quad_ibo_ = 0;
  GLuint vertex_ubo_ = 0;
  GLuint pixel_ubo_ = 0;
  GLuint state_ubo_ = 0;
  GLuint empty_vao_ = 0;
  GLuint resolve_program_ = 0;
  GLint resolve_scale_loc_ = -1;
  GLint resolve_range_loc_ = -1;
  GLint resolve_offset_loc_ = -1;
  // The presented image, kept from the first front-buffer read on (0: not read yet).
  GLuint front_texture_ = 0;
  GLuint front_fbo_ = 0;
  bool back_buffer_drawn_ = false;  // a draw or clear wrote the back buffer since the present
  IdleTextures idle_textures_;
  std::vector<GlEdramStorage> edram_;  // one per GL format of the surfaces made
  GlCopyPass copy_pass_;  // the back buffer onto the window, flipped and letterboxed
  std::array<GLuint, kD3DSamplerCount> samplers_{};
  std::array<SamplerState, kD3DSamplerCount> applied_samplers_{};
  std::array<bool, kD3DSamplerCount> sampler_applied_{};
  int display_refresh_hz_ = 0;
  bool frame_drawer_set_ = false;
  std::vector<uint8_t> scratch_;
  // Vendor, renderer and version: a stored binary is only reused by the driver that made it.
  std::string driver_;
  bool program_binaries_ = false;  // the driver can hand out and take back program binaries
};

// Label, stage and line of a GLSL compile log, for the error line.
std::string DescribeShaderLog(const std::string& label, bool pixel_stage, const std::string& log);

}  // namespace zev::gpu::gl

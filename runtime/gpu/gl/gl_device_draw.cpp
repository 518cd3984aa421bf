// OpenGL back end: draws. Each draw applies the device state it depends on (target, constants,
// samplers, blend), uploads only the vertex range it reads into an orphaned stream buffer and
// emulates the console primitives GL lacks.
#include <algorithm>
#include <cstring>

#include <fmt/format.h>

#include "runtime/gpu/gl/gl_device_internal.h"
#include "runtime/logging/logging.h"

namespace zev::gpu::gl {
namespace {

// The switch lists no default, so a factor outside the listed ones falls through to GL_ONE.
GLenum BlendFactor(D3DBLEND factor) {
  switch (factor) {
    case D3DBLEND::kZero: return GL_ZERO;
    case D3DBLEND::kOne: return GL_ONE;
    case D3DBLEND::kSrcColour: return GL_SRC_COLOR;
    case D3DBLEND::kInvSrcColour: return GL_ONE_MINUS_SRC_COLOR;
    case D3DBLEND::kSrcAlpha: return GL_SRC_ALPHA;
    case D3DBLEND::kInvSrcAlpha: return GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND::kDestColour: return GL_DST_COLOR;
    case D3DBLEND::kInvDestColour: return GL_ONE_MINUS_DST_COLOR;
    case D3DBLEND::kDestAlpha: return GL_DST_ALPHA;
    case D3DBLEND::kInvDestAlpha: return GL_ONE_MINUS_DST_ALPHA;
    case D3DBLEND::kSrcAlphaSaturate: return GL_SRC_ALPHA_SATURATE;
  }
  return GL_ONE;
}

GLenum BlendOp(D3DBLENDOP op) {
  switch (op) {
    case D3DBLENDOP::kAdd: return GL_FUNC_ADD;
    case D3DBLENDOP::kSubtract: return GL_FUNC_SUBTRACT;
    // GL's min and max ignore the factors: see BlendWeighWord.
    case D3DBLENDOP::kMin: return GL_MIN;
    case D3DBLENDOP::kMax: return GL_MAX;
    case D3DBLENDOP::kRevSubtract: return GL_FUNC_REVERSE_SUBTRACT;
  }
  return GL_FUNC_ADD;
}

// A min or max group whose destination factor is not one needs the weighing pass.
bool NeedsWeighing(D3DBlendGroup g) {
  return (g.op == D3DBLENDOP::kMin || g.op == D3DBLENDOP::kMax) && g.dest != D3DBLEND::kOne;
}

}  // namespace

// Worked example: colour (one, max, inverse source alpha) with alpha (one, add, zero) gives colour
// (zero, add, inverse source alpha) and alpha (zero, add, one). That pass scales the target's
// colour by 1 - source alpha and leaves its alpha as it was, since the alpha group needs no
// weighing.
uint32_t BlendWeighWord(uint32_t word) {
  // A group whose operation is min or max and whose destination factor is not one becomes
  // (zero, add, that factor); any other group keeps the target (zero, add, one).
  const D3DBlendGroup colour = D3DBlendColourGroup(word);
  const D3DBlendGroup alpha = D3DBlendAlphaGroup(word);
  const bool weigh_colour = NeedsWeighing(colour);
  const bool weigh_alpha = NeedsWeighing(alpha);
  if (!weigh_colour && !weigh_alpha) return 0;
  const D3DBLEND colour_dest = weigh_colour ? colour.dest : D3DBLEND::kOne;
  const D3DBLEND alpha_dest = weigh_alpha ? alpha.dest : D3DBLEND::kOne;
  return D3DBlendWord({D3DBLEND::kZero, D3DBLENDOP::kAdd, colour_dest},
                      {D3DBLEND::kZero, D3DBLENDOP::kAdd, alpha_dest});
}

namespace {

// A mode other than clamp and border wraps as a repeat.
GLint AddressMode(uint32_t mode) {
  switch (mode) {
    case D3DTADDRESS_CLAMP: return GL_CLAMP_TO_EDGE;
    case D3DTADDRESS_BORDER: return GL_CLAMP_TO_BORDER;
    default: return GL_REPEAT;
  }
}

// Rectangle and quad lists do not get here: Draw turns rectangles into quads and issues quads as
// triangles itself. The default therefore serves the triangle list.
GLenum GlPrimitive(uint32_t type) {
  switch (type) {
    case D3DPT_POINTLIST: return GL_POINTS;
    case D3DPT_LINELIST: return GL_LINES;
    case D3DPT_LINESTRIP: return GL_LINE_STRIP;
    case D3DPT_TRIANGLEFAN: return GL_TRIANGLE_FAN;
    case D3DPT_TRIANGLESTRIP: return GL_TRIANGLE_STRIP;
    default: return GL_TRIANGLES;
  }
}

// The location depends on the usage alone, so a declaration can feed one element per usage: a
// second of the same usage would take over the first one's location.
GLuint AttributeLocation(uint8_t usage) {
  switch (usage) {
    case D3DDECLUSAGE_NORMAL: return 1;
    case D3DDECLUSAGE_TEXCOORD: return 2;
    case D3DDECLUSAGE_COLOR: return 3;
    default: return 0;
  }
}

// BindAttributes reads each element as floats, so a type other than FLOAT1 to FLOAT3 is fetched as
// four of them, 16 bytes.
GLint Components(uint32_t type) {
  switch (type) {
    case D3DDECLTYPE_FLOAT1: return 1;
    case D3DDECLTYPE_FLOAT2: return 2;
    case D3DDECLTYPE_FLOAT3: return 3;
    default: return 4;
  }
}

}  // namespace

// Creates the backend object and the storage as needed, then uploads the CPU texels if their
// generation differs from the one last recorded. When nothing has to be made or uploaded no bind
// happens here, so the caller must bind the returned name itself.
GLuint GlBackend::PrepareTexture(D3DTexture& texture, bool overwritten) {
  auto* t = static_cast<GlTexture*>(texture.backend.get());
  if (t == nullptr) {
    auto obj = std::make_unique<GlTexture>();
    obj->format = FindFormat(texture.format);
    t = obj.get();
    texture.backend = std::move(obj);
  }
  if (t->texture == 0) MakeTextureStorage(texture, *t);
  // Read once, before the texels: if the generation moves on during the upload, the older value is
  // recorded below and the next use uploads again.
  const uint64_t gen = texture.generation.load(std::memory_order_acquire);
  if (gen != t->uploaded_generation && !overwritten && texture.data != nullptr &&
      t->format != nullptr) {
    glBindTexture(GL_TEXTURE_2D, t->texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // GL counts the row length in texels, the pitch is in bytes: a pitch of 1024 with 4-byte
    // texels is 256 texels, even when the texture is only 200 wide.
    glPixelStorei(GL_UNPACK_ROW_LENGTH,
                  static_cast<GLint>(texture.pitch / t->format->bytes_per_texel));
    const auto w = static_cast<GLsizei>(texture.width);
    const auto h = static_cast<GLsizei>(texture.height);
    switch (t->format->kind) {
      case TexelKind::kBgra8:
        // 32-bit ARGB words: swizzled to RGBA by the upload.
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                        texture.data);
        break;
      case TexelKind::kR8:
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, GL_RED, GL_UNSIGNED_BYTE, texture.data);
        break;
      case TexelKind::kRgba16F:
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, GL_RGBA, GL_HALF_FLOAT, texture.data);
        break;
    }
    // The row length is context state. Left set, it would skew the next upload that expects
    // tightly packed rows.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    // The driver holds its own copy now: a picture mapped from its file gives its pages back.
    texture.storage.page_out();
    // The CPU copy holds these texels (a resolve never wrote them): the driver's copy may go
    // when the texture idles.
    if (t->fbo == 0) idle_textures_.Watch(*t);
  }
  // Recorded even when nothing was uploaded. After a whole-texture resolve the GL copy is the
  // newer one, and a stale value here would make the next use upload the CPU texels over it.
  t->uploaded_generation = gen;
  idle_textures_.Bound(*t);
  return t->texture;
}

void GlBackend::MakeTextureStorage(const D3DTexture& texture, GlTexture& t) {
  glGenTextures(1, &t.texture);
  glBindTexture(GL_TEXTURE_2D, t.texture);
  // A texture with no known format still gets RGBA8 storage and can be bound, but PrepareTexture
  // uploads no texels to it.
  GLenum internal = GL_RGBA8;
  if (t.format != nullptr && t.format->kind == TexelKind::kR8) internal = GL_R8;
  if (t.format != nullptr && t.format->kind == TexelKind::kRgba16F) internal = GL_RGBA16F;
  glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internal),
               static_cast<GLsizei>(texture.width), static_cast<GLsizei>(texture.height), 0,
               GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  // Only level 0 exists. Without the cap, a mipmapped filter, which is a GL texture's default when
  // no sampler object is bound, would treat the texture as incomplete.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  if (internal == GL_R8) {
    // The one-channel format reads as RRRR.
    const GLint swizzle[4] = {GL_RED, GL_RED, GL_RED, GL_RED};
    glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
  }
}

// Textures are prepared at each draw, because their texels can change behind the same pointer.
// Filters and address modes live in one sampler object per slot and are sent only when they differ
// from the last ones applied, or when the slot has not been set up yet.
void GlBackend::ApplySamplers(const DeviceState& s) {
  for (uint32_t i = 0; i < kD3DSamplerCount; ++i) {
    const SamplerState& want = s.samplers[i];
    // The unit is chosen before PrepareTexture, which may bind the texture to upload it: that bind
    // then lands on the unit about to be set anyway.
    glActiveTexture(GL_TEXTURE0 + i);
    glBindTexture(GL_TEXTURE_2D, want.texture != nullptr ? PrepareTexture(*want.texture) : 0);
    SamplerState& have = applied_samplers_[i];
    const GLuint so = samplers_[i];
    if (!sampler_applied_[i] || have.mag_filter != want.mag_filter) {
      glSamplerParameteri(so, GL_TEXTURE_MAG_FILTER,
                          want.mag_filter == D3DTEXF_POINT ? GL_NEAREST : GL_LINEAR);
    }
    if (!sampler_applied_[i] || have.min_filter != want.min_filter) {
      glSamplerParameteri(so, GL_TEXTURE_MIN_FILTER,
                          want.min_filter == D3DTEXF_POINT ? GL_NEAREST : GL_LINEAR);
    }
    if (!sampler_applied_[i] || have.address_u != want.address_u) {
      glSamplerParameteri(so, GL_TEXTURE_WRAP_S, AddressMode(want.address_u));
    }
    if (!sampler_applied_[i] || have.address_v != want.address_v) {
      glSamplerParameteri(so, GL_TEXTURE_WRAP_T, AddressMode(want.address_v));
    }
    glBindSampler(i, so);
    have = want;
    sampler_applied_[i] = true;
  }
  glActiveTexture(GL_TEXTURE0);
}

// Blending stays enabled for every word: (one, add, zero) writes the source unchanged, so an
// opaque draw needs no case of its own.
void GlBackend::ApplyBlend(uint32_t w) {
  glEnable(GL_BLEND);
  const D3DBlendGroup colour = D3DBlendColourGroup(w);
  const D3DBlendGroup alpha = D3DBlendAlphaGroup(w);
  glBlendEquationSeparate(BlendOp(colour.op), BlendOp(alpha.op));
  glBlendFuncSeparate(BlendFactor(colour.src), BlendFactor(colour.dest), BlendFactor(alpha.src),
                      BlendFactor(alpha.dest));
}

// The constants go up whole, 16 bytes a register, and only when their dirty flag is set. The flag
// is cleared here, so code that changes a register must set it again or the draw uses the old
// values.
void GlBackend::UploadState(DeviceState& s, const D3DSurface& target) {
  if (s.vertex_constants_dirty) {
    glBindBuffer(GL_UNIFORM_BUFFER, vertex_ubo_);
    glBufferData(GL_UNIFORM_BUFFER, kD3DConstantRegisters * 16, s.vertex_constants.data(),
                 GL_DYNAMIC_DRAW);
    s.vertex_constants_dirty = false;
  }
  if (s.pixel_constants_dirty) {
    glBindBuffer(GL_UNIFORM_BUFFER, pixel_ubo_);
    glBufferData(GL_UNIFORM_BUFFER, kD3DConstantRegisters * 16, s.pixel_constants.data(),
                 GL_DYNAMIC_DRAW);
    s.pixel_constants_dirty = false;
  }
  glBindBufferBase(GL_UNIFORM_BUFFER, 0, vertex_ubo_);
  glBindBufferBase(GL_UNIFORM_BUFFER, 1, pixel_ubo_);
  glBindBufferBase(GL_UNIFORM_BUFFER, 2, state_ubo_);
  // Target width, height, viewport on, line width (read by the wide-line stage); point size,
  // sprites on.
  const float state[8] = {static_cast<float>(target.width),
                          static_cast<float>(target.height),
                          s.viewport_enable ? 1.0f : 0.0f,
                          s.line_width,
                          s.point_size,
                          s.point_sprite_enable ? 1.0f : 0.0f,
                          0.0f,
                          0.0f};
  // The eight floats fill the two vec4s of the shaders' std140 state block, zev_target then
  // zev_point, so their order must match it. They carry no dirty flag and are sent with each draw.
  glBindBuffer(GL_UNIFORM_BUFFER, state_ubo_);
  glBufferData(GL_UNIFORM_BUFFER, sizeof(state), state, GL_DYNAMIC_DRAW);
}

// The layout is specified again at each draw because the stride belongs to the draw, not to the
// declaration. The attribute pointers capture the buffer bound to GL_ARRAY_BUFFER, hence the bind
// of the stream buffer first.
void GlBackend::BindAttributes(const D3DVertexDeclaration& decl, uint32_t stride) {
  auto* d = static_cast<GlDeclaration*>(decl.backend.get());
  if (d == nullptr) {
    // A declaration becomes one VAO layout, made at its first draw.
    auto obj = std::make_unique<GlDeclaration>();
    glGenVertexArrays(1, &obj->vao);
    d = obj.get();
    const_cast<D3DVertexDeclaration&>(decl).backend = std::move(obj);
  }
  glBindVertexArray(d->vao);
  glBindBuffer(GL_ARRAY_BUFFER, stream_vbo_);
  for (const auto& e : decl.elements) {
    const GLuint loc = AttributeLocation(e.Usage);
    glEnableVertexAttribArray(loc);
    glVertexAttribPointer(loc, Components(e.Type), GL_FLOAT, GL_FALSE,
                          static_cast<GLsizei>(stride),
                          reinterpret_cast<const void*>(static_cast<uintptr_t>(e.Offset)));
  }
}

// Example: 200000 vertices take two steps, 131072 vertices (196608 indices, base 0) and 68928
// (103392 indices, base 131072). The step is a multiple of four, so no quad straddles two steps,
// and vertices short of a last whole quad are dropped.
void GlBackend::DrawQuadList(uint32_t vertex_count) {
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, quad_ibo_);
  for (uint32_t first = 0; first < vertex_count; first += kQuadPatternVertices) {
    const uint32_t n = std::min(vertex_count - first, kQuadPatternVertices);
    glDrawElementsBaseVertex(GL_TRIANGLES, static_cast<GLsizei>(n / 4 * 6), GL_UNSIGNED_INT,
                             nullptr, static_cast<GLint>(first));
  }
}

void GlBackend::Draw(D3DDevice& device, const DrawCall& d, const LinkedProgram& program) {
  DeviceState& s = *device.state;
  const D3DSurface& target = *s.render_target;
  GlSurface* surface = SurfaceStorage(target);
  if (surface == nullptr) return;
  if (target.is_back_buffer) back_buffer_drawn_ = true;
  glBindFramebuffer(GL_FRAMEBUFFER, surface->fbo);
  // A surface may be only the lower-left corner of a larger shared storage, so the viewport takes
  // the surface's size.
  glViewport(0, 0, static_cast<GLsizei>(target.width), static_cast<GLsizei>(target.height));
  // The presenter's overlays share this context: restore what they may have changed.
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  GLuint gl_program = ProgramOf(program);
  if (gl_program == 0) return;
  // Lines wider than one pixel draw through the program's wide-line variant when it builds.
  if ((d.primitive_type == D3DPT_LINELIST || d.primitive_type == D3DPT_LINESTRIP) &&
      s.line_width > 1.0f) {
    if (const GLuint wide = LineProgram(program); wide != 0) gl_program = wide;
  }
  glUseProgram(gl_program);
  UploadState(s, target);
  ApplySamplers(s);
  const uint32_t weigh = BlendWeighWord(s.blend[0]);
  ApplyBlend(weigh != 0 ? weigh : s.blend[0]);

  const uint8_t* vertices = d.vertices;
  size_t bytes = d.vertex_bytes;
  uint32_t count = d.vertex_count;
  uint32_t type = d.primitive_type;
  if (type == D3DPT_RECTLIST) {
    // The fourth corner of each rectangle is v0 + v2 - v1, element by element.
    const uint32_t floats = d.stride / 4;
    // Vertices left over after the last whole rectangle are dropped.
    const uint32_t rects = count / 3;
    scratch_.resize(static_cast<size_t>(rects) * 4 * d.stride);
    for (uint32_t r = 0; r < rects; ++r) {
      uint8_t* out = scratch_.data() + static_cast<size_t>(r) * 4 * d.stride;
      for (uint32_t k = 0; k < 3; ++k) CopyDrawVertex(d, r * 3 + k, out + k * d.stride);
      for (uint32_t f = 0; f < floats; ++f) {
        float v0, v1, v2;
        std::memcpy(&v0, out + f * 4, 4);
        std::memcpy(&v1, out + d.stride + f * 4, 4);
        std::memcpy(&v2, out + 2 * d.stride + f * 4, 4);
        // Example: corners (0,0), (10,0), (10,5) give (0,5). The four then run round the rectangle
        // in order, as the quad pattern expects.
        const float v3 = v0 + v2 - v1;
        std::memcpy(out + 3 * d.stride + f * 4, &v3, 4);
      }
    }
    vertices = scratch_.data();
    bytes = scratch_.size();
    count = rects * 4;
    type = D3DPT_QUADLIST;
  }

  glBindBuffer(GL_ARRAY_BUFFER, stream_vbo_);
  // Orphaning upload: the driver hands out fresh storage, so nothing waits for earlier draws.
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), vertices, GL_STREAM_DRAW);
  BindAttributes(*s.declaration, d.stride);

  if (d.indexed) {
    // The element buffer binding is part of the vertex array object, so this must follow
    // BindAttributes, which binds the declaration's own.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, stream_ibo_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(d.index_count) * 4, d.indices,
                 GL_STREAM_DRAW);
  }
  auto issue = [&] {
    if (d.indexed) {
      // The indices of a quad list are drawn as they come, so they must already describe
      // triangles, six to a quad.
      glDrawElements(type == D3DPT_QUADLIST ? GL_TRIANGLES : GlPrimitive(type),
                     static_cast<GLsizei>(d.index_count), GL_UNSIGNED_INT, nullptr);
    } else if (type == D3DPT_QUADLIST) {
      DrawQuadList(count);
    } else {
      glDrawArrays(GlPrimitive(type), 0, static_cast<GLsizei>(count));
    }
  };
  issue();
  // Example for max with a destination factor of 0.5, target 0.8 and source 0.3: the first pass
  // leaves 0.4 and this one keeps max(0.3, 0.4) = 0.4, where GL's max alone would give 0.8.
  if (weigh != 0) {
    // The weighed target, then the plain min or max against it.
    ApplyBlend(s.blend[0]);
    issue();
  }
  // Unbound so that later element buffer binds or attribute changes do not alter this
  // declaration's layout.
  glBindVertexArray(0);
}

}  // namespace zev::gpu::gl

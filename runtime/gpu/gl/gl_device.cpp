// OpenGL back end: set-up, shaders and programs, surfaces, clears, resolves and the present.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <regex>

#include <fmt/format.h>

#include "runtime/cvar/runtime_flags.h"
#include "runtime/gpu/gl/gl_device_internal.h"
#include "runtime/gpu/gl/gl_shader_storage.h"
#include "runtime/logging/logging.h"
#include "runtime/ui/presenter.h"

namespace zev::gpu::gl {
namespace {

// These slots tie two places together: Initialize attaches the uniform buffers to them once, and
// BindProgramSlots points the shader blocks of a program at the same numbers. A slot changed on
// one side alone would feed shaders the wrong buffer.
constexpr GLuint kVertexConstantsBinding = 0;
constexpr GLuint kPixelConstantsBinding = 1;
constexpr GLuint kDeviceStateBinding = 2;

// One triangle over the whole viewport, from the vertex index alone.
const char kFullScreenTriangle[] = R"(#version 330 core
void main() {
  vec2 p = vec2((gl_VertexID & 1) * 4 - 1, (gl_VertexID & 2) * 2 - 1);
  gl_Position = vec4(p, 0.0, 1.0);
}
)";
// Copies a surface region into a texture: the surface's range limit, NaN to 0, then the net bias.
const char kResolveFragment[] = R"(#version 330 core
uniform sampler2D source;
uniform float scale;
uniform float range_max;
uniform ivec2 offset;
layout(location = 0) out vec4 colour;
void main() {
  vec4 v = texelFetch(source, ivec2(gl_FragCoord.xy) + offset, 0);
  bvec4 bad = isnan(v);
  v = mix(v, vec4(0.0), bad);
  v = clamp(v, vec4(0.0), vec4(range_max));
  colour = v * scale;
}
)";

// The info log of a shader or program object.
template <typename GetIv, typename GetLog>
std::string InfoLog(GLuint object, GetIv get_iv, GetLog get_log) {
  // GL counts the terminating NUL in this length and reports 0 when there is no log. The buffer
  // therefore holds at least one byte, and going through c_str() at the end cuts the text at the
  // first NUL instead of returning it with padding.
  GLint len = 0;
  get_iv(object, GL_INFO_LOG_LENGTH, &len);
  std::string text(static_cast<size_t>(std::max(len, 1)), '\0');
  get_log(object, len, nullptr, text.data());
  return text.c_str();
}

// Surfaces whose formats give the same result here share one storage, since EdramFor searches by
// this value. BGRA data is held as RGBA8 because GL has no BGRA internal format; the byte order is
// chosen when pixels are transferred, as ReadFrontBuffer does with GL_BGRA.
GLenum InternalFormat(const FormatInfo& f) {
  switch (f.kind) {
    case TexelKind::kBgra8: return GL_RGBA8;
    case TexelKind::kR8: return GL_R8;
    case TexelKind::kRgba16F: return GL_RGBA16F;
  }
  return GL_RGBA8;
}

// A cleared texture of the format and its framebuffer; false when the framebuffer is incomplete
// or GL reported an error (the objects are made either way, for the caller to delete).
bool MakeColourTarget(GLenum internal, uint32_t width, uint32_t height, GLuint* texture,
                      GLuint* fbo) {
  glGenTextures(1, texture);
  glBindTexture(GL_TEXTURE_2D, *texture);
  // The null pointer allocates without uploading, so the format and type arguments describe no
  // data here. The contents stay undefined until the clear below.
  glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internal), static_cast<GLsizei>(width),
               static_cast<GLsizei>(height), 0, GL_RGBA, GL_FLOAT, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  // With a single level present, the maximum level must be 0, or a mipmapping sampler object would
  // find the texture incomplete.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  glGenFramebuffers(1, fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, *fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, *texture, 0);
  const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  // Both the scissor test and the colour mask limit glClear. State left from an earlier draw could
  // otherwise leave part of the new texture, or some channels, undefined.
  glDisable(GL_SCISSOR_TEST);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT);
  return complete && glGetError() == GL_NO_ERROR;
}

// The names are zeroed after deletion, so a second call does nothing and EnsureEdramStorage can
// read a zero texture as storage that has to be made.
void DeleteColourTarget(GLuint* texture, GLuint* fbo) {
  if (*fbo != 0) glDeleteFramebuffers(1, fbo);
  if (*texture != 0) glDeleteTextures(1, texture);
  *texture = *fbo = 0;
}

// Clears the lower-left width x height of the bound framebuffer: a surface's own corner.
void ClearCorner(uint32_t width, uint32_t height, const float colour[4]) {
  // The scissor keeps the clear inside the surface when the storage behind it is larger. A 640x360
  // surface in a 1280x720 storage clears columns 0 to 639 and rows 0 to 359 and leaves the rest as
  // it was.
  glEnable(GL_SCISSOR_TEST);
  glScissor(0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height));
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glClearColor(colour[0], colour[1], colour[2], colour[3]);
  glClear(GL_COLOR_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);
}

void GLAPIENTRY DebugOutput(GLenum, GLenum type, GLuint, GLenum severity, GLsizei,
                            const GLchar* message, const void*) {
  if (severity == GL_DEBUG_SEVERITY_NOTIFICATION) return;
  ZEV_LOG_WARN(GpuLogCategory(), "GL debug (type 0x{:X}): {}", type, message);
}

}  // namespace

// Returns a shader that the caller must delete, or 0 on failure with nothing left to delete. The
// log is written only on failure, and a null log is accepted.
GLuint CompileStage(GLenum stage, const char* source, std::string* log) {
  GLuint s = glCreateShader(stage);
  glShaderSource(s, 1, &source, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    if (log != nullptr) *log = InfoLog(s, glGetShaderiv, glGetShaderInfoLog);
    glDeleteShader(s);
    return 0;
  }
  return s;
}

GLuint LinkStages(GLuint vs, GLuint ps, std::string* log, bool retrievable, GLuint gs) {
  GLuint p = glCreateProgram();
  // The hint takes effect at the next link, so it has to come before glLinkProgram. It asks the
  // driver to keep a binary that StoreProgram can fetch afterwards.
  if (retrievable) glProgramParameteri(p, GL_PROGRAM_BINARY_RETRIEVABLE_HINT, GL_TRUE);
  glAttachShader(p, vs);
  glAttachShader(p, ps);
  if (gs != 0) glAttachShader(p, gs);
  glLinkProgram(p);
  // A linked program no longer needs its shaders. Detaching them lets a shader deleted by its
  // owner be freed at once instead of living as long as the program; the shaders still belong to
  // the caller.
  glDetachShader(p, vs);
  glDetachShader(p, ps);
  if (gs != 0) glDetachShader(p, gs);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    if (log != nullptr) *log = InfoLog(p, glGetProgramiv, glGetProgramInfoLog);
    glDeleteProgram(p);
    return 0;
  }
  return p;
}

// Each step runs only if the one before it gave a non-zero object, so the log holds the text of
// the first failure. Both shaders are deleted whatever the outcome. On success the new program is
// left current, because glUniform1i writes to the current program, and its "source" sampler reads
// texture unit 0.
GLuint LinkFullScreenPass(const char* fragment, std::string* log) {
  const GLuint vs = CompileStage(GL_VERTEX_SHADER, kFullScreenTriangle, log);
  const GLuint ps = vs != 0 ? CompileStage(GL_FRAGMENT_SHADER, fragment, log) : 0;
  const GLuint program = ps != 0 ? LinkStages(vs, ps, log) : 0;
  if (vs != 0) glDeleteShader(vs);
  if (ps != 0) glDeleteShader(ps);
  if (program != 0) {
    glUseProgram(program);
    glUniform1i(glGetUniformLocation(program, "source"), 0);
  }
  return program;
}

GlTexture::~GlTexture() {
  // The idle list is told first, while the texture's GL names still exist and before the object it
  // refers to is gone.
  if (idle != nullptr) idle->Forget(*this);
  if (fbo != 0) glDeleteFramebuffers(1, &fbo);
  if (texture != 0) glDeleteTextures(1, &texture);
}
GlSurface::~GlSurface() {
  // A surface that does not own its storage holds copies of the names in a GlEdramStorage.
  // Deleting them here would destroy the pixels of the other surfaces of that format.
  if (!owns) return;
  if (fbo != 0) glDeleteFramebuffers(1, &fbo);
  if (texture != 0) glDeleteTextures(1, &texture);
}
GlShader::~GlShader() {
  if (shader != 0) glDeleteShader(shader);
}
GlProgram::~GlProgram() {
  if (program != 0) glDeleteProgram(program);
  if (line_program != 0) glDeleteProgram(line_program);
}
GlDeclaration::~GlDeclaration() {
  if (vao != 0) glDeleteVertexArrays(1, &vao);
}

std::string DescribeShaderLog(const std::string& label, bool pixel_stage, const std::string& log) {
  // Mesa writes "0:LINE(COL): error: ...", others "0(LINE) : error ...".
  std::smatch m;
  std::string line = "?";
  // The pattern takes the second number of the position: "0:12(5): error" and "0(12) : error" both
  // give 12. A log without such a position keeps "?".
  static const std::regex kLine(R"(\d+[:(](\d+)[):(])");
  if (std::regex_search(log, m, kLine)) line = m[1].str();
  // If the log has no newline, find returns npos and substr takes the whole text.
  std::string first = log.substr(0, log.find('\n'));
  return fmt::format("GLSL error in {} ({} stage) line {}: {}", label,
                     pixel_stage ? "pixel" : "vertex", line, first);
}

std::unique_ptr<DeviceBackend> CreateGlBackend(GlDeviceHost host) {
  return std::make_unique<GlBackend>(std::move(host));
}

GlBackend::~GlBackend() {
  // The drawer given to the presenter captures this object, so it is withdrawn before anything it
  // draws with is deleted.
  if (host_.presenter != nullptr && frame_drawer_set_) host_.presenter->SetTitleFrameDrawer({});
  GLuint buffers[] = {stream_vbo_, stream_ibo_, quad_ibo_, vertex_ubo_, pixel_ubo_, state_ubo_};
  // GL ignores zero names in this call, so buffers that a failed Initialize never made need no
  // test.
  glDeleteBuffers(6, buffers);
  if (empty_vao_ != 0) glDeleteVertexArrays(1, &empty_vao_);
  if (resolve_program_ != 0) glDeleteProgram(resolve_program_);
  if (front_fbo_ != 0) glDeleteFramebuffers(1, &front_fbo_);
  if (front_texture_ != 0) glDeleteTextures(1, &front_texture_);
  copy_pass_.Release();
  // The shared storages are deleted here because the surfaces that use them do not own them.
  for (GlEdramStorage& e : edram_) DeleteColourTarget(&e.texture, &e.fbo);
  glDeleteSamplers(static_cast<GLsizei>(samplers_.size()), samplers_.data());
}

// Works in dependent steps: the context must be current before any GL query, and the version is
// checked before 3.3 features are used. Objects made before a failure stay in the members, and the
// destructor deletes them.
int32_t GlBackend::Initialize(D3DDevice& device) {
  if (host_.window == nullptr || (host_.context == nullptr && !host_.make_current)) {
    ZEV_LOG_ERROR(GpuLogCategory(), "OpenGL device: no window or GL context");
    return D3DERR_NOTAVAILABLE;
  }
  // A make_current callback takes precedence and then no context handle is needed. SDL reports
  // success as 0, hence the comparison.
  const bool current = host_.make_current ? host_.make_current()
                                          : SDL_GL_MakeCurrent(host_.window, host_.context) == 0;
  if (!current) {
    ZEV_LOG_ERROR(GpuLogCategory(), "OpenGL device: cannot make the context current: {}",
                  SDL_GetError());
    return D3DERR_NOTAVAILABLE;
  }
  // epoxy gives the version as ten times the major number plus the minor, so 33 is OpenGL 3.3.
  if (!epoxy_is_desktop_gl() || epoxy_gl_version() < 33) {
    ZEV_LOG_ERROR(GpuLogCategory(), "OpenGL device: OpenGL 3.3 core is missing (context is {} "
                  "{})", epoxy_is_desktop_gl() ? "desktop" : "ES", epoxy_gl_version());
    return D3DERR_NOTAVAILABLE;
  }
  ZEV_LOG_INFO(GpuLogCategory(), "OpenGL device: {} on {}",
               reinterpret_cast<const char*>(glGetString(GL_VERSION)),
               reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
  auto gl_text = [](GLenum name) {
    const auto* s = reinterpret_cast<const char*>(glGetString(name));
    return std::string(s != nullptr ? s : "?");
  };
  // This text goes with each load and store of a program binary, because a binary is usable only
  // by the driver that produced it. An update that changes the version string changes the text as
  // well.
  driver_ = gl_text(GL_VENDOR) + "|" + gl_text(GL_RENDERER) + "|" + gl_text(GL_VERSION);
  // Program binaries are core from OpenGL 4.1 and an extension before that. A driver may offer the
  // functions and still report zero formats, in which case no binary can be saved.
  if (epoxy_gl_version() >= 41 || epoxy_has_gl_extension("GL_ARB_get_program_binary")) {
    GLint formats = 0;
    glGetIntegerv(GL_NUM_PROGRAM_BINARY_FORMATS, &formats);
    program_binaries_ = formats > 0;
  }
  if (host_.shader_storage != nullptr && !program_binaries_) {
    ZEV_LOG_INFO(GpuLogCategory(), "OpenGL device: the driver keeps no program binaries; "
                 "programs are linked from source every run");
  }
  if (cvars::gpu_debug_checks && epoxy_has_gl_extension("GL_KHR_debug")) {
    glEnable(GL_DEBUG_OUTPUT);
    glDebugMessageCallback(DebugOutput, nullptr);
  }

  std::string log;
  resolve_program_ = LinkFullScreenPass(kResolveFragment, &log);
  if (resolve_program_ == 0) {
    ZEV_LOG_ERROR(GpuLogCategory(), "OpenGL device: resolve program failed: {}", log);
    return D3DERR_NOTAVAILABLE;
  }
  // Uniform locations stay fixed until a program is linked again, so they are looked up once here
  // and used by each Resolve.
  resolve_scale_loc_ = glGetUniformLocation(resolve_program_, "scale");
  resolve_range_loc_ = glGetUniformLocation(resolve_program_, "range_max");
  resolve_offset_loc_ = glGetUniformLocation(resolve_program_, "offset");

  glGenVertexArrays(1, &empty_vao_);
  glGenBuffers(1, &stream_vbo_);
  glGenBuffers(1, &stream_ibo_);
  glGenBuffers(1, &vertex_ubo_);
  glGenBuffers(1, &pixel_ubo_);
  glGenBuffers(1, &state_ubo_);
  glBindBuffer(GL_UNIFORM_BUFFER, vertex_ubo_);
  // A constant register is four 32-bit values, hence 16 bytes. The buffers get their full size now
  // and their contents later.
  glBufferData(GL_UNIFORM_BUFFER, kD3DConstantRegisters * 16, nullptr, GL_DYNAMIC_DRAW);
  glBindBuffer(GL_UNIFORM_BUFFER, pixel_ubo_);
  glBufferData(GL_UNIFORM_BUFFER, kD3DConstantRegisters * 16, nullptr, GL_DYNAMIC_DRAW);
  glBindBuffer(GL_UNIFORM_BUFFER, state_ubo_);
  glBufferData(GL_UNIFORM_BUFFER, 32, nullptr, GL_DYNAMIC_DRAW);
  // These indexed bindings are context state that a change of program leaves alone, so a program
  // sees the buffers as soon as its blocks point at the slots.
  glBindBufferBase(GL_UNIFORM_BUFFER, kVertexConstantsBinding, vertex_ubo_);
  glBindBufferBase(GL_UNIFORM_BUFFER, kPixelConstantsBinding, pixel_ubo_);
  glBindBufferBase(GL_UNIFORM_BUFFER, kDeviceStateBinding, state_ubo_);

  // The shared quad pattern: quad q is (4q, 4q+1, 4q+2), (4q, 4q+2, 4q+3).
  std::vector<uint32_t> pattern(kQuadPatternVertices / 4 * 6);
  // Core profile GL has no quad primitive, so each quad becomes two triangles sharing a diagonal.
  // For q = 1, b is 4 and entries 6 to 11 become 4, 5, 6, 4, 6, 7.
  for (uint32_t q = 0; q < kQuadPatternVertices / 4; ++q) {
    const uint32_t b = q * 4;
    uint32_t* t = &pattern[static_cast<size_t>(q) * 6];
    t[0] = b, t[1] = b + 1, t[2] = b + 2, t[3] = b, t[4] = b + 2, t[5] = b + 3;
  }
  glGenBuffers(1, &quad_ibo_);
  // The element buffer binding is stored in the vertex array object, and a core context has no
  // usable default one. An array must therefore be bound before the index buffer.
  glBindVertexArray(empty_vao_);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, quad_ibo_);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(pattern.size() * 4),
               pattern.data(), GL_STATIC_DRAW);
  glBindVertexArray(0);

  glGenSamplers(static_cast<GLsizei>(samplers_.size()), samplers_.data());
  const float border[4] = {0, 0, 0, 0};
  for (GLuint s : samplers_) glSamplerParameterfv(s, GL_TEXTURE_BORDER_COLOR, border);

  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_SCISSOR_TEST);
  // Lets the vertex shader set the point size through gl_PointSize; without it GL uses the fixed
  // size from glPointSize.
  glEnable(GL_PROGRAM_POINT_SIZE);
  // Point sprite t runs down the image, which is stored top row first (lower GL rows).
  glPointParameteri(GL_POINT_SPRITE_COORD_ORIGIN, GL_LOWER_LEFT);
  // Rows are tightly packed. With GL's default alignment of 4, a one-byte-per-texel image 5 texels
  // wide would be read as 8 bytes a row, and each row after the first would be shifted.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);

  // The refresh rate has to be known before OnPresentIntervalChanged runs below. SDL reports 0 for
  // an unspecified rate, which that method takes as no match.
  SDL_DisplayMode mode{};
  const int display = SDL_GetWindowDisplayIndex(host_.window);
  if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0) {
    display_refresh_hz_ = mode.refresh_rate;
  }
  OnPresentIntervalChanged(device);
  return glGetError() == GL_NO_ERROR ? D3D_OK : D3DERR_NOTAVAILABLE;
}

void GlBackend::OnPresentIntervalChanged(D3DDevice& device) {
  // Vsync only when the display runs at the mode's rate; otherwise the clock paces alone.
  const auto& s = *device.state;
  // The mode's rate is rounded before the comparison, so 59.94 Hz becomes 60 and matches a display
  // that reports 60.
  const bool match = display_refresh_hz_ > 0 &&
                     display_refresh_hz_ == static_cast<int>(std::lround(s.refresh_hz));
  // Zero periods means the title does not wait between presents, so vsync would hold it back.
  // Turning frame pacing off disables vsync too.
  const bool immediate = FramePacer::PeriodsFor(s.present_interval) == 0;
  SDL_GL_SetSwapInterval(match && !immediate && cvars::frame_pacing ? 1 : 0);
}

bool GlBackend::CompileShader(D3DResource& shader, const std::string& label,
                              const std::string& source, bool pixel_stage) {
  // The prelude goes in front of the title's shader, and the hash below covers the joined text.
  // Changing a prelude therefore changes the program keys and old stored binaries are no longer
  // found.
  const std::string full = std::string(pixel_stage ? kPixelPrelude : kVertexPrelude) + source;
  std::string log;
  GLuint s = CompileStage(pixel_stage ? GL_FRAGMENT_SHADER : GL_VERTEX_SHADER, full.c_str(), &log);
  if (s == 0) {
    ZEV_LOG_ERROR(GpuLogCategory(), "{}", DescribeShaderLog(label, pixel_stage, log));
    return false;
  }
  auto obj = std::make_unique<GlShader>();
  obj->shader = s;
  obj->source_hash = HashShaderSource(full);
  if (!pixel_stage) obj->source = source;
  shader.backend = std::move(obj);
  return true;
}

// Ends in one of two states: a stored binary held for later with no GL program yet, or a program
// linked and ready. Draws must get the program through ProgramOf, which handles both. On failure
// the backend of the LinkedProgram is left untouched.
bool GlBackend::LinkProgram(LinkedProgram& program, const D3DVertexDeclaration* declaration) {
  (void)declaration;
  auto* vs = static_cast<GlShader*>(program.vertex_shader->backend.get());
  auto* ps = static_cast<GlShader*>(program.pixel_shader->backend.get());
  if (vs == nullptr || ps == nullptr) return false;
  // When this is false no storage call is made below, so a null or closed store simply means
  // linking from source.
  const bool stored = program_binaries_ && host_.shader_storage != nullptr &&
                      host_.shader_storage->is_open();
  // The key covers both stages' full sources; the driver is checked inside the entry.
  const uint64_t key = HashShaderSource(fmt::format("{:016X}", ps->source_hash), vs->source_hash);
  auto obj = std::make_unique<GlProgram>();
  if (stored) obj->stored = host_.shader_storage->Load(key, driver_);
  if (obj->stored) {
    // These sources linked before on this driver: the link cannot fail, so it waits for the
    // program's first draw.
    obj->stored_key = key;
    program.backend = std::move(obj);
    return true;
  }
  std::string log;
  const GLuint p = LinkStages(vs->shader, ps->shader, &log, stored);
  if (p == 0) {
    ZEV_LOG_ERROR(GpuLogCategory(), "Program {} + {} failed to link: {}",
                  program.vertex_shader->label, program.pixel_shader->label, log);
    return false;
  }
  if (stored) StoreProgram(key, p);
  BindProgramSlots(p);
  obj->program = p;
  program.backend = std::move(obj);
  return true;
}

// Finishes a link that LinkProgram put off, and returns 0 when the program's draws must be
// dropped. LinkProgram must have succeeded first, since the backend is used without a test.
GLuint GlBackend::ProgramOf(const LinkedProgram& program) {
  auto* linked = static_cast<GlProgram*>(program.backend.get());
  if (linked->program != 0 || !linked->stored) return linked->program;
  // The entry is taken out before it is tried. If both the binary and the source link fail,
  // program and stored are both empty, so later calls return 0 at once instead of linking and
  // logging again at each draw.
  const ShaderStorage::Entry entry = std::move(*linked->stored);
  linked->stored.reset();
  GLuint p = ProgramFromBinary(linked->stored_key, entry);
  if (p == 0) {
    // The driver refused a sound entry (it was discarded): link from source, as at creation.
    auto* vs = static_cast<GlShader*>(program.vertex_shader->backend.get());
    auto* ps = static_cast<GlShader*>(program.pixel_shader->backend.get());
    std::string log;
    // Retrievable is always set here: an entry was loaded, so the store is in use, and the new
    // binary goes back under the same key.
    p = LinkStages(vs->shader, ps->shader, &log, true);
    if (p == 0) {
      ZEV_LOG_ERROR(GpuLogCategory(), "Program {} + {} failed to link: {}; its draws are dropped",
                    program.vertex_shader->label, program.pixel_shader->label, log);
      return 0;
    }
    StoreProgram(linked->stored_key, p);
  }
  BindProgramSlots(p);
  linked->program = p;
  return p;
}

// Must run after each link and each binary load, because both reset block bindings and sampler
// uniforms to their defaults. GLSL 3.30 has no binding qualifier, so the slots cannot be fixed in
// the shader source. Leaves the program current.
void GlBackend::BindProgramSlots(GLuint p) {
  auto bind_block = [p](const char* name, GLuint binding) {
    const GLuint index = glGetUniformBlockIndex(p, name);
    // A block or sampler that the shader does not use is dropped by the linker and has no index or
    // location; that is normal and is skipped.
    if (index != GL_INVALID_INDEX) glUniformBlockBinding(p, index, binding);
  };
  bind_block("ZevVertexConstants", kVertexConstantsBinding);
  bind_block("ZevPixelConstants", kPixelConstantsBinding);
  bind_block("ZevDeviceState", kDeviceStateBinding);
  glUseProgram(p);
  for (uint32_t i = 0; i < kD3DSamplerCount; ++i) {
    const GLint loc = glGetUniformLocation(p, fmt::format("s{}", i).c_str());
    if (loc >= 0) glUniform1i(loc, static_cast<GLint>(i));
  }
}

// Returns 0 both when nothing is stored and when the driver refuses the entry, so a caller can
// link from source in either case. The slots are not bound here, and the store must exist.
GLuint GlBackend::LoadStoredProgram(uint64_t key) {
  std::optional<ShaderStorage::Entry> entry = host_.shader_storage->Load(key, driver_);
  return entry ? ProgramFromBinary(key, *entry) : 0;
}

// The driver's verdict comes as the link status, just as after a normal link. Pending GL errors
// are then read off, at most eight, so that a later check such as the one in MakeColourTarget does
// not mistake them for its own failure.
GLuint GlBackend::ProgramFromBinary(uint64_t key, const ShaderStorage::Entry& entry) {
  GLuint p = glCreateProgram();
  glProgramBinary(p, entry.format, entry.binary.data(), static_cast<GLsizei>(entry.binary.size()));
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  // A refused binary leaves GL_INVALID_ENUM behind on some drivers; clear it with the program.
  for (int i = 0; i < 8 && glGetError() != GL_NO_ERROR; ++i) {
  }
  if (!ok) {
    glDeleteProgram(p);
    // Reports the entry to the store, so that the same binary is not offered again at the next
    // load.
    host_.shader_storage->Refused(key, driver_);
    return 0;
  }
  return p;
}

void GlBackend::StoreProgram(uint64_t key, GLuint program) {
  GLint length = 0;
  glGetProgramiv(program, GL_PROGRAM_BINARY_LENGTH, &length);
  // A length of zero means the driver has no binary for this program. Nothing is stored and the
  // program itself remains usable.
  if (length <= 0) return;
  ShaderStorage::Entry entry;
  entry.binary.resize(static_cast<size_t>(length));
  GLenum format = 0;
  GLsizei written = 0;
  glGetProgramBinary(program, length, &written, &format, entry.binary.data());
  if (written <= 0) return;
  // The driver may write less than it announced, so the buffer is trimmed to the real size. The
  // format is kept beside it because glProgramBinary needs both.
  entry.binary.resize(static_cast<size_t>(written));
  entry.format = format;
  host_.shader_storage->Store(key, driver_, entry);
}

// A surface gets its driver storage at its first use, not here: a target the title makes at
// start-up but draws to only later (or never, in a run that never opens it) costs the driver
// neither the start-up time nor the memory until then. Here the shared storage of the surface's
// format only learns the size it must reach.
bool GlBackend::CreateSurfaceStorage(D3DSurface& surface) {
  const FormatInfo* f = FindFormat(surface.format);
  if (f == nullptr) return false;
  // The back buffer has its own storage, made by SurfaceStorage, and takes no part in the shared
  // sizes.
  if (surface.is_back_buffer) return true;
  GlEdramStorage* edram = EdramFor(InternalFormat(*f));
  // Width and height grow separately, so the storage covers every surface announced so far:
  // 1280x720 and 640x1024 together need 1280x1024.
  edram->needed_width = std::max(edram->needed_width, surface.width);
  edram->needed_height = std::max(edram->needed_height, surface.height);
  return true;
}

// Finds the storage for a GL format, or adds an empty one with no texture yet. Callers use the
// pointer at once and do not keep it.
GlEdramStorage* GlBackend::EdramFor(GLenum internal) {
  for (GlEdramStorage& e : edram_) {
    if (e.internal == internal) return &e;
  }
  edram_.push_back(GlEdramStorage{.internal = internal});
  return &edram_.back();
}

bool GlBackend::EnsureEdramStorage(GlEdramStorage& e) {
  if (e.texture != 0 && e.width >= e.needed_width && e.height >= e.needed_height) return true;
  // A surface larger than any before was made after the storage: remake it at the new size (what
  // it held belonged to a pass already resolved).
  DeleteColourTarget(&e.texture, &e.fbo);
  // The size is set again only after success. After a failure the texture is zero, so the next use
  // of such a surface tries again.
  e.width = e.height = 0;
  if (!MakeColourTarget(e.internal, e.needed_width, e.needed_height, &e.texture, &e.fbo)) {
    ZEV_LOG_ERROR(GpuLogCategory(), "no EDRAM storage of {}x{} (GL format 0x{:X}); the calls of "
                  "its surfaces are dropped", e.needed_width, e.needed_height, e.internal);
    DeleteColourTarget(&e.texture, &e.fbo);
    return false;
  }
  e.width = e.needed_width;
  e.height = e.needed_height;
  return true;
}

// Other methods reach a surface's pixels through here, and a null result means they drop the call.
// The back buffer gets a texture of its own; other surfaces borrow the shared storage of their
// format. Making storage changes the framebuffer binding, so callers bind what they need after
// this call.
GlSurface* GlBackend::SurfaceStorage(const D3DSurface& surface) {
  auto* held = static_cast<GlSurface*>(surface.backend.get());
  if (held != nullptr && held->owns) return held;
  const FormatInfo* f = FindFormat(surface.format);
  if (f == nullptr) return nullptr;
  auto& backend = const_cast<D3DSurface&>(surface).backend;  // made for whichever call is first
  if (surface.is_back_buffer) {
    auto obj = std::make_unique<GlSurface>();
    if (!MakeColourTarget(InternalFormat(*f), surface.width, surface.height, &obj->texture,
                          &obj->fbo)) {
      ZEV_LOG_ERROR(GpuLogCategory(), "no storage for surf#{} ({}x{}); its calls are dropped",
                    surface.id, surface.width, surface.height);
      return nullptr;
    }
    backend = std::move(obj);
    return static_cast<GlSurface*>(backend.get());
  }
  // Every surface was announced to CreateSurfaceStorage, which sized the storage for it.
  GlEdramStorage* edram = EdramFor(InternalFormat(*f));
  if (!EnsureEdramStorage(*edram)) return nullptr;
  // Surfaces of one format overlap from the lower-left corner, so this first clear also wipes
  // whatever another surface had drawn in that area.
  if (held == nullptr) {
    // Surfaces start cleared, never undefined: a surface's first use sees zeros in its corner.
    auto obj = std::make_unique<GlSurface>();
    obj->owns = false;
    held = obj.get();
    backend = std::move(obj);
    glBindFramebuffer(GL_FRAMEBUFFER, edram->fbo);
    const float zero[4] = {0, 0, 0, 0};
    ClearCorner(surface.width, surface.height, zero);
  }
  // The names are copied again at each call because EnsureEdramStorage may have replaced the
  // texture since the last one. Names kept from an earlier call could refer to deleted objects.
  held->texture = edram->texture;
  held->fbo = edram->fbo;
  return held;
}

void GlBackend::Clear(D3DDevice& device, uint32_t flags, const float colour[4]) {
  (void)flags;
  D3DSurface* target = device.state->render_target;
  GlSurface* s = SurfaceStorage(*target);
  if (s == nullptr) return;
  // Tells ReadFrontBuffer that the back buffer no longer holds just the presented image. Present
  // resets it.
  if (target->is_back_buffer) back_buffer_drawn_ = true;
  glBindFramebuffer(GL_FRAMEBUFFER, s->fbo);
  ClearCorner(target->width, target->height, colour);
}

// Draws the full-screen triangle into the texture's framebuffer, with the viewport choosing the
// destination and the offset choosing the source texels. The shader limits the range before it
// scales: with a range of 1 and a scale of 0.5, a stored 3.0 becomes 1.0 and then 0.5.
void GlBackend::Resolve(D3DDevice& device, const ResolveCall& r) {
  (void)device;
  GlSurface* src = SurfaceStorage(*r.source);
  if (src == nullptr) return;
  // True when the copy replaces every texel, for instance a 1280x720 rectangle at (0, 0) of a
  // 1280x720 texture. PrepareTexture is told this before the draw, and it must come before the
  // cast below, which needs the texture's backend.
  const bool whole = r.dest.x == 0 && r.dest.y == 0 &&
                     r.rect.x2 - r.rect.x1 == static_cast<int64_t>(r.texture->width) &&
                     r.rect.y2 - r.rect.y1 == static_cast<int64_t>(r.texture->height);
  PrepareTexture(*r.texture, whole);
  auto* dst = static_cast<GlTexture*>(r.texture->backend.get());
  // The framebuffer is made at the first resolve into this texture, so textures that are only
  // sampled never get one.
  if (dst->fbo == 0) {
    glGenFramebuffers(1, &dst->fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, dst->fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, dst->texture, 0);
  }
  const FormatInfo* sf = FindFormat(r.source->format);
  glBindFramebuffer(GL_FRAMEBUFFER, dst->fbo);
  const GLsizei w = r.rect.x2 - r.rect.x1;
  const GLsizei h = r.rect.y2 - r.rect.y1;
  glViewport(r.dest.x, r.dest.y, w, h);
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_BLEND);
  glUseProgram(resolve_program_);
  glUniform1f(resolve_scale_loc_, r.scale);
  glUniform1f(resolve_range_loc_, sf != nullptr && sf->range_max > 0 ? sf->range_max : 1.0f);
  // gl_FragCoord counts from the framebuffer's corner, not the viewport's, so the offset takes the
  // destination away. With rect.x1 = 100 and dest.x = 16 it is 84, and the fragment in column 16
  // reads column 100.
  glUniform2i(resolve_offset_loc_, r.rect.x1 - r.dest.x, r.rect.y1 - r.dest.y);
  glActiveTexture(GL_TEXTURE0);
  // A sampler object overrides the texture's own parameters. Unbinding it from unit 0 lets the
  // nearest filter and single level set in MakeColourTarget apply.
  glBindSampler(0, 0);
  glBindTexture(GL_TEXTURE_2D, src->texture);
  glBindVertexArray(empty_vao_);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  glBindVertexArray(0);
  // Unit 0 now has another texture and no sampler, so the record of applied samplers no longer
  // holds and the next draw must set them again.
  sampler_applied_.fill(false);
  // The GPU copy is now newer than the staging copy: keep it.
  dst->uploaded_generation = r.texture->generation.load(std::memory_order_acquire);
  if (cvars::gpu_debug_checks) CheckFloatTexture(*r.texture);
}

void GlBackend::CheckFloatTexture(const D3DTexture& texture) {
  const auto* t = static_cast<const GlTexture*>(texture.backend.get());
  // The 8-bit formats cannot hold NaN or infinity. A half-float can still become infinite here,
  // although the shader removes NaN, when the scaled value passes its largest finite value, 65504.
  if (t->format == nullptr || t->format->kind != TexelKind::kRgba16F) return;
  std::vector<float> px(static_cast<size_t>(texture.width) * texture.height * 4);
  glBindTexture(GL_TEXTURE_2D, t->texture);
  // Reads the whole texture back and makes the CPU wait for the GPU, which is why Resolve does
  // this only under the debug flag.
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_FLOAT, px.data());
  for (size_t i = 0; i < px.size(); ++i) {
    if (!std::isfinite(px[i])) {
      // Each pixel has four floats, so i / 4 is the pixel counted row by row: in a texture 4 wide,
      // i = 22 is pixel 5, column 1 of row 1. The first hit ends the scan to keep the log short.
      ZEV_LOG_WARN(GpuLogCategory(), "Resolve into tex#{} left a non-finite value at pixel {}",
                   texture.id, i / 4);
      return;
    }
  }
}

bool GlBackend::PresentOverlays(D3DDevice& device) {
  (void)device;
  return host_.presenter != nullptr && host_.presenter->PresentOverlays();
}

bool GlBackend::Present(D3DDevice& device, D3DTexture& front_buffer) {
  (void)front_buffer;
  // Runs once per present, even when the back buffer has no storage and the present is given up
  // below.
  idle_textures_.OnPresent();
  const D3DSurface& back = *device.state->back_buffer;
  GlSurface* b = SurfaceStorage(back);
  if (b == nullptr) return false;
  const GLint w = static_cast<GLint>(back.width);
  const GLint h = static_cast<GLint>(back.height);
  // Once the front buffer has been read, each presented image (top row first) is kept for the
  // next read; until then the back buffer holds it until the next frame draws there.
  if (front_fbo_ != 0) KeepPresentedImage(back);
  back_buffer_drawn_ = false;

  // The one flip (the window's first row is its bottom), letterboxed to 16:9, into whatever
  // draw framebuffer is bound.
  const GLuint back_texture = b->texture;
  auto draw_frame = [this, back_texture, w, h](uint32_t fw, uint32_t fh) {
    // Fits the width first, then the height if that is too tall. A 1280x1024 window gives 1280x720
    // at (0, 152); a 2560x1080 one would need 1440 rows, so it becomes 1920x1080 at (320, 0).
    int vw = static_cast<int>(fw), vh = static_cast<int>(fw) * 9 / 16;
    if (vh > static_cast<int>(fh)) {
      vh = static_cast<int>(fh);
      vw = vh * 16 / 9;
    }
    const int x0 = (static_cast<int>(fw) - vw) / 2, y0 = (static_cast<int>(fh) - vh) / 2;
    copy_pass_.Draw(back_texture, w, h, x0, y0, vw, vh, /*flip=*/true);
    // The copy pass changes the texture unit state behind the sampler record, so the record is
    // cleared after it.
    sampler_applied_.fill(false);
  };
  if (host_.presenter != nullptr) {
    if (!frame_drawer_set_) {
      host_.presenter->SetTitleFrameDrawer(draw_frame);
      frame_drawer_set_ = true;
    }
    return host_.presenter->Present();
  }
  int dw = 0, dh = 0;
  // The drawable size is in pixels, while the window size may be in larger units on a high-density
  // display.
  SDL_GL_GetDrawableSize(host_.window, &dw, &dh);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  glViewport(0, 0, dw, dh);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  // Clears the whole window to opaque black first, which leaves the bars beside or above the image
  // black after the letterboxed draw.
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  draw_frame(static_cast<uint32_t>(dw), static_cast<uint32_t>(dh));
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  SDL_GL_SwapWindow(host_.window);
  return false;
}

// Copies the back buffer texel for texel without a flip, so the kept image has the same row order
// and ReadFrontBuffer can read either one in the same way. The front framebuffer must exist
// already and match the back buffer's size.
void GlBackend::KeepPresentedImage(const D3DSurface& back_buffer) {
  const GlSurface* b = SurfaceStorage(back_buffer);
  if (b == nullptr) return;
  const GLint w = static_cast<GLint>(back_buffer.width);
  const GLint h = static_cast<GLint>(back_buffer.height);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, b->fbo);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, front_fbo_);
  glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  sampler_applied_.fill(false);
}

void GlBackend::ReadFrontBuffer(D3DDevice& device, D3DTexture& front_buffer) {
  GLuint source = front_fbo_;
  if (source == 0) {
    // The first read: the presented image is still the back buffer's, unless the next frame has
    // begun there. From now on a copy is kept, this one and every present's.
    const D3DSurface& back_buffer = *device.state->back_buffer;
    const GlSurface* back = SurfaceStorage(back_buffer);
    if (back == nullptr) return;
    if (back_buffer_drawn_) {
      ZEV_LOG_WARN(GpuLogCategory(), "Front buffer read after the next frame began drawing: the "
                   "image read holds that frame's drawing so far; later reads are exact");
    }
    // This first read still takes its pixels from the back buffer; the copy made next serves later
    // reads. If the copy cannot be made, front_fbo_ stays 0 and the next read comes through here
    // again.
    source = back->fbo;
    if (MakeColourTarget(GL_RGBA8, back_buffer.width, back_buffer.height, &front_texture_,
                         &front_fbo_)) {
      KeepPresentedImage(back_buffer);
    } else {
      ZEV_LOG_ERROR(GpuLogCategory(), "no storage to keep the presented image: each front-buffer "
                    "read takes the back buffer as it stands");
      DeleteColourTarget(&front_texture_, &front_fbo_);
    }
  }
  glBindFramebuffer(GL_READ_FRAMEBUFFER, source);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  // No flip is needed because GL row 0 already holds the image's top row. Pixels arrive as B, G,
  // R, A bytes, so the loop below sets bytes 3, 7, 11 and so on. The texture's data must have room
  // for width x height x 4 bytes.
  glReadPixels(0, 0, static_cast<GLsizei>(front_buffer.width),
               static_cast<GLsizei>(front_buffer.height), GL_BGRA, GL_UNSIGNED_BYTE,
               front_buffer.data);
  // X bytes carry no alpha: the presented image is opaque.
  for (size_t i = 3; i < front_buffer.storage.size(); i += 4) front_buffer.data[i] = 0xFF;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Reads the surface's corner of its storage as floats, four per pixel, in stored row order.
// Without storage it returns false and leaves the vector untouched; otherwise the vector has its
// full size even if the read fails.
bool GlBackend::ReadTarget(D3DDevice& device, const D3DSurface& surface,
                           std::vector<float>* rgba) {
  (void)device;
  const GlSurface* s = SurfaceStorage(surface);
  if (s == nullptr) return false;
  rgba->assign(static_cast<size_t>(surface.width) * surface.height * 4, 0.0f);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, s->fbo);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, static_cast<GLsizei>(surface.width), static_cast<GLsizei>(surface.height),
               GL_RGBA, GL_FLOAT, rgba->data());
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  return glGetError() == GL_NO_ERROR;
}

}  // namespace zev::gpu::gl

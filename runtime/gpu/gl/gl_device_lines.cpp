// OpenGL back end: lines wider than one pixel. Core profiles only promise a line width of 1, so a
// program that draws wide lines gets a second variant with a geometry shader that turns each
// segment, after the vertex shader, into a quad `width` pixels of the bound target across.
#include <regex>
#include <sstream>

#include <fmt/format.h>

#include "runtime/gpu/gl/gl_device_internal.h"
#include "runtime/gpu/gl/gl_shader_storage.h"
#include "runtime/logging/logging.h"

namespace zev::gpu::gl {
namespace {

struct Varying {
  std::string qualifiers;  // interpolation and sampling qualifiers, kept on both sides
  std::string type;
  std::string name;
};

// The widening stage: reads the device state block for the target size (x, y) and the line width
// (w). Each endpoint is first pulled in front of the eye (w > 0) so that the divide is defined,
// then the four corners are moved along the window-space normal, scaled back by their own w.
const char kLineGeometryMain[] = R"(
void main() {
  const float kNear = 1e-5;
  vec4 p0 = gl_in[0].gl_Position;
  vec4 p1 = gl_in[1].gl_Position;
  if (!(p0.w >= kNear) && !(p1.w >= kNear)) return;
  float t0 = p0.w < kNear ? (kNear - p0.w) / (p1.w - p0.w) : 0.0;
  float t1 = p1.w < kNear ? (kNear - p0.w) / (p1.w - p0.w) : 1.0;
  vec4 a = mix(p0, p1, t0);
  vec4 b = mix(p0, p1, t1);
  vec2 half_size = zev_target.xy * 0.5;
  vec2 d = (b.xy / b.w - a.xy / a.w) * half_size;
  float len = length(d);
  if (!(len > 0.0) || isinf(len)) return;
  vec2 n = vec2(-d.y, d.x) / len * (zev_target.w * 0.5) / half_size;
  zev_emit(t0, n);
  zev_emit(t0, -n);
  zev_emit(t1, n);
  zev_emit(t1, -n);
  EndPrimitive();
}
)";

}  // namespace

bool BuildLineVariant(const std::string& vertex_source, LineVariantSource* out,
                      std::string* error) {
  // Outputs are declared at file scope, one declaration per line, as `[qualifiers] out type
  // name[, name];`. Lines inside braces (function bodies, parameter lists) are not looked at.
  static const std::regex kOut(R"(^\s*((?:(?:flat|smooth|noperspective|centroid|invariant)\s+)*))"
                               R"(out\s+(\w+)\s+([\w\s,\[\]]+);\s*$)");
  std::vector<Varying> varyings;
  std::istringstream lines(vertex_source);
  std::string line;
  int depth = 0;
  int number = 0;
  while (std::getline(lines, line)) {
    ++number;
    std::smatch m;
    if (depth == 0 && std::regex_match(line, m, kOut)) {
      std::istringstream names(m[3].str());
      std::string name;
      while (std::getline(names, name, ',')) {
        const size_t first = name.find_first_not_of(" \t");
        const size_t last = name.find_last_not_of(" \t");
        name = first == std::string::npos ? "" : name.substr(first, last - first + 1);
        static const std::regex kPlainName(R"([A-Za-z_]\w*)");
        if (!std::regex_match(name, kPlainName)) {
          *error = fmt::format("line {}: output '{}' is not a plain variable (arrays are not "
                               "widened)", number, name);
          return false;
        }
        varyings.push_back({m[1].str(), m[2].str(), name});
      }
    }
    for (char c : line) depth += c == '{' ? 1 : c == '}' ? -1 : 0;
  }

  out->vertex_defines.clear();
  std::string decls;
  std::string copies;
  for (const Varying& v : varyings) {
    const std::string in_name = "zev_line_" + v.name;
    out->vertex_defines += fmt::format("#define {} {}\n", v.name, in_name);
    decls += fmt::format("{}in {} {}[];\n{}out {} {};\n", v.qualifiers, v.type, in_name,
                         v.qualifiers, v.type, v.name);
    // A flat value comes from the line's last vertex, as it would for the line itself.
    if (v.qualifiers.find("flat") != std::string::npos) {
      copies += fmt::format("  {} = {}[1];\n", v.name, in_name);
    } else {
      copies += fmt::format("  {0} = {1}[0] + ({1}[1] - {1}[0]) * t;\n", v.name, in_name);
    }
  }
  out->geometry = fmt::format(
      "#version 330 core\n"
      "layout(lines) in;\n"
      "layout(triangle_strip, max_vertices = 4) out;\n"
      "layout(std140) uniform ZevDeviceState {{ vec4 zev_target; vec4 zev_point; }};\n"
      "{}"
      "void zev_emit(float t, vec2 offset) {{\n"
      "  vec4 p = mix(gl_in[0].gl_Position, gl_in[1].gl_Position, t);\n"
      "  gl_Position = vec4(p.xy + offset * p.w, p.zw);\n"
      "{}"
      "  EmitVertex();\n"
      "}}\n"
      "{}",
      decls, copies, kLineGeometryMain);
  return true;
}

GLuint GlBackend::LineProgram(const LinkedProgram& program) {
  auto* linked = static_cast<GlProgram*>(program.backend.get());
  if (linked->line_program != 0 || linked->line_failed) return linked->line_program;
  // Failing once is enough: the program then draws its wide lines one pixel wide.
  linked->line_failed = true;
  auto* vs = static_cast<GlShader*>(program.vertex_shader->backend.get());
  auto* ps = static_cast<GlShader*>(program.pixel_shader->backend.get());
  const std::string& label = program.vertex_shader->label;
  LineVariantSource variant;
  std::string log;
  if (!BuildLineVariant(vs->source, &variant, &log)) {
    ZEV_LOG_ERROR(GpuLogCategory(), "Wide lines of {}: {}; drawn 1 pixel wide", label, log);
    return 0;
  }
  const std::string vertex =
      std::string(kVertexPrelude) + variant.vertex_defines + "#line 1\n" + vs->source;
  const bool stored = program_binaries_ && host_.shader_storage != nullptr &&
                      host_.shader_storage->is_open();
  // Its own key: both new stages' sources and the pixel stage's.
  const uint64_t key = HashShaderSource(
      variant.geometry, HashShaderSource(vertex, HashShaderSource("wide lines", ps->source_hash)));
  GLuint p = stored ? LoadStoredProgram(key) : 0;
  if (p == 0) {
    const GLuint v = CompileStage(GL_VERTEX_SHADER, vertex.c_str(), &log);
    const GLuint g = v != 0 ? CompileStage(GL_GEOMETRY_SHADER, variant.geometry.c_str(), &log) : 0;
    p = g != 0 ? LinkStages(v, ps->shader, &log, stored, g) : 0;
    if (v != 0) glDeleteShader(v);
    if (g != 0) glDeleteShader(g);
    if (p == 0) {
      ZEV_LOG_ERROR(GpuLogCategory(), "Wide lines of {} + {} failed to build: {}; drawn 1 pixel "
                    "wide", label, program.pixel_shader->label, log);
      return 0;
    }
    if (stored) StoreProgram(key, p);
  }
  BindProgramSlots(p);
  linked->line_program = p;
  linked->line_failed = false;
  return p;
}

}  // namespace zev::gpu::gl

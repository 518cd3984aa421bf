/*
 * Builds, binds and frees the table of linked GPU programs that draws select by index. Start-up
 * fills each record from its source description, and a later bind sets the record's three
 * references on the device as they stand. Null references mark a record as empty, which creation
 * requires and release tolerates. Releasing and emptying are separate steps, and a record needs
 * both before it can be built again.
 */
#include "render/shaders/shader_program.h"

#include <array>

#include "render/device/render_log.h"
#include "runtime/kernel/log.h"

namespace title {
namespace {

std::array<ShaderProgram, kShaderProgramCount> g_shader_programs{};

}  // namespace

// at() throws on an index of 26 or more; shader_program_bind_index does no such check, so its
// caller must keep the index in range.
ShaderProgram& shader_program(uint32_t index) { return g_shader_programs.at(index); }

void shader_program_construct(ShaderProgram& program) {
  program.declaration = nullptr;
  program.vertex_shader = nullptr;
  program.pixel_shader = nullptr;
}

uint32_t shader_program_create(D3DDevice* device, ShaderProgram& program,
                               const D3DVERTEXELEMENT9* elements,
                               const D3DShaderCode* vertex_code, const D3DShaderCode* pixel_code,
                               uint32_t stride) {
  // Overwriting a held reference would leak it. A record left partly filled by a failed attempt is
  // refused here too.
  if (program.declaration != nullptr || program.vertex_shader != nullptr ||
      program.pixel_shader != nullptr) {
    return 0;
  }
  if (elements != nullptr) {
    program.declaration = D3DDevice_CreateVertexDeclaration(device, elements);
    if (program.declaration == nullptr) return 0;
  }
  if (vertex_code != nullptr) {
    program.vertex_shader = D3DDevice_CreateVertexShader(device, vertex_code);
    if (program.vertex_shader == nullptr) return 0;
  }
  if (pixel_code != nullptr) {
    program.pixel_shader = D3DDevice_CreatePixelShader(device, pixel_code);
    if (program.pixel_shader == nullptr) return 0;
  }
  // Linking happens once here, never at bind time. A pair that fails to link is refused at draw
  // time by the device, so the failure is reported rather than ignored.
  const uint32_t strides[1] = {stride};
  if (!D3DVertexShader_Bind(program.vertex_shader, 0, program.declaration, strides,
                            program.pixel_shader)) {
    // All created objects stay in the record, so the shutdown release still frees them.
    return 0;
  }
  return 1;
}

void shader_program_bind(D3DDevice* device, const ShaderProgram& program) {
  D3DDevice_SetVertexDeclaration(device, program.declaration);
  D3DDevice_SetVertexShader(device, program.vertex_shader);
  D3DDevice_SetPixelShader(device, program.pixel_shader);
}

void shader_program_bind_index(D3DDevice* device, uint32_t index) {
  shader_program_bind(device, g_shader_programs[index]);
}

// The pointers dangle afterwards: follow with shader_program_construct, or a second call releases
// them again.
void shader_program_release(ShaderProgram& program) {
  if (program.declaration != nullptr) D3DResource_Release(program.declaration);
  if (program.vertex_shader != nullptr) D3DResource_Release(program.vertex_shader);
  if (program.pixel_shader != nullptr) D3DResource_Release(program.pixel_shader);
}

bool shader_programs_create_all(D3DDevice* device) {
  bool all = true;
  for (uint32_t i = 0; i < kShaderProgramCount; ++i) {
    const ShaderProgramSource& source = shader_program_source(i);
    if (shader_program_create(device, g_shader_programs[i], source.elements, &source.vertex_code,
                              &source.pixel_code, source.stride) == 0) {
      TITLE_LOG_ERROR(render_log_category(), "Shader program %u (%s) could not be created", i,
                      source.role);
      // The loop carries on, so one start-up logs every failing program.
      all = false;
    }
  }
  return all;
}

void shader_programs_release_all() {
  // The test runs before the decrement: i enters the body as 25 and last as 0, without unsigned
  // wrap-around inside it.
  for (uint32_t i = kShaderProgramCount; i-- > 0;) {
    shader_program_release(g_shader_programs[i]);
    shader_program_construct(g_shader_programs[i]);
  }
}

}  // namespace title

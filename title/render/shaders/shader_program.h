// The 26 shader programs the renderer draws with. A program is a vertex declaration, a vertex
// shader and a pixel shader created together once at start-up, linked once, bound together by
// index before a draw and released on the orderly shutdown path.
//
// Register layout kept by every program: `worldViewProjection` in vertex registers c0-c3
// (register i holds column i of the row-vector matrix), pass constants in pixel registers c0-c6,
// textures on samplers s0-s5. The GLSL is compiled into the program (no file is read).
#pragma once

#include <cstdint>

#include "foundation/global_construction.h"
#include "runtime/gpu/device.h"

namespace title {

// One program. The three references are owned by the record: created by
// `shader_program_create`, released by `shader_program_release`.
struct ShaderProgram {
  D3DVertexDeclaration* declaration = nullptr;
  D3DVertexShader* vertex_shader = nullptr;
  D3DPixelShader* pixel_shader = nullptr;
};

// Program indices by role; passes bind a program by its index.
enum ShaderProgramRole : uint32_t {
  curved_line_core_program = 0,
  curved_line_halo_program = 1,
  grid_program = 2,
  texture_copy_program = 3,         // created, bound by no pass
  inverted_level_mix_program = 4,   // created, bound by no pass
  composite_program = 5,
  blur_horizontal_program = 6,
  blur_vertical_program = 7,
  particle_program = 8,
  downsample_program = 9,
  downsample_wide_program = 10,
  bright_pass_program = 11,         // created, bound by no pass
  solid_colour_program = 12,        // created, bound by no pass
  edge_detect_program = 13,         // created, bound by no pass
  point_sprite_program = 14,
  two_texture_mix_program = 15,
  grid_displace_program = 16,
  curved_fill_program = 17,
  wall_program = 18,
  line_core_program = 19,
  six_texture_sum_program = 20,
  five_texture_sum_program = 21,
  line_halo_program = 22,
  sprite_program = 23,
  curved_sprite_squared_program = 24,
  sprite_squared_program = 25,
};
inline constexpr uint32_t kShaderProgramCount = 26;

// What program i is made of: its element list (ended by D3DDECL_END), its two shaders and its
// stream-0 stride in bytes.
struct ShaderProgramSource {
  const char* role;
  const D3DVERTEXELEMENT9* elements;
  D3DShaderCode vertex_code;
  D3DShaderCode pixel_code;
  uint32_t stride;
};
// The description of program `index` (< kShaderProgramCount).
const ShaderProgramSource& shader_program_source(uint32_t index);
// Test seam: makes `shader_program_source(index)` give `replacement` until it is called again
// with null (the table's own description). For start-up tests with a program that cannot build.
void shader_program_source_override(uint32_t index, const ShaderProgramSource* replacement);

// The table: program 0 to 25, each starting empty. Never moved or copied.
ShaderProgram& shader_program(uint32_t index);

// Sets the three references to null.
void shader_program_construct(ShaderProgram& program);
// Creates the declaration (when `elements` is non-null), the vertex shader and the pixel shader
// (each when its code is non-null), then links them with `stride`. Returns 1 when created and
// linked; 0 when the record already holds a reference (nothing changes), when a creation fails
// (what was created before stays stored) or when the link fails. The device logs the compile or
// link log.
uint32_t shader_program_create(D3DDevice* device, ShaderProgram& program,
                               const D3DVERTEXELEMENT9* elements,
                               const D3DShaderCode* vertex_code, const D3DShaderCode* pixel_code,
                               uint32_t stride);
// Makes the program current: declaration, then vertex shader, then pixel shader. Constants,
// samplers, textures and blend state are untouched.
void shader_program_bind(D3DDevice* device, const ShaderProgram& program);
// Binds program `index` of the table.
void shader_program_bind_index(D3DDevice* device, uint32_t index);
// Releases each non-null reference (declaration, vertex shader, pixel shader). The references
// are not reset.
void shader_program_release(ShaderProgram& program);

// Creates programs 0 to 25 in index order. Returns true when all 26 were created and linked;
// otherwise logs each failed program by index and role (after the device's compile or link log)
// and returns false, and start-up must end.
bool shader_programs_create_all(D3DDevice* device);
// The orderly-shutdown release: programs 25 down to 0, each releasing its non-null references,
// then emptied so a second call releases nothing. Must run before the device goes.
void shader_programs_release_all();

// The releases of the 26 programs on the orderly shutdown, in the title's construction sequence
// (indexes 272 to 297).
InitializerBlock shader_program_release_initializers();

}  // namespace title

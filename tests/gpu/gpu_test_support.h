// Small programs and helpers shared by the graphics device tests.
#pragma once

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/gpu/device.h"
#include "runtime/gpu/gl/gl_device_harness.h"

namespace prismora::test::gpu {

using zev::gpu::gl::DeviceHarness;
using zev::gpu::gl::HarnessBackend;

// The 32-byte line vertex: position (x, y, z, w) then colour (r, g, b, a).
struct LineVertex {
  float x, y, z, w, r, g, b, a;
};
// The 16-byte screen vertex: position (x, y) and texture coordinate (u, v).
struct QuadVertex {
  float x, y, u, v;
};

inline const D3DVERTEXELEMENT9 kLineElements[] = {
    {0, 0, D3DDECLTYPE_FLOAT4, 0, D3DDECLUSAGE_POSITION, 0, 0},
    {0, 16, D3DDECLTYPE_FLOAT4, 0, D3DDECLUSAGE_COLOR, 0, 0},
    D3DDECL_END()};
inline const D3DVERTEXELEMENT9 kQuadElements[] = {
    {0, 0, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_POSITION, 0, 0},
    {0, 8, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 0, 0},
    D3DDECL_END()};

// Transforms by c0-c3 (identity unless a test sets them) and passes the colour on.
inline constexpr D3DShaderCode kColourVs{"test_colour_vs", R"(
out vec4 v_colour;
void main() {
  v_colour = in_color;
  zev_set_position(vec4(dot(vc[0], in_position), dot(vc[1], in_position),
                        dot(vc[2], in_position), dot(vc[3], in_position)));
}
)"};
inline constexpr D3DShaderCode kColourPs{"test_colour_ps", R"(
in vec4 v_colour;
void main() { out_colour = v_colour; }
)"};
// Textured: samples s0 at the texture coordinate (or the point-sprite coordinate when the
// colour's alpha... not used: sprites use kSpritePs).
inline constexpr D3DShaderCode kTexturedVs{"test_textured_vs", R"(
out vec2 v_uv;
void main() {
  v_uv = in_texcoord.xy;
  zev_set_position(vec4(in_position.xy, 0.0, 1.0));
}
)"};
inline constexpr D3DShaderCode kTexturedPs{"test_textured_ps", R"(
in vec2 v_uv;
void main() { out_colour = texture(s0, v_uv); }
)"};
inline constexpr D3DShaderCode kSpritePs{"test_sprite_ps", R"(
in vec4 v_colour;
void main() { out_colour = texture(s0, zev_point_coord()); }
)"};

// A program made of a declaration and two shaders, released with the object.
struct TestProgram {
  D3DVertexDeclaration* decl = nullptr;
  D3DVertexShader* vs = nullptr;
  D3DPixelShader* ps = nullptr;
  TestProgram(D3DDevice* d, const D3DVERTEXELEMENT9* elements, const D3DShaderCode& v,
              const D3DShaderCode& p) {
    decl = D3DDevice_CreateVertexDeclaration(d, elements);
    vs = D3DDevice_CreateVertexShader(d, &v);
    ps = D3DDevice_CreatePixelShader(d, &p);
    const uint32_t stride = 0;
    if (vs != nullptr && ps != nullptr) D3DVertexShader_Bind(vs, 0, decl, &stride, ps);
  }
  ~TestProgram() {
    D3DResource_Release(decl);
    D3DResource_Release(vs);
    D3DResource_Release(ps);
  }
  bool ok() const { return decl != nullptr && vs != nullptr && ps != nullptr; }
  void Bind(D3DDevice* d) const {
    D3DDevice_SetVertexDeclaration(d, decl);
    D3DDevice_SetVertexShader(d, vs);
    D3DDevice_SetPixelShader(d, ps);
  }
};

inline void SetIdentity(D3DDevice* d) {
  const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  D3DDevice_SetVertexShaderConstantF(d, 0, identity, 4);
}

// Binds `program` for opaque drawing in pixels of the bound target (identity c0-c3).
inline void BindPixelSpace(D3DDevice* d, const TestProgram& program) {
  program.Bind(d);
  SetIdentity(d);
  D3DDevice_SetRenderState_ViewportEnable(d, 0);
  D3DDevice_SetBlendState(d, 0, 0x00010001);
}

// Draws `vertices` inline with the bound program.
template <typename V>
void DrawInline(D3DDevice* d, uint32_t type, const std::vector<V>& vertices) {
  void* p = D3DDevice_BeginVertices(d, type, static_cast<uint32_t>(vertices.size()), sizeof(V));
  ASSERT_NE(p, nullptr);
  std::memcpy(p, vertices.data(), vertices.size() * sizeof(V));
  D3DDevice_EndVertices(d);
}

// A pixel-space quad (viewport off) from (x0, y0) to (x1, y1), one colour.
inline std::vector<LineVertex> PixelQuad(float x0, float y0, float x1, float y1, float r, float g,
                                         float b, float a = 1.0f) {
  return {{x0, y0, 0, 1, r, g, b, a},
          {x1, y0, 0, 1, r, g, b, a},
          {x1, y1, 0, 1, r, g, b, a},
          {x0, y1, 0, 1, r, g, b, a}};
}

// Creates a harness or skips the test when no GL context can be had.
inline std::unique_ptr<DeviceHarness> MakeHarness(HarnessBackend backend, uint32_t w,
                                                  uint32_t h) {
  std::string error;
  auto harness = DeviceHarness::Create(backend, w, h, &error);
  EXPECT_NE(harness, nullptr) << error;
  return harness;
}

// Pixel (x, y) channel c of a float RGBA read-back, top row first.
inline float Px(const std::vector<float>& rgba, uint32_t width, uint32_t x, uint32_t y, int c) {
  return rgba[(static_cast<size_t>(y) * width + x) * 4 + c];
}

}  // namespace prismora::test::gpu

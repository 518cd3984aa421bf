// The programs that draw geometry. Every vertex shader that transforms reads
// `worldViewProjection` from vc[0]-vc[3]: clip component i is the dot product of register i with
// the position (x, y, z, 1).
#include "render/shaders/shader_sources.h"

namespace title::shader_sources {

// Shared by every transforming vertex shader.
#define ZEV_TRANSFORM_GLSL \
  "vec4 transform(vec4 p) {\n" \
  "  return vec4(dot(vc[0], p), dot(vc[1], p), dot(vc[2], p), dot(vc[3], p));\n" \
  "}\n"

// The curved-screen warp of the HUD and front-end layers: the flat layout (640 x 360 units
// centred on (320, 180), see kLayoutCentreX/Y and kLayoutWarpRadius in render_constants.h) is
// bent onto a cylinder-like surface of radius 750 before the projection. Only the x angle moves
// the depth.
#define ZEV_WARP_GLSL \
  "const float kTwoPi = 6.28318530717958647692;\n" \
  "const float kPi = 3.14159265358979323846;\n" \
  "float wrap_angle(float a) { return fract(a / kTwoPi + 0.5) * kTwoPi - kPi; }\n" \
  "vec4 warp(vec3 p) {\n" \
  "  float ax = wrap_angle((p.x - 320.0) / 750.0);\n" \
  "  float ay = wrap_angle((p.y - 180.0) / 750.0);\n" \
  "  return vec4(750.0 * sin(ax) + 320.0, 750.0 * sin(ay) + 180.0,\n" \
  "              p.z + 320.0 - 750.0 * cos(ax), 1.0);\n" \
  "}\n"

// The falloff across a glow line, (1 - |t|)^4 without clamping: beyond |t| = 1 it rises again.
// Squared twice because pow() is undefined for the negative base.
#define ZEV_FALLOFF_GLSL \
  "float falloff(float t) {\n" \
  "  float a = 1.0 - abs(t);\n" \
  "  float a2 = a * a;\n" \
  "  return a2 * a2;\n" \
  "}\n"

// ---- Line vertices (LineVertex: position x, y, z and the edge parameter t; colour) ----------

const D3DShaderCode kCurvedLineVs{"curved_line_vs", ZEV_TRANSFORM_GLSL ZEV_WARP_GLSL R"(
out vec4 v_colour;
out float v_t;
void main() {
  v_colour = in_color;
  v_t = in_position.w;
  zev_set_position(transform(warp(in_position.xyz)));
}
)"};

const D3DShaderCode kLineVs{"line_vs", ZEV_TRANSFORM_GLSL R"(
out vec4 v_colour;
out float v_t;
void main() {
  v_colour = in_color;
  v_t = in_position.w;
  zev_set_position(transform(vec4(in_position.xyz, 1.0)));
}
)"};

const D3DShaderCode kLineCorePs{"line_core_ps", ZEV_FALLOFF_GLSL R"(
in vec4 v_colour;
in float v_t;
void main() { out_colour = v_colour * falloff(v_t); }
)"};

// The end caps fade with the sixth power of the colour's alpha; the output is opaque.
const D3DShaderCode kLineHaloPs{"line_halo_ps", ZEV_FALLOFF_GLSL R"(
in vec4 v_colour;
in float v_t;
void main() {
  float a = v_colour.a;
  float a2 = a * a;
  out_colour = vec4(v_colour.rgb * falloff(v_t) * (a2 * a2 * a2), 1.0);
}
)"};

const D3DShaderCode kParticlePs{"particle_ps", ZEV_FALLOFF_GLSL R"(
in vec4 v_colour;
in float v_t;
void main() {
  float a = v_colour.a;
  out_colour = v_colour * 4.0 * (2.0 - a * a) * falloff(v_t);
}
)"};

// Panel fills: a fixed dim grey, drawn with min blending.
const D3DShaderCode kCurvedFillPs{"curved_fill_ps", R"(
void main() { out_colour = vec4(0.125, 0.125, 0.125, 0.5); }
)"};

// ---- Grid, wall, point and mesh vertices -------------------------------------------------

// Grid lines: position (x, y, z); COLOR.z the intensity, COLOR.w the edge parameter. The light
// map is read where the background view drew it: its window is the arena (kLightMapHalfWidth x
// kLightMapHalfHeight), so 1/1000 and -1/660 per world unit, centred on 0.5.
const D3DShaderCode kGridVs{"grid_vs", ZEV_TRANSFORM_GLSL R"(
out vec2 v_uv;
out float v_intensity;
out float v_edge;
void main() {
  v_uv = vec2(in_position.x / 1000.0 + 0.5, 0.5 - in_position.y / 660.0);
  v_intensity = in_color.z;
  v_edge = in_color.w;
  zev_set_position(transform(vec4(in_position.xyz, 1.0)));
}
)"};

const D3DShaderCode kGridPs{"grid_ps", R"(
in vec2 v_uv;
in float v_intensity;
in float v_edge;
void main() {
  vec4 lit = texture(s0, v_uv) * v_intensity;
  vec4 c = min(lit * lit, vec4(16.0));
  float w = clamp(1.0 - abs(v_edge), 0.0, 1.0);
  out_colour = c * (w * w * w);
}
)"};

// The background grid mesh: COLOR.xy is the screen place (0..1, y down) that positions the
// vertex; POSITION.xy the displacement that moves the texture coordinate by 1/4000 per unit.
// The depth is not significant (no depth test while the background is drawn).
const D3DShaderCode kGridDisplaceVs{"grid_displace_vs", R"(
out vec2 v_uv;
void main() {
  vec2 g = in_color.xy;
  v_uv = vec2(g.x - in_position.x / 4000.0, g.y + in_position.y / 4000.0);
  zev_set_position(vec4(2.0 * g.x - 1.0, 1.0 - 2.0 * g.y, 0.5, 1.0));
}
)"};

const D3DShaderCode kGridDisplacePs{"grid_displace_ps", R"(
in vec2 v_uv;
void main() { out_colour = texture(s0, v_uv); }
)"};

// Walls: COLOR.xy the texture coordinate, COLOR.w the edge parameter.
const D3DShaderCode kWallVs{"wall_vs", ZEV_TRANSFORM_GLSL R"(
out vec4 v_colour;
void main() {
  v_colour = in_color;
  zev_set_position(transform(vec4(in_position.xyz, 1.0)));
}
)"};

// 13 taps in texture-coordinate units (not texels) along the two axes.
const D3DShaderCode kWallPs{"wall_ps", R"(
in vec4 v_colour;
const vec2 kTaps[13] = vec2[13](vec2(0.0, 0.0), vec2(0.05, 0.0), vec2(-0.05, 0.0),
                                vec2(0.0, 0.05), vec2(0.0, -0.05), vec2(0.15, 0.0),
                                vec2(-0.15, 0.0), vec2(0.0, 0.15), vec2(0.0, -0.15),
                                vec2(0.25, 0.0), vec2(-0.25, 0.0), vec2(0.0, 0.25),
                                vec2(0.0, -0.25));
void main() {
  vec4 sum = vec4(0.0);
  for (int i = 0; i < 13; ++i) sum += texture(s0, v_colour.xy + kTaps[i]);
  float edge = clamp(1.0 - 2.0 * abs(v_colour.w), 0.0, 1.0);
  out_colour = max(sum - vec4(0.05), vec4(0.0)) * 0.5 * edge;
}
)"};

// Background points: position (x, y, z), colour (r, g, b) with alpha 1.
const D3DShaderCode kPointSpriteVs{"point_sprite_vs", ZEV_TRANSFORM_GLSL R"(
out vec4 v_colour;
void main() {
  v_colour = vec4(in_color.rgb, 1.0);
  zev_set_position(transform(vec4(in_position.xyz, 1.0)));
}
)"};

const D3DShaderCode kPointSpritePs{"point_sprite_ps", R"(
in vec4 v_colour;
void main() { out_colour = texture(s0, abs(zev_point_coord())) * v_colour; }
)"};

// Mesh vertices: the normal is declared but not read. gColour c0.
const D3DShaderCode kSolidColourVs{"solid_colour_vs", ZEV_TRANSFORM_GLSL R"(
void main() { zev_set_position(transform(vec4(in_position.xyz, 1.0))); }
)"};

const D3DShaderCode kSolidColourPs{"solid_colour_ps", R"(
void main() { out_colour = pc[0]; }
)"};

// ---- Sprite vertices (SpriteVertex: x, y; u, v; r, g, b) -----------------------------------

const D3DShaderCode kSpriteVs{"sprite_vs", ZEV_TRANSFORM_GLSL R"(
out vec2 v_uv;
out vec4 v_colour;
void main() {
  v_uv = in_texcoord.xy;
  v_colour = vec4(in_color.rgb, 1.0);
  zev_set_position(transform(vec4(in_position.xy, 0.0, 1.0)));
}
)"};

const D3DShaderCode kCurvedSpriteVs{"curved_sprite_vs", ZEV_TRANSFORM_GLSL ZEV_WARP_GLSL R"(
out vec2 v_uv;
out vec4 v_colour;
void main() {
  v_uv = in_texcoord.xy;
  v_colour = vec4(in_color.rgb, 1.0);
  zev_set_position(transform(warp(vec3(in_position.xy, 0.0))));
}
)"};

const D3DShaderCode kSpritePs{"sprite_ps", R"(
in vec2 v_uv;
in vec4 v_colour;
void main() { out_colour = texture(s0, v_uv) * v_colour; }
)"};

// The start-up pictures are stored pre-compensated for this squaring.
const D3DShaderCode kSpriteSquaredPs{"sprite_squared_ps", R"(
in vec2 v_uv;
in vec4 v_colour;
void main() {
  vec4 t = texture(s0, v_uv);
  out_colour = t * t * v_colour;
}
)"};

#undef ZEV_TRANSFORM_GLSL
#undef ZEV_WARP_GLSL
#undef ZEV_FALLOFF_GLSL

}  // namespace title::shader_sources

// The screen-quad programs: a full-target quad drawn in pixels (viewport transform off) that
// reads one or more textures. Taps t(dx, dy) are whole texels of the texture on s0; taps outside
// the texture take the sampler's addressing mode, which the pass sets.
#include "render/shaders/shader_sources.h"

namespace title::shader_sources {

// Position passed through as (x, y, 0, 1); texture coordinate passed through.
const D3DShaderCode kScreenQuadVs{"screen_quad_vs", R"(
out vec2 v_uv;
void main() {
  v_uv = in_texcoord.xy;
  zev_set_position(vec4(in_position.xy, 0.0, 1.0));
}
)"};

const D3DShaderCode kTextureCopyPs{"texture_copy_ps", R"(
in vec2 v_uv;
void main() { out_colour = texture(s0, v_uv); }
)"};

// gExposure c0.x, gScale2 c3.x, gScale3 c4.x, gScale4 c5.x, gCap c6; s2, s3, s4 (third channel).
const D3DShaderCode kInvertedLevelMixPs{"inverted_level_mix_ps", R"(
in vec2 v_uv;
void main() {
  float level = pc[5].x * texture(s4, v_uv).z + pc[4].x * texture(s3, v_uv).z +
                pc[3].x * texture(s2, v_uv).z;
  // log2 of 0 is undefined in GLSL: the floor keeps a zero level at zero.
  float v = exp2(pc[0].x * log2(max(max(level, 0.0) * 0.03125, 1.0e-30)));
  out_colour = max(vec4(1.0) - min(vec4(v), pc[6]), vec4(0.0));
}
)"};

// gBgContrast c0.xy, gFgContrast c1.xy, gExposure c2.x, gShadow c3.xyz; sBgImage s0,
// sBgBloom s1, sFgImage s2, sFgBloom s3. The alpha is not read by anything; it is written as 1.
const D3DShaderCode kCompositePs{"composite_ps", R"(
in vec2 v_uv;
void main() {
  vec3 bg = texture(s0, v_uv).rgb * pc[0].x + texture(s1, v_uv).rgb * pc[0].y;
  vec3 fg = texture(s2, v_uv).rgb * pc[1].x + texture(s3, v_uv).rgb * pc[1].y;
  float m = clamp(max(fg.r, max(fg.g, fg.b)), 0.0, 1.0);
  float s = clamp((1.0 - m) * (1.0 - m) * pc[3].x + pc[3].y, 0.0, 1.0);
  vec3 plain = clamp(fg + bg, 0.0, 1.0);
  vec3 shadowed = clamp(bg * (s * s * s) + fg, 0.0, 1.0);
  vec3 fs = clamp(fg, 0.0, 1.0);
  float k = clamp(pc[3].z * (fs.r + fs.g + fs.b), 0.0, 1.0);
  vec3 c = plain + k * (shadowed - plain);
  // log2 of 0 is undefined in GLSL: a floor far below any visible level keeps black black.
  out_colour = vec4(exp2(pc[2].x * log2(max(abs(c), vec3(1.0e-30)))), 1.0);
}
)"};

// 15 symmetric taps, weights gConstA c0 (centre, 1, 2, 3) and gConstB c1 (4 to 7), not
// normalised. Both passes share the weighted sum; each defines t(d), the texel d steps along its
// own axis.
#define PRISMORA_BLUR_SUM                                                                      \
  "void main() {\n"                                                                           \
  "  out_colour = pc[0].x * t(0.0) + pc[0].y * (t(-1.0) + t(1.0)) + pc[0].z * (t(-2.0) + t(2.0)) +\n" \
  "               pc[0].w * (t(-3.0) + t(3.0)) + pc[1].x * (t(-4.0) + t(4.0)) +\n"            \
  "               pc[1].y * (t(-5.0) + t(5.0)) + pc[1].z * (t(-6.0) + t(6.0)) +\n"            \
  "               pc[1].w * (t(-7.0) + t(7.0));\n"                                            \
  "}\n"

const D3DShaderCode kBlurHorizontalPs{"blur_horizontal_ps", R"(
in vec2 v_uv;
vec4 t(float d) { return texture(s0, v_uv + vec2(d / float(textureSize(s0, 0).x), 0.0)); }
)" PRISMORA_BLUR_SUM};

const D3DShaderCode kBlurVerticalPs{"blur_vertical_ps", R"(
in vec2 v_uv;
vec4 t(float d) { return texture(s0, v_uv + vec2(0.0, d / float(textureSize(s0, 0).y))); }
)" PRISMORA_BLUR_SUM};

#undef PRISMORA_BLUR_SUM

// Centre and the four diagonal neighbours, equally weighted.
const D3DShaderCode kDownsamplePs{"downsample_ps", R"(
in vec2 v_uv;
vec4 t(float dx, float dy) { return texture(s0, v_uv + vec2(dx, dy) / vec2(textureSize(s0, 0))); }
void main() {
  out_colour = 0.2 * (t(0.0, 0.0) + t(1.0, 1.0) + t(1.0, -1.0) + t(-1.0, -1.0) + t(-1.0, 1.0));
}
)"};

// 5 x 5 taps, weights 1 2 2 2 1 / 2 4 4 4 2 / 2 4 16 4 2 / 2 4 4 4 2 / 1 2 2 2 1, over 76.
const D3DShaderCode kDownsampleWidePs{"downsample_wide_ps", R"(
in vec2 v_uv;
const float kWeights[25] = float[25](1.0, 2.0, 2.0, 2.0, 1.0,
                                     2.0, 4.0, 4.0, 4.0, 2.0,
                                     2.0, 4.0, 16.0, 4.0, 2.0,
                                     2.0, 4.0, 4.0, 4.0, 2.0,
                                     1.0, 2.0, 2.0, 2.0, 1.0);
void main() {
  vec2 texel = 1.0 / vec2(textureSize(s0, 0));
  vec4 sum = vec4(0.0);
  for (int dy = -2; dy <= 2; ++dy) {
    for (int dx = -2; dx <= 2; ++dx) {
      sum += kWeights[(dy + 2) * 5 + dx + 2] * texture(s0, v_uv + vec2(dx, dy) * texel);
    }
  }
  out_colour = sum / 76.0;
}
)"};

// gThreshold c0.x, gScale c1.x. A black texel has no brightness to divide by: it stays black
// instead of turning into NaN.
const D3DShaderCode kBrightPassPs{"bright_pass_ps", R"(
in vec2 v_uv;
void main() {
  vec4 c = texture(s0, v_uv);
  float level = 0.333 * (c.r + c.g + c.b);
  float gain = level > 0.0 ? max(level - pc[0].x, 0.0) * (1.0 / level) : 0.0;
  out_colour = c * gain * pc[1].x;
}
)"};

const D3DShaderCode kEdgeDetectPs{"edge_detect_ps", R"(
in vec2 v_uv;
vec4 t(float dx, float dy) { return texture(s0, v_uv + vec2(dx, dy) / vec2(textureSize(s0, 0))); }
void main() {
  out_colour = 4.0 * (abs(t(1.0, 0.0) - t(-1.0, 0.0)) + abs(t(0.0, 1.0) - t(0.0, -1.0)));
}
)"};

// gConst c0.xy.
const D3DShaderCode kTwoTextureMixPs{"two_texture_mix_ps", R"(
in vec2 v_uv;
void main() { out_colour = texture(s0, v_uv) * pc[0].x + texture(s1, v_uv) * pc[0].y; }
)"};

// gConstA c0.xyz, gConstB c1.xyz; s0 the base image, s1-s5 the levels of a bloom chain.
const D3DShaderCode kSixTextureSumPs{"six_texture_sum_ps", R"(
in vec2 v_uv;
void main() {
  out_colour = pc[0].x * texture(s0, v_uv) + pc[0].y * texture(s1, v_uv) +
               pc[0].z * texture(s2, v_uv) + pc[1].x * texture(s3, v_uv) +
               pc[1].y * texture(s4, v_uv) + pc[1].z * texture(s5, v_uv);
}
)"};

// gConstA c0.xyz, gConstB c1.xy; s0-s4 the five levels of a bloom chain.
const D3DShaderCode kFiveTextureSumPs{"five_texture_sum_ps", R"(
in vec2 v_uv;
void main() {
  out_colour = pc[0].x * texture(s0, v_uv) + pc[0].y * texture(s1, v_uv) +
               pc[0].z * texture(s2, v_uv) + pc[1].x * texture(s3, v_uv) +
               pc[1].y * texture(s4, v_uv);
}
)"};

}  // namespace title::shader_sources

/*
 * Copies a texture into a rectangle of the bound draw framebuffer by drawing one triangle, scaling
 * and flipping as asked. Draw has Make build the GL objects on first use and keeps them until
 * Release or Forget. All but Forget need the context current.
 */
#include "runtime/gpu/gl/gl_copy_pass.h"

#include <string>

#include "runtime/gpu/gl/gl_device_internal.h"
#include "runtime/logging/logging.h"

namespace zev::gpu::gl {
namespace {

// `rect` is the destination rectangle; a pixel centre maps to the source point at the same
// fraction of its size, as a blit maps it.
const char kCopyFragment[] = R"(#version 330 core
uniform sampler2D source;
uniform vec4 rect;
uniform bool flip;
uniform bool exact;
layout(location = 0) out vec4 colour;
void main() {
  vec2 p = gl_FragCoord.xy - rect.xy;
  if (flip) p.y = rect.w - p.y;
  if (exact) {
    colour = texelFetch(source, ivec2(p), 0);
  } else {
    colour = texture(source, p / rect.zw);
  }
}
)";

}  // namespace

void GlCopyPass::Release() {
  if (program_ != 0) glDeleteProgram(program_);
  if (vao_ != 0) glDeleteVertexArrays(1, &vao_);
  if (linear_sampler_ != 0) glDeleteSamplers(1, &linear_sampler_);
  Forget();
}

// Drops the names without any GL call, for objects that are already gone. Clearing failed_ lets
// the next Draw try Make again.
void GlCopyPass::Forget() {
  program_ = vao_ = linear_sampler_ = 0;
  failed_ = false;
}

bool GlCopyPass::Make() {
  std::string log;
  program_ = LinkFullScreenPass(kCopyFragment, &log);
  if (program_ == 0) {
    ZEV_LOG_ERROR(GpuLogCategory(), "OpenGL copy program failed: {}", log);
    return false;
  }
  rect_loc_ = glGetUniformLocation(program_, "rect");
  flip_loc_ = glGetUniformLocation(program_, "flip");
  exact_loc_ = glGetUniformLocation(program_, "exact");
  glGenVertexArrays(1, &vao_);
  glGenSamplers(1, &linear_sampler_);
  glSamplerParameteri(linear_sampler_, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glSamplerParameteri(linear_sampler_, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glSamplerParameteri(linear_sampler_, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glSamplerParameteri(linear_sampler_, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  return true;
}

bool GlCopyPass::Draw(GLuint texture, int source_width, int source_height, int x, int y,
                      int width, int height, bool flip) {
  if (program_ == 0) {
    // A failed build is logged once and not retried on each Draw.
    if (failed_) return false;
    if (!Make()) {
      failed_ = true;
      return false;
    }
  }
  // Equal sizes fetch texels directly, with no filtering. Flipped at height 720, the bottom pixel
  // centre 0.5 becomes 719.5 and reads row 719.
  const bool exact = width == source_width && height == source_height;
  glViewport(x, y, width, height);
  // These settings are not restored, so later drawing must set its own scissor, blend and colour
  // mask.
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_BLEND);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glUseProgram(program_);
  glUniform4f(rect_loc_, static_cast<float>(x), static_cast<float>(y), static_cast<float>(width),
              static_cast<float>(height));
  glUniform1i(flip_loc_, flip ? 1 : 0);
  glUniform1i(exact_loc_, exact ? 1 : 0);
  glActiveTexture(GL_TEXTURE0);
  glBindSampler(0, exact ? 0 : linear_sampler_);
  glBindTexture(GL_TEXTURE_2D, texture);
  glBindVertexArray(vao_);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  glBindVertexArray(0);
  // A bound sampler overrides the texture's own parameters, so leaving it on unit 0 would change
  // later draws.
  glBindSampler(0, 0);
  return true;
}

}  // namespace zev::gpu::gl

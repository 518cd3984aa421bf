// Copies a texture into the bound draw framebuffer by drawing one triangle, where a blit would
// do: a software driver blits a flipped, scaled or format-changing copy through shaders of its
// own that its shader cache does not keep, and compiled them afresh at the first present of every
// run (tens of ms each); this program's code comes from the cache like the title's.
#pragma once

#include <epoxy/gl.h>

namespace zev::gpu::gl {

class GlCopyPass {
 public:
  GlCopyPass() = default;
  GlCopyPass(const GlCopyPass&) = delete;
  GlCopyPass& operator=(const GlCopyPass&) = delete;
  // Deletes the GL objects; the context that made them must be current. The destructor makes
  // no GL call: an owner calls this, or Forget when the context went with them.
  void Release();
  void Forget();

  // Draws `texture` (source_width x source_height) into the rectangle (x, y, width, height) of
  // the bound draw framebuffer, the source's first row at the rectangle's top when `flip` is
  // set. A rectangle of the source's size copies texel for texel; another size samples
  // bilinearly. Sets the viewport to the rectangle and leaves blending and the scissor test
  // off. False (logged once) when the program cannot be made; nothing is drawn then.
  bool Draw(GLuint texture, int source_width, int source_height, int x, int y, int width,
            int height, bool flip);

 private:
  bool Make();

  GLuint program_ = 0;
  GLuint vao_ = 0;
  GLuint linear_sampler_ = 0;
  GLint rect_loc_ = -1;
  GLint flip_loc_ = -1;
  GLint exact_loc_ = -1;
  bool failed_ = false;
};

}  // namespace zev::gpu::gl

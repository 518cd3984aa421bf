#include "runtime/gpu/gl/gl_idle_textures.h"

#include <algorithm>

#include <malloc.h>

#include "runtime/gpu/gl/gl_device_internal.h"

namespace zev::gpu::gl {

IdleTextures::~IdleTextures() {
  for (GlTexture* t : watched_) t->idle = nullptr;
}

void IdleTextures::Watch(GlTexture& texture) {
  if (texture.idle != nullptr) return;
  texture.idle = this;
  texture.last_bound_present = presents_;
  watched_.push_back(&texture);
}

void IdleTextures::Forget(const GlTexture& texture) {
  std::erase(watched_, &texture);
}

void IdleTextures::Bound(GlTexture& texture) const { texture.last_bound_present = presents_; }

void IdleTextures::OnPresent() {
  ++presents_;
  bool dropped = false;
  std::erase_if(watched_, [this, &dropped](GlTexture* t) {
    if (t->fbo != 0) {  // a resolve target now: its storage is the only copy of what it holds
      t->idle = nullptr;
      return true;
    }
    if (t->texture != 0 && presents_ - t->last_bound_present >= kIdlePresents) {
      glDeleteTextures(1, &t->texture);
      t->texture = 0;
      t->uploaded_generation = kDropped;
      dropped = true;
    }
    return false;
  });
#if defined(__GLIBC__)
  // The driver's storage came from the heap, where freed blocks stay resident: hand their pages
  // back to the system, once per drop.
  if (dropped) malloc_trim(0);
#endif
}

}  // namespace zev::gpu::gl

// Gives back the driver's storage of textures that have gone unbound for a while and whose
// texels the CPU copy still holds (pictures, textures the title fills by lock): the menus'
// pictures are not held twice through a whole game. A texture dropped here is remade from its
// CPU copy at its next bind, texel for texel. A texture a resolve has written is never dropped:
// the driver's copy is the only one that holds what the resolve wrote.
#pragma once

#include <cstdint>
#include <vector>

#include <epoxy/gl.h>

namespace zev::gpu::gl {

struct GlTexture;

class IdleTextures {
 public:
  // Presents a texture may go unbound before its storage is dropped: half a second at 60 Hz,
  // so the menus' pictures are gone before a game's first frames add their own memory, while a
  // texture drawn every few frames is never remade.
  static constexpr uint64_t kIdlePresents = 30;
  // The uploaded generation of a dropped texture: no texture's generation reaches it, so its
  // next bind uploads.
  static constexpr uint64_t kDropped = ~0ull;

  IdleTextures() = default;
  // Leaves the watched textures unwatched: a texture may outlive its back end.
  ~IdleTextures();
  IdleTextures(const IdleTextures&) = delete;
  IdleTextures& operator=(const IdleTextures&) = delete;

  // Watches a texture just uploaded from its CPU copy; a watched one is left as it is.
  void Watch(GlTexture& texture);
  // Stops watching (the texture is being destroyed).
  void Forget(const GlTexture& texture);
  // Marks the texture bound for this present's frame.
  void Bound(GlTexture& texture) const;
  // Once per present: drops the storage of watched textures unbound for kIdlePresents presents,
  // or written by a resolve since they were watched (those are no longer watched). The
  // context that made the textures must be current.
  void OnPresent();
  size_t watched() const { return watched_.size(); }

 private:
  std::vector<GlTexture*> watched_;
  uint64_t presents_ = 0;
};

}  // namespace zev::gpu::gl

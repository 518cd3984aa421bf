/*
 * Makes and frees the surfaces and textures that a frame is drawn and resolved into, and sizes the
 * three bloom pyramids by repeated halving. Data flows one way: the back-buffer size is turned
 * into the two target size globals, which render_targets_create_all then reads, so they must be
 * set before it runs. A failed creation shows as a null pointer, which ends the set-up at the
 * first one found. What was already made stays in the globals, where render_targets_destroy can
 * still release it.
 */
#include "render/frame/render_targets.h"

#include "runtime/kernel/crt.h"
#include "runtime/kernel/log.h"
#include "render/frame/frame_globals.h"
#include "render/device/physical_resources.h"
#include "render/device/render_log.h"
#include "render/batch/vertex_ring.h"

namespace title {

int32_t target_width = 0;
int32_t target_height = 0;

D3DSurface* scene_surface = nullptr;
D3DTexture* scene_texture = nullptr;
D3DTexture* overlay_texture = nullptr;
D3DSurface* background_surface = nullptr;
D3DTexture* background_texture = nullptr;
D3DTexture* background_warp_texture = nullptr;
PostChain scene_bloom_chain{};
PostChain overlay_bloom_chain{};
PostChain background_bloom_chain{};

namespace {

// Every surface at EDRAM offset 0, without multisampling.
D3DSurface* surface_create(int32_t width, int32_t height, uint32_t format) {
  // The size is tested while still signed: -1 would turn into 4294967295 in the cast. Callers see
  // the refusal as an ordinary failed creation.
  if (width <= 0 || height <= 0) return nullptr;
  return render_surface_create(static_cast<uint32_t>(width), static_cast<uint32_t>(height), format,
                               0, 0);
}

D3DTexture* texture_create(int32_t width, int32_t height, uint32_t format, int32_t exp_bias) {
  if (width <= 0 || height <= 0) return nullptr;
  return texture_create_physical(static_cast<uint32_t>(width), static_cast<uint32_t>(height),
                                 format, exp_bias);
}

bool pair_made(const RenderTargetPair& pair) {
  return pair.surface != nullptr && pair.texture != nullptr;
}

void release(D3DSurface* surface) {
  if (surface != nullptr) D3DResource_Release(surface);
}

// Textures made in graphics memory keep their memory apart from the header.
void release(D3DTexture* texture) {
  if (texture == nullptr) return;
  // The data pointer has to be read before the release, because the header holding it may be gone
  // afterwards.
  void* memory = texture->data;
  D3DResource_Release(texture);
  XPhysicalFree(memory);
}

void release_pair(RenderTargetPair& pair) {
  release(pair.surface);
  release(pair.texture);
  // Clearing the pair lets a second release find null pointers and do nothing.
  pair = {};
}

}  // namespace

void resolve_into(D3DTexture* texture, int32_t exp_bias) {
  // The bias sits in the top six bits of the flags as two's complement. For -5 the low six bits
  // are 0x3B, which gives 0xEC000000. The cast to unsigned lets the higher sign bits drop out and
  // leaves the lower 26 bits zero.
  D3DDevice_Resolve(graphics_device, static_cast<uint32_t>(exp_bias) << 26, nullptr, texture,
                    nullptr, 0, 0, nullptr, kLevelLow, 0, nullptr);
}

int32_t post_chain_half(int32_t size) {
  // Odd sizes round down, so 45 gives 22. A size of 1 stays 1, since 0 would be refused by the
  // creation helpers.
  const int32_t half = size / 2;
  return half < 1 ? 1 : half;
}

bool render_targets_create() {
  // A NaN size becomes INT32_MIN here, which surface_create and texture_create refuse, so start-up
  // fails with a log line.
  target_width = zev::kernel::crt::ToInt32Saturating(backbuffer_width);
  target_height = zev::kernel::crt::ToInt32Saturating(backbuffer_height);
  // The renderer's start-up may already have made the ring; a second one would leak the first.
  if (vertex_ring_size() == 0 && !vertex_ring_create()) return false;
  return render_targets_create_all();
}

// Overwrites the globals without releasing what they held, so a second call needs
// render_targets_destroy before it.
bool render_targets_create_all() {
  struct Named {
    const char* name;
    bool made;
  };
  // Since the surfaces share one EDRAM offset, drawing into one overwrites another's pixels. A
  // layer must be resolved into its texture before a different surface is drawn to.
  scene_surface = surface_create(target_width, target_height, D3DFMT_A2B10G10R10F_EDRAM);
  scene_texture =
      texture_create(target_width, target_height, D3DFMT_A2B10G10R10_AS_16, kTargetExpBias);
  overlay_texture =
      texture_create(target_width, target_height, D3DFMT_A2B10G10R10_AS_16, kTargetExpBias);
  background_surface =
      surface_create(background_width, background_height, D3DFMT_A2B10G10R10F_EDRAM);
  background_texture =
      texture_create(background_width, background_height, D3DFMT_A16B16G16R16, kTargetExpBias);
  background_warp_texture =
      texture_create(background_width, background_height, D3DFMT_A16B16G16R16, kTargetExpBias);
  // All six have been attempted by now, and only the first missing one in this order is logged.
  const Named singles[] = {
      {"scene_surface", scene_surface != nullptr},
      {"scene_texture", scene_texture != nullptr},
      {"overlay_texture", overlay_texture != nullptr},
      {"background_surface", background_surface != nullptr},
      {"background_texture", background_texture != nullptr},
      {"background_warp_texture", background_warp_texture != nullptr},
  };
  for (const Named& n : singles) {
    if (!n.made) {
      TITLE_LOG_ERROR(render_log_category(), "render target %s (%d x %d) could not be created",
                      n.name, target_width, target_height);
      return false;
    }
  }
  // The chains are built left to right and the first failure skips the rest. The background chain
  // passes 0 for the extra step, so it has none even in an HD mode.
  if (!post_chain_create(scene_bloom_chain, kPostChainLevels, target_width, target_height,
                         D3DFMT_A2B10G10R10F_EDRAM, D3DFMT_A16B16G16R16, kTargetExpBias, 1,
                         "scene_bloom_chain") ||
      !post_chain_create(overlay_bloom_chain, kPostChainLevels, target_width, target_height,
                         D3DFMT_A2B10G10R10F_EDRAM, D3DFMT_A16B16G16R16, kTargetExpBias, 1,
                         "overlay_bloom_chain") ||
      !post_chain_create(background_bloom_chain, kPostChainLevels, background_width,
                         background_height, D3DFMT_A2B10G10R10F_EDRAM, D3DFMT_A16B16G16R16,
                         kTargetExpBias, 0, "background_bloom_chain")) {
    return false;
  }
  // Nothing is cleared here: the device hands out every target and texture zeroed (the
  // background's feedback reads its texture before anything wrote it), and a target's driver
  // storage is made only when it is first drawn to.
  return true;
}

bool post_chain_create(PostChain& chain, int32_t count, int32_t width, int32_t height,
                       uint32_t surface_format, uint32_t texture_format, int32_t exp_bias,
                       uint8_t extra_step, const char* name) {
  // A chain has room for kPostChainLevels levels; more would write past it.
  if (count > kPostChainLevels) count = kPostChainLevels;
  // The running size lives outside both loops, so each step halves the one before it, across
  // levels too. From 1280 x 720 without an extra step, first is 640 x 360 and the mains are 320 x
  // 180, 160 x 90, 80 x 45, 40 x 22 and 20 x 11. With the extra step everything after it is one
  // halving smaller.
  int32_t w = width;
  int32_t h = height;
  for (int32_t j = 0; j < count; ++j) {
    PostLevel& level = chain.levels[j];
    level.has_first = j == 0 ? 1 : 0;
    level.has_extra = (j == 0 && video_is_hd != 0 && extra_step != 0) ? 1 : 0;
    struct Step {
      const char* label;
      RenderTargetPair* pair;
      uint32_t texture_format;
    };
    // The row order is the halving order. A null pair marks a step this level lacks, and skipping
    // it leaves the running size alone.
    const Step steps[] = {
        {"extra", level.has_extra ? &level.extra : nullptr, D3DFMT_A2B10G10R10_AS_16},
        {"first", level.has_first ? &level.first : nullptr, texture_format},
        {"main", &level.main, texture_format},
    };
    for (const Step& step : steps) {
      if (step.pair == nullptr) continue;
      w = post_chain_half(w);
      h = post_chain_half(h);
      render_target_pair_create(*step.pair, w, h, surface_format, step.texture_format, exp_bias);
      // Both halves are tested here, because the pointer returned by render_target_pair_create
      // tells only about the texture.
      if (!pair_made(*step.pair)) {
        TITLE_LOG_ERROR(render_log_category(),
                        "render target %s level %d %s step (%d x %d) could not be created", name, j,
                        step.label, w, h);
        return false;
      }
    }
  }
  return true;
}

D3DTexture* render_target_pair_create(RenderTargetPair& pair, int32_t width, int32_t height,
                                      uint32_t surface_format, uint32_t texture_format,
                                      int32_t exp_bias) {
  pair.width = width;
  pair.height = height;
  pair.surface = surface_create(width, height, surface_format);
  pair.texture = texture_create(width, height, texture_format, exp_bias);
  return pair.texture;
}

void render_targets_destroy() {
  // A texture still bound to a sampler would outlive its memory.
  if (graphics_device != nullptr) {
    for (uint32_t s = 0; s < kD3DSamplerCount; ++s)
      D3DDevice_SetTexture(graphics_device, s, nullptr);
  }
  release(scene_surface);
  release(scene_texture);
  release(overlay_texture);
  release(background_surface);
  release(background_texture);
  release(background_warp_texture);
  scene_surface = nullptr;
  scene_texture = overlay_texture = nullptr;
  background_surface = nullptr;
  background_texture = background_warp_texture = nullptr;
  for (PostChain* chain : {&scene_bloom_chain, &overlay_bloom_chain, &background_bloom_chain}) {
    // Walks all the levels, whatever count was built. Unbuilt pairs are null because the chains
    // start zeroed, so a chain that failed halfway is released the same way.
    for (PostLevel& level : chain->levels) {
      release_pair(level.extra);
      release_pair(level.first);
      release_pair(level.main);
      level.has_extra = level.has_first = 0;
    }
  }
}

}  // namespace title

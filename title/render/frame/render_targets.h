// The high-range render targets of the frame and the three bloom pyramids. The layers render
// into 10-bit float surfaces and are resolved with exponent bias -5 into textures created with
// bias +5, so values up to 32 survive into the bloom and the composite. Created once at start-up,
// cleared to zero when made, never released while the title runs.
#pragma once

#include <cstdint>

#include "runtime/gpu/device.h"
#include "render/device/render_constants.h"

namespace title {

// One rendering step: a surface and the texture it is resolved into, of the same size.
struct RenderTargetPair {
  int32_t width;
  int32_t height;
  D3DSurface* surface;
  D3DTexture* texture;
};

// One level of a pyramid. Level 0 owns a first downsample step (and, in an HD mode for the
// scene and overlay chains, an extra one before it); `main` holds the level's blurred result,
// and level 0's `main` the gathered bloom of the whole chain.
struct PostLevel {
  uint8_t has_first;
  uint8_t has_extra;
  RenderTargetPair first;
  RenderTargetPair extra;
  RenderTargetPair main;
};

inline constexpr int32_t kPostChainLevels = 5;

// Level k reads level k - 1's `main` texture; level 0 reads the layer's image.
struct PostChain {
  PostLevel levels[kPostChainLevels];
};

// The back-buffer size as integers (truncated toward zero, saturating; NaN gives INT32_MIN).
extern int32_t target_width;
extern int32_t target_height;
// The background light map's size (fixed: no code writes it).
inline constexpr int32_t background_width = kBackgroundMapWidth;
inline constexpr int32_t background_height = kBackgroundMapHeight;

// Exponent bias of every high-range texture, and of every resolve into one (negated).
inline constexpr int32_t kTargetExpBias = 5;

extern D3DSurface* scene_surface;            // back-buffer size; the scene and then the overlays
extern D3DTexture* scene_texture;            // the resolved scene image
extern D3DTexture* overlay_texture;          // the resolved overlay image
extern D3DSurface* background_surface;       // background size
extern D3DTexture* background_texture;       // the light map; read back by the next frame
extern D3DTexture* background_warp_texture;  // the previous light map, warped by the grid
extern PostChain scene_bloom_chain;
extern PostChain overlay_bloom_chain;
extern PostChain background_bloom_chain;

// Sets the target size from the back-buffer size, makes the vertex ring when it does not exist
// yet, then creates every target. False, with a log line naming what could not be made: start-up
// must end then.
bool render_targets_create();
// Creates the targets in their fixed order (scene surface and textures, background surface and
// textures, the scene, overlay and background chains) and clears every one to zero. False, with
// a log line naming the failed target.
bool render_targets_create_all();

// Fills the first `count` levels of `chain` (at most kPostChainLevels; nothing for 0 or less)
// from the running size (width, height), each step half the previous one (at least 1): the
// extra step of level 0 (only when `extra_step` is set and the mode is HD; its texture is always
// the 2:10:10:10 format), the first step of level 0, then the main step of every level. False,
// with a log line naming the level and step, when a surface or texture cannot be made.
bool post_chain_create(PostChain& chain, int32_t count, int32_t width, int32_t height,
                       uint32_t surface_format, uint32_t texture_format, int32_t exp_bias,
                       uint8_t extra_step, const char* name);
// Stores the size and creates the surface and texture of one step; returns the texture (null
// when either could not be made).
D3DTexture* render_target_pair_create(RenderTargetPair& pair, int32_t width, int32_t height,
                                      uint32_t surface_format, uint32_t texture_format,
                                      int32_t exp_bias);

// The size that follows `size` in a pyramid: half, at least 1.
int32_t post_chain_half(int32_t size);

// Copies the bound render target into `texture`, scaled by 2^exp_bias.
void resolve_into(D3DTexture* texture, int32_t exp_bias);

// Releases every target and empties the records, for tests and tools that make more than one
// device. The title never calls it.
void render_targets_destroy();

}  // namespace title

// The frame: fills the object batches, renders the self-feeding background layer, the scene and
// the overlays into high-range images, blooms the scene and overlay images and composites
// everything into the back buffer. Called once per frame between `frame_begin` and
// `frame_present`, after the game update.
#pragma once

#include <cstdint>

namespace title {

// Draws the frame into the device's current render target (the back buffer) and leaves that
// target bound. The targets must have been created (`render_targets_create`).
void frame_render();

// The passes, in the order `frame_render` runs them.
// Fills the object, pickup, debris and glow sprite batches; draws nothing itself.
void draw_objects_fill();
// Renders the background light map into `background_texture`, from its own previous image;
// does nothing at all while input is blocked, so the last image stays in use.
void draw_background_layer();
// Renders the world into `scene_surface` (the caller binds it and resolves it).
void draw_scene();
// Renders what lies over the world into `scene_surface` (the caller binds and resolves it).
void draw_overlays();

// Multiplies both bloom weights of the composite; starts at full, and the intro page sets it as
// its logo fades in.
extern float composite_bloom_factor;

// The pass groups of a frame, in order, for measurements.
enum class FramePassGroup : uint8_t {
  kObjectsFill,
  kBackground,
  kScene,
  kOverlay,
  kSceneBloom,
  kOverlayBloom,
  kComposite,
  kEnd,  // after the composite
};
// When set, `frame_render` calls it as each group begins and once more at its end (benchmarks
// place GPU timestamps there). Null unless a measurement sets it.
extern void (*frame_pass_marker)(FramePassGroup group);

// The clear colour of the scene and overlay passes: (r, g, b, a) each times kByteScale,
// truncated and limited to 0..255, packed as an ARGB word; NaN gives 0.
uint32_t clear_colour_packed(float r, float g, float b, float a);

}  // namespace title

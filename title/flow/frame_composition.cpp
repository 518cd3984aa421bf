/*
 * Draws one frame as a fixed chain of passes. The objects first write their geometry into shared
 * batches; the background pass then updates a light map, and the scene and overlay layers are
 * drawn one after the other on the same surface, each resolved into its own texture. Both textures
 * get a bloom chain, and the composite mixes the four images into the back buffer. The order
 * matters because later passes draw batches that earlier ones filled: object glow comes from the
 * fill, and the front end's texts and panels from the scene pass. The light map also carries over
 * from frame to frame.
 */
#include "flow/frame_composition.h"

#include <cmath>

#include "runtime/gpu/device.h"
#include "flow/frontend_calls.h"
#include "flow/session.h"
#include "objects/enemies/gate_crossing.h"
#include "objects/arena_edge_markers.h"
#include "objects/object_draw.h"
#include "objects/power_ups/power_up_hooks.h"
#include "render/batch/blend_presets.h"
#include "render/frame/frame_globals.h"
#include "render/batch/fullscreen_quad.h"
#include "render/batch/glow_line_queue.h"
#include "render/batch/glow_spot.h"
#include "render/frame/post_passes.h"
#include "render/batch/quad_batch.h"
#include "render/device/render_constants.h"
#include "render/frame/render_targets.h"
#include "render/device/render_tunables.h"
#include "render/batch/screen_rect_queue.h"
#include "render/shaders/shader_program.h"
#include "render/frame/test_patterns.h"
#include "render/view/views.h"
#include "foundation/tunable_sane.h"
#include "render/batch/wide_lines.h"
#include "world/effects.h"
#include "world/floating_texts.h"
#include "world/grid.h"
#include "world/particles.h"

namespace title {

namespace {

// Colour, depth and both stencil forms go together, so nothing of one layer is left on the surface
// when the next one starts.
constexpr uint32_t kClearAll =
    D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL | D3DCLEAR_HISTENCIL;
constexpr uint32_t kFrameDefaultSamplers = 11;  // samplers 0..10 start each frame at defaults
constexpr uint32_t kCompositeUnbindSamplers = 12;
constexpr uint32_t kRingChords = 16;

void bind_program(uint32_t index) { shader_program_bind_index(graphics_device, index); }

// Sets magnification and minification only; the mip filter keeps its state.
void set_filters(uint32_t sampler, uint32_t filter) {
  D3DDevice_SetSamplerState_MagFilter(graphics_device, sampler, filter);
  D3DDevice_SetSamplerState_MinFilter(graphics_device, sampler, filter);
}

void set_address(uint32_t sampler, uint32_t mode) {
  D3DDevice_SetSamplerState_AddressU(graphics_device, sampler, mode);
  D3DDevice_SetSamplerState_AddressV(graphics_device, sampler, mode);
}

// The core batch with the line core program, then the halo batch with the halo program, both
// additive under the scene view.
void draw_glow_pair(QuadBatch& core, QuadBatch& halo) {
  bind_program(line_core_program);
  blend_additive();
  shader_constants_set();
  quad_batch_draw_32(core);
  // The blend mode and constants set for the core batch still hold here; only the program changes.
  bind_program(line_halo_program);
  quad_batch_draw_32(halo);
}

// Both layers start with this because they share scene_surface: without it the overlay image would
// contain the scene as well.
void clear_layer() {
  const float* c = clear_colour.value;
  D3DDevice_Clear(graphics_device, 0, nullptr, kClearAll,
                  clear_colour_packed(c[0], c[1], c[2], c[3]), kLevelLow, 0);
}

// The panel fills under the layout view with the minimum blend, at high precision.
void draw_panel_fills() {
  D3DDevice* device = graphics_device;
  bind_program(curved_line_core_program);
  shader_constants_set_layout();
  // Switched on for this one draw and off again below, so the draws that follow blend at the usual
  // precision.
  D3DDevice_SetRenderState_HighPrecisionBlendEnable(device, 1);
  bind_program(curved_fill_program);
  // The minimum blend keeps the smaller value of each channel, so a panel can darken what lies
  // behind it but cannot brighten it.
  blend_min();
  quad_batch_draw_32(panel_fill_batch);
  D3DDevice_SetRenderState_HighPrecisionBlendEnable(device, 0);
}

void draw_ring(float x, float y, float radius, const Vec4& colour) {
  // The chords run from angle 0 in equal steps, and chord i joins step i - 1 to step i. The ring
  // closes only if kRingChords of these steps make a full turn, so change the count and the step
  // together.
  const float step = kRingAngleUnit * ring_angle_step;
  for (uint32_t i = 1; i <= kRingChords; ++i) {
    const float a0 = static_cast<float>(i - 1) * step;
    const float a1 = static_cast<float>(i) * step;
    draw_line_quad(x + radius * std::cos(a0), y + radius * std::sin(a0), x + radius * std::cos(a1),
                   y + radius * std::sin(a1), colour, kWideHalfFactor, kLevelLow);
  }
}

// Visitor for object_list_visit_all; the context it is given is null and goes unused.
void draw_object_ring(const ObjectRingInfo& object, void* context) {
  (void)context;
  // Dead and live objects differ only in the green component of their ring.
  const Vec4 colour = object.dead != 0
                          ? Vec4{kTunableRangeMax, kLevelLow, kLevelLow, kTunableRangeMax}
                          : Vec4{kTunableRangeMax, kRingGreen, kLevelLow, kTunableRangeMax};
  draw_ring(object.x, object.y, object.radius, colour);
  // A bullet also shows where it was a frame ago.
  if (object.is_bullet != 0) {
    // Goes back along the velocity by one frame: at 600 units per second and a frame time of 1/60
    // s the second ring lies 10 units behind the first.
    draw_ring(object.x - object.vx * frame_time, object.y - object.vy * frame_time, object.radius,
              colour);
  }
}

void draw_object_rings() {
  bind_program(line_core_program);
  shader_constants_set();
  blend_additive();
  quad_batch_begin(overlay_immediate_batch);
  object_list_visit_all(draw_object_ring, nullptr);
  quad_batch_draw_chunk_32(overlay_immediate_batch);
}

// Takes back buffer pixels, which is why the callers multiply their shares by the width and height
// first.
void draw_frame_line(float x0, float y0, float x1, float y1) {
  const Vec4 white{kLevelHigh, kLevelHigh, kLevelHigh, kLevelHigh};
  draw_line_2d_wide({x0, y0}, {x1, y1}, white, 1, kLevelHigh);
}

// The two shares apply to both axes. A low share of 0.05, for example, would put the left edge at
// pixel 64 of a width of 1280.
void draw_safe_frame() {
  const float w = backbuffer_width;
  const float h = backbuffer_height;
  const float l = kSafeFrameLow;
  const float u = kSafeFrameHigh;
  draw_frame_line(l * w, l * h, u * w, l * h);
  draw_frame_line(u * w, l * h, u * w, u * h);
  draw_frame_line(u * w, u * h, l * w, u * h);
  draw_frame_line(l * w, u * h, l * w, l * h);
}

void draw_safe_grid() {
  const float w = backbuffer_width;
  const float h = backbuffer_height;
  const float l = kSafeFrameLow;
  const float u = kSafeFrameHigh;
  // Five lines each way, kTextRaise of the span apart. The first lies on the low edge; the last
  // meets the high edge only if four steps add up to one, so the spacing depends on that constant.
  for (int i = 0; i <= 4; ++i) {
    const float t = static_cast<float>(i) * kTextRaise;
    const float y = l * h + t * (u - l) * h;
    draw_frame_line(l * w, y, u * w, y);
    const float x = l * w + t * (u - l) * w;
    draw_frame_line(x, l * h, x, u * h);
  }
}

// The bloom chain of one layer image and its gather.
void bloom_layer(D3DTexture* image, PostChain& chain) {
  // The run fills the chain's levels from the image and the gather then works on those levels, so
  // the two calls cannot change places. composite() reads the result from level 0.
  post_chain_run(image, chain, kPostChainLevels, kResolveExpBias, bloom_blur_sigma.value,
                 bloom_blur_gain.value);
  post_chain_gather(chain, kPostChainLevels, kResolveExpBias, bloom_blur_gain.value,
                    bloom_level_falloff.value);
}

void composite() {
  D3DDevice* device = graphics_device;
  // Weights set out of range through the registry draw with the nearest sane value (one warning).
  const float b = tunable_sane(composite_brightness);
  const float f = composite_bloom_factor;
  // A zero, negative or NaN gamma would make the exponent infinite or NaN.
  const float exposure = kLevelHigh / at_least(display_gamma.value, kBloomParamMinimum);
  // The brightness scales all four images, but the bloom factor only the two blooms. The overlay's
  // bloom weight also comes on top of the overlay weight: with brightness 1, overlay weight 0.5,
  // bloom weight 0.4 and factor 0.5, the overlay gets 0.5 and its bloom 0.1.
  const float bloom = b * tunable_sane(scene_bloom_weight) * f;
  const float overlay = b * tunable_sane(overlay_weight);
  const float overlay_bloom = overlay * tunable_sane(overlay_bloom_weight) * f;
  const float constants[16] = {
      b,        bloom,         kLevelLow, kLevelLow,  // gBgContrast
      overlay,  overlay_bloom, kLevelLow, kLevelLow,  // gFgContrast
      exposure, exposure,      exposure,  exposure,   // gExposure
      tunable_sane(overlay_shadow_scale), tunable_sane(overlay_shadow_floor),
      tunable_sane(overlay_shadow_mix),
      kLevelLow};  // gShadow
  // Sixteen floats make four registers of four, starting at register 0. The rows must stay in the
  // order the composite program expects.
  pixel_constants_set(0, constants, 4);
  D3DDevice_SetTexture(device, 0, scene_texture);
  D3DDevice_SetTexture(device, 1, scene_bloom_chain.levels[0].main.texture);
  D3DDevice_SetTexture(device, 2, overlay_texture);
  D3DDevice_SetTexture(device, 3, overlay_bloom_chain.levels[0].main.texture);
  // Sampler 0 is left out and keeps its state. For the others a border of zero means that a sample
  // outside the image adds nothing.
  for (uint32_t s = 1; s <= 3; ++s) {
    set_filters(s, D3DTEXF_LINEAR);
    set_address(s, D3DTADDRESS_BORDER);
    D3DDevice_SetSamplerState_BorderColor(device, s, 0);
  }
  // Must follow the loop, which has just made this sampler linear: the overlay image is point
  // sampled, while the two blooms stay filtered.
  set_filters(2, D3DTEXF_POINT);
  draw_fullscreen_quad(1, target_width, target_height);
}

// The marker is optional and null by default, so a frame without one skips the calls.
void mark(FramePassGroup group) {
  if (frame_pass_marker != nullptr) frame_pass_marker(group);
}

}  // namespace

// A plain multiplier on both bloom weights, read anew by each composite; the base images do not
// depend on it.
float composite_bloom_factor = kLevelHigh;
void (*frame_pass_marker)(FramePassGroup group) = nullptr;

// Packs the channels as alpha, red, green, blue from the top byte down, though alpha is the last
// argument. Fractions are cut, not rounded: with a scale of 255, a channel of 0.5 becomes 127.
uint32_t clear_colour_packed(float r, float g, float b, float a) {
  auto byte = [](float c) -> uint32_t {
    const float v = c * kByteScale;
    if (!(v > 0.0f)) return 0;  // negative and NaN
    // Both range tests come before the cast, because converting a float that does not fit the
    // integer type is undefined.
    if (v >= 255.0f) return 255;
    return static_cast<uint32_t>(v);
  };
  return byte(a) << 24 | byte(r) << 16 | byte(g) << 8 | byte(b);
}

void frame_render() {
  D3DDevice* device = graphics_device;
  // The returned surface carries a reference, released at the end of the frame. It is fetched now
  // because the passes below replace the render target.
  D3DSurface* back_buffer = D3DDevice_GetRenderTarget(device, 0);
  // Earlier draws may have left other textures and modes bound, so the passes start from linear
  // filtering and wrapping and change only what they need.
  for (uint32_t s = 0; s < kFrameDefaultSamplers; ++s) {
    D3DDevice_SetTexture(device, s, nullptr);
    set_filters(s, D3DTEXF_LINEAR);
    set_address(s, D3DTADDRESS_WRAP);
  }

  mark(FramePassGroup::kObjectsFill);
  // Runs before the background pass, which draws the glow sprites collected here.
  draw_objects_fill();
  mark(FramePassGroup::kBackground);
  draw_background_layer();

  mark(FramePassGroup::kScene);
  D3DDevice_SetRenderTarget(device, 0, scene_surface);
  draw_scene();
  // The scene has to be copied out now, since the overlay pass clears and reuses the same surface.
  resolve_into(scene_texture, kResolveExpBias);
  mark(FramePassGroup::kOverlay);
  D3DDevice_SetRenderTarget(device, 0, scene_surface);
  draw_overlays();
  resolve_into(overlay_texture, kResolveExpBias);

  mark(FramePassGroup::kSceneBloom);
  bloom_layer(scene_texture, scene_bloom_chain);
  mark(FramePassGroup::kOverlayBloom);
  bloom_layer(overlay_texture, overlay_bloom_chain);

  mark(FramePassGroup::kComposite);
  if (back_buffer != nullptr) D3DDevice_SetRenderTarget(device, 0, back_buffer);
  blend_opaque();
  bind_program(composite_program);
  composite();
  // Lets go of the layer and bloom textures, so none is still bound as an input when the next
  // frame resolves into it.
  for (uint32_t s = 0; s < kCompositeUnbindSamplers; ++s) D3DDevice_SetTexture(device, s, nullptr);
  if (back_buffer != nullptr) D3DResource_Release(back_buffer);
  mark(FramePassGroup::kEnd);
}

void draw_objects_fill() {
  D3DDevice_SetStreamSource(graphics_device, 0, nullptr, 0, 0);
  shader_constants_set();
  // Opened first and closed last, so sprites from each group of objects below end up in this one
  // batch, while the line batches change from group to group.
  quad_batch_begin(glow_sprite_batch);
  quad_batch_begin(object_glow_core_batch);
  quad_batch_begin(object_glow_halo_batch);
  object_list_draw(DrawList::kPowerUp);
  object_list_draw(DrawList::kEntity);
  gate_beams_draw();
  object_list_draw(DrawList::kBlast);
  object_list_draw(DrawList::kBullet);
  object_list_draw(DrawList::kShapeGhost);
  object_list_draw(DrawList::kPlayer);
  effect_draw_background();
  if (glow_line_queue_enabled.value != 0) glow_line_queue_draw();
  power_up_labels_draw();
  arena_edge_markers_draw();
  quad_batch_end(object_glow_halo_batch);
  quad_batch_end(object_glow_core_batch);

  // Pickups get batches of their own so that show_pickup_glow can hide them without touching the
  // other objects' glow.
  quad_batch_begin(pickup_glow_core_batch);
  quad_batch_begin(pickup_glow_halo_batch);
  object_list_draw(DrawList::kPickup);
  quad_batch_end(pickup_glow_halo_batch);
  quad_batch_end(pickup_glow_core_batch);

  // Both pairs are open while the debris is drawn: the scene pass draws the first pair and the
  // overlay pass the second.
  quad_batch_begin(scene_glow_core_batch);
  quad_batch_begin(scene_glow_halo_batch);
  quad_batch_begin(debris_glow_core_batch);
  quad_batch_begin(debris_glow_halo_batch);
  debris_draw();
  quad_batch_end(debris_glow_halo_batch);
  quad_batch_end(debris_glow_core_batch);
  quad_batch_end(scene_glow_halo_batch);
  quad_batch_end(scene_glow_core_batch);

  // Every glow sprite above, debris included, is drawn by the background pass.
  quad_batch_end(glow_sprite_batch);
}

void draw_background_layer() {
  // While paused (or otherwise blocked) the last light map stays in use, unchanged.
  if (session_input_blocked() != 0) return;
  D3DDevice* device = graphics_device;

  // The grid mesh warps the previous light map. It does not cover the whole surface, so the
  // surface is cleared first: what lies outside the mesh reads zero instead of a stale frame.
  D3DDevice_SetRenderTarget(device, 0, background_surface);
  D3DDevice_Clear(device, 0, nullptr, kClearAll, 0, kLevelLow, 0);
  // The warp can sample past the edge of the light map. Clamping repeats the edge there, where
  // wrapping would bring in light from the opposite side.
  set_address(0, D3DTADDRESS_CLAMP);
  blend_opaque();
  bind_program(grid_displace_program);
  shader_constants_set_background();
  D3DDevice_SetTexture(device, 0, background_texture);
  // The frame index walks round a ring of kFrameSlots buffers: with two slots, frame 7 would use
  // slot 1.
  D3DVertexBuffer* mesh = grid_mesh_buffers[grid_frame_index % kFrameSlots];
  // If either buffer is missing, the warp image is resolved as cleared, and the earlier light
  // drops out of this frame's mix.
  if (mesh != nullptr && grid_index_buffer != nullptr) {
    D3DDevice_SetStreamSource(device, 0, mesh, 0, kGridMeshStride);
    D3DDevice_SetIndices(device, grid_index_buffer);
    D3DDevice_DrawIndexedVertices(device, D3DPT_QUADLIST, 0, 0, kGridMeshIndexCount);
    D3DDevice_SetIndices(device, nullptr);
  }
  set_address(0, D3DTADDRESS_WRAP);
  D3DDevice_SetTexture(device, 0, nullptr);
  // Must be copied out before the surface is cleared for the new glow; the final mix reads it.
  resolve_into(background_warp_texture, kResolveExpBias);

  // This frame's glow: the sprites of the object fill and the particle sprites.
  D3DDevice_SetRenderTarget(device, 0, background_surface);
  D3DDevice_Clear(device, 0, nullptr, kClearAll, 0, kLevelLow, 0);
  D3DDevice_SetTexture(device, 0, glow_spot_texture);
  shader_constants_set_background();
  bind_program(sprite_program);
  blend_additive();
  quad_batch_draw_28(glow_sprite_batch);
  for (uint32_t w = 0; w < kParticleWorkers; ++w) {
    // The buffers lie slot by slot, with one per worker in each slot: with 4 workers, worker 2 of
    // slot 1 would use buffer 6.
    D3DVertexBuffer* sprites =
        particle_sprite_buffers[(particle_frame_index % kFrameSlots) * kParticleWorkers + w];
    // Also keeps a negative count away from the unsigned cast below.
    if (particle_counts[w] <= 0 || sprites == nullptr) continue;
    bind_program(sprite_program);
    shader_constants_set_background();
    blend_additive();
    D3DDevice_SetStreamSource(device, 0, sprites, 0, kParticleSpriteStride);
    // Each particle is one quad of four vertices, so 250 particles draw 1000.
    D3DDevice_DrawVertices(device, D3DPT_QUADLIST, 0,
                           4 * static_cast<uint32_t>(particle_counts[w]));
  }
  resolve_into(background_texture, kResolveExpBias);

  // Its bloom, combined back into the light map.
  post_chain_run(background_texture, background_bloom_chain, kPostChainLevels, kResolveExpBias,
                 background_blur_sigma.value, background_blur_gain.value);
  D3DDevice_SetRenderTarget(device, 0, background_surface);
  // Reads the plain glow together with its bloom levels and draws to the surface; the resolve
  // below then replaces the plain glow with the combined image.
  background_bloom_combine(background_width, background_height, background_texture,
                           background_bloom_chain, kPostChainLevels,
                           tunable_sane(background_base_weight),
                           tunable_sane(background_bloom_weight), background_blur_gain.value,
                           kLevelHigh);
  resolve_into(background_texture, kResolveExpBias);

  // The new glow mixed with the warped previous light map.
  D3DDevice_SetRenderTarget(device, 0, background_surface);
  bind_program(two_texture_mix_program);
  blend_opaque();
  // The light map feeds on itself: a warp weight of 1 or more would never let light fade.
  const float mix[4] = {tunable_sane(background_glow_weight),
                        tunable_sane(background_warp_weight, kLevelLow, kBackgroundWarpWeightMax),
                        kLevelLow, kLevelLow};
  // With a warp weight of 0.5, light that gets no new glow falls to an eighth in three frames.
  pixel_constants_set(0, mix, 1);
  D3DDevice_SetTexture(device, 0, background_texture);
  D3DDevice_SetTexture(device, 1, background_warp_texture);
  // Point sampling is for this draw only; sampler 1 goes back to linear right after it.
  set_filters(1, D3DTEXF_POINT);
  draw_fullscreen_quad(1, background_width, background_height);
  set_filters(1, D3DTEXF_LINEAR);
  D3DDevice_SetTexture(device, 1, nullptr);
  // This texture lights the grid in the scene pass and is also what the next background pass
  // warps.
  resolve_into(background_texture, kResolveExpBias);
}

void draw_scene() {
  D3DDevice* device = graphics_device;
  clear_layer();
  // The early return skips the front end too, so its batches are not refilled; the overlay pass
  // makes the same test and does not draw them.
  if (test_pattern_mode.value != kTestPatternModeOff) {
    test_pattern_draw();
    return;
  }
  if (show_background_points.value != 0) background_points_draw();
  // The grid samples the light map, so the background pass must have finished before the scene is
  // drawn.
  if (show_grid.value != 0) grid_draw(session_is_in_game(), background_texture);
  // The walls belong to the game's field: once its results open they go with it. Their bands
  // show the light map, which holds the game's light for a while after (it feeds on itself).
  if (show_walls.value != 0 && session_game_shown()) {
    arena_walls_draw(background_bloom_chain.levels[1].main.texture);
  }
  if (show_particle_lines.value != 0) {
    shader_constants_set();
    bind_program(particle_program);
    blend_additive();
    for (uint32_t w = 0; w < kParticleWorkers; ++w) {
      D3DVertexBuffer* lines =
          particle_line_buffers[(particle_frame_index % kFrameSlots) * kParticleWorkers + w];
      if (particle_counts[w] <= 0 || lines == nullptr) continue;
      D3DDevice_SetStreamSource(device, 0, lines, 0, kParticleLineStride);
      D3DDevice_DrawVertices(device, D3DPT_QUADLIST, 0,
                             4 * static_cast<uint32_t>(particle_counts[w]));
    }
  }
  if (show_debris_glow.value != 0) draw_glow_pair(scene_glow_core_batch, scene_glow_halo_batch);
  if (show_floating_texts.value != 0) {
    quad_batch_begin(text_line_core_batch);
    // A global that affects the lines made from here on. It goes back to kLevelHigh once the texts
    // are in their batches, so the front end's lines keep their normal width.
    wide_line_width_scale = kFloatingTextLineScale;
    quad_batch_begin(text_line_halo_batch);
    floating_texts_draw();
    entity_noop_hook();
    quad_batch_end(text_line_halo_batch);
    quad_batch_end(text_line_core_batch);
    wide_line_width_scale = kLevelHigh;
    blend_additive();
    shader_constants_set();
    bind_program(line_core_program);
    quad_batch_draw_32(text_line_core_batch);
    bind_program(line_halo_program);
    quad_batch_draw_32(text_line_halo_batch);
    // The front end fills these same two batches and the overlay pass draws them. The reset drops
    // the floating texts, which are already drawn.
    quad_batch_reset(text_line_core_batch);
    quad_batch_reset(text_line_halo_batch);
  }
  if (show_front_end.value != 0) {
    // All five batches must be open before the call, because the front end writes its texts,
    // panels and glow during render().
    quad_batch_begin(text_line_core_batch);
    quad_batch_begin(text_line_halo_batch);
    quad_batch_begin(panel_fill_batch);
    quad_batch_begin(frontend_glow_core_batch);
    quad_batch_begin(frontend_glow_halo_batch);
    frontend_calls().render();
    quad_batch_end(frontend_glow_halo_batch);
    quad_batch_end(frontend_glow_core_batch);
    quad_batch_end(panel_fill_batch);
    quad_batch_end(text_line_halo_batch);
    quad_batch_end(text_line_core_batch);
    // The texts, lines and front-end glow filled here are drawn by the overlay pass.
    draw_panel_fills();
    // The panel fills leave the layout view's constants set; this brings the scene view's back.
    shader_constants_set();
  }
}

void draw_overlays() {
  clear_layer();
  // A test pattern leaves the overlay image at the clear colour.
  if (test_pattern_mode.value != kTestPatternModeOff) return;
  // Each pair has its own switch. The object fill has run either way, so a hidden pair costs only
  // its draw here.
  if (show_debris_glow.value != 0) draw_glow_pair(debris_glow_core_batch, debris_glow_halo_batch);
  if (show_pickup_glow.value != 0) draw_glow_pair(pickup_glow_core_batch, pickup_glow_halo_batch);
  if (show_object_glow.value != 0) draw_glow_pair(object_glow_core_batch, object_glow_halo_batch);
  if (show_object_rings.value != 0) draw_object_rings();
  if (show_front_end.value != 0) {
    // Panels are drawn twice on this layer: the minimum blend first darkens what is behind them,
    // then the additive draw below adds their own colour. The layout constants this call sets also
    // serve the curved programs that follow.
    draw_panel_fills();
    bind_program(curved_line_core_program);
    blend_additive();
    quad_batch_draw_32(panel_fill_batch);
    quad_batch_draw_32(text_line_core_batch);
    bind_program(curved_line_halo_program);
    quad_batch_draw_32(text_line_halo_batch);
    bind_program(curved_sprite_squared_program);
    screen_rects_draw_a();
    // The second set of rectangles is drawn flat in the screen view, so the layout constants are
    // replaced between the two sets.
    shader_constants_set_screen();
    bind_program(sprite_squared_program);
    screen_rects_draw_b();
    shader_constants_set_overlay();
    // Set again so the front end's glow does not depend on the blend state the rectangles leave
    // behind.
    blend_additive();
    bind_program(line_core_program);
    quad_batch_draw_32(frontend_glow_core_batch);
    bind_program(line_halo_program);
    quad_batch_draw_32(frontend_glow_halo_batch);
  }
  // The guides come last, so they lie over the rest of this layer. As part of the overlay image
  // they also go through its bloom and weights.
  if (show_safe_frame.value != 0) draw_safe_frame();
  if (show_safe_grid.value != 0) draw_safe_grid();
}

}  // namespace title

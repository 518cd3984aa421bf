/*
 * Eases grid_fade toward its goal on each call, then draws the current frame slot's line quads
 * additively. The same fade scales the line width in process_row and enters the key of
 * grid_rest_step, so a change here reaches the next grid frame.
 */
#include "world/grid.h"

#include <cmath>

#include "render/batch/blend_presets.h"
#include "render/frame/frame_globals.h"
#include "render/shaders/shader_program.h"
#include "render/view/views.h"
#include "world/grid_model.h"
#include "world/sampler_address.h"

namespace title {

namespace {

constexpr float grid_fade_initial = 0.0f;

}  // namespace

float grid_fade = grid_fade_initial;

void grid_draw(uint8_t in_game, D3DTexture* texture) {
  // One fused multiply-add either way.
  grid_fade = in_game != 0 ? std::fma(1.0f - grid_fade, grid_fade_rate, grid_fade)
                           : std::fma(-grid_fade, grid_fade_rate, grid_fade);
  // The fade has already moved, so it advances even when nothing is drawn: from 0 the first
  // in-game call gives 0.15.
  if (grid_fade <= grid_visible_threshold) return;
  D3DDevice* device = graphics_device;
  D3DVertexBuffer* lines = grid_line_buffers[grid_frame_index % kFrameSlots];
  if (device == nullptr || lines == nullptr) return;
  shader_constants_set();
  blend_additive();
  D3DDevice_SetTexture(device, 0, texture);
  sampler0_address(device, D3DTADDRESS_CLAMP);
  shader_program_bind_index(device, grid_program);
  D3DDevice_SetStreamSource(device, 0, lines, 0, kGridVertexStride);
  D3DDevice_DrawVertices(device, D3DPT_QUADLIST, 0, kGridLineVertices);
  sampler0_address(device, D3DTADDRESS_WRAP);
  D3DDevice_SetTexture(device, 0, nullptr);
}

}  // namespace title

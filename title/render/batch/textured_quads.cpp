/*
 * Draws single tinted rectangles immediately. Both public routines reduce to a texture-coordinate
 * rectangle and pass it to draw_quad, which sets sampler 0, opens textured_quad_batch, writes four
 * vertices, draws them and resets the sampler. The device and the batch are shared globals, so the
 * calls must not overlap other use of that batch.
 */
#include "render/batch/textured_quads.h"

#include "render/frame/frame_globals.h"
#include "render/batch/quad_batch.h"
#include "render/device/render_constants.h"

namespace title {

namespace {

// u0, v0 belong to the corner (x, y), and u1, v1 to the opposite one.
struct QuadUv {
  float u0, v0, u1, v1;
};

void draw_quad(float x, float y, float width, float height, const float* colour,
               D3DTexture* texture, const QuadUv& uv) {
  D3DDevice_SetTexture(graphics_device, 0, texture);
  D3DDevice_SetSamplerState_AddressU(graphics_device, 0, D3DTADDRESS_CLAMP);
  D3DDevice_SetSamplerState_AddressV(graphics_device, 0, D3DTADDRESS_CLAMP);

  quad_batch_begin(textured_quad_batch);
  // Without a reservation no vertices are written, but the draw call and the sampler reset below
  // still run.
  if (SpriteVertex* v = quad_batch_reserve_flush_28(textured_quad_batch, 4)) {
    const float x1 = x + width;
    const float y1 = y + height;
    const float r = colour[0];
    const float g = colour[1];
    const float b = colour[2];
    v[0] = {x, y, uv.u0, uv.v0, r, g, b};
    v[1] = {x1, y, uv.u1, uv.v0, r, g, b};
    v[2] = {x1, y1, uv.u1, uv.v1, r, g, b};
    v[3] = {x, y1, uv.u0, uv.v1, r, g, b};
  }
  // Must come before the reset, so that the quad is drawn while its texture is bound.
  quad_batch_draw_chunk_28(textured_quad_batch);

  D3DDevice_SetSamplerState_AddressU(graphics_device, 0, D3DTADDRESS_WRAP);
  D3DDevice_SetSamplerState_AddressV(graphics_device, 0, D3DTADDRESS_WRAP);
  D3DDevice_SetTexture(graphics_device, 0, nullptr);
}

}  // namespace

void draw_textured_quad(float x, float y, float width, float height, const float* colour,
                        D3DTexture* texture) {
  draw_quad(x, y, width, height, colour, texture, {kLevelLow, kLevelLow, kLevelHigh, kLevelHigh});
}

void draw_textured_quad_cell(float x, float y, float width, float height, const float* colour,
                             D3DTexture* texture, int32_t cell_x, int32_t cell_y, int32_t columns,
                             int32_t rows) {
  // The cell size divides by the counts; without cells there is nothing meaningful to show.
  if (columns == 0 || rows == 0) return;
  // Converted first because integer division would turn 1 / 4 into 0.
  const float c = static_cast<float>(columns);
  const float r = static_cast<float>(rows);
  const float cx = static_cast<float>(cell_x);
  const float cy = static_cast<float>(cell_y);
  // Cell (2, 1) of 4 x 2 covers u 0.5 to 0.75 and v 0.5 to 1. The indices count from 0 and are
  // used as given.
  draw_quad(x, y, width, height, colour, texture,
            {cx / c, cy / r, (cx + kLevelHigh) / c, (cy + kLevelHigh) / r});
}

}  // namespace title

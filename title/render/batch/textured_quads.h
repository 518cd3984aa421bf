// Textured quads: one tinted rectangle drawn at once, outside the frame's batching, through
// `textured_quad_batch`. The caller binds the program, blend state and constants first; the
// routines must run inside the frame's drawing while no chunk of that batch is open.
//
// Both bind the texture on sampler 0 with clamp addressing, draw one quad and leave sampler 0
// with no texture and wrap addressing in U and V, whatever it had before. A null texture draws
// with no texture bound.
#pragma once

#include <cstdint>

#include "runtime/gpu/device.h"

namespace title {

// The whole texture over (x, y) to (x + width, y + height); colour is r, g, b (a fourth float is
// not read). A negative width mirrors the rectangle (and the texture) to the left of x.
void draw_textured_quad(float x, float y, float width, float height, const float* colour,
                        D3DTexture* texture);

// Cell (cell_x, cell_y) of a texture divided into columns x rows equal cells. With zero columns
// or rows there is no cell to show: nothing is drawn and no state changes.
void draw_textured_quad_cell(float x, float y, float width, float height, const float* colour,
                             D3DTexture* texture, int32_t cell_x, int32_t cell_y, int32_t columns,
                             int32_t rows);

}  // namespace title

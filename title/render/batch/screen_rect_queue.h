// The screen-rectangle queue: up to kScreenRectQueueCapacity textured, coloured rectangles that
// the front end's pages queue while they draw and the overlay pass draws with inline vertices and
// the rectangle's texture on sampler 0. Kind 0 is cut into a grid of cells (so a bending vertex
// stage can curve its edges), kind 1 is one quad. Adds past the capacity are ignored without a
// report. `frame_begin` empties the queue.
#pragma once

#include <cstdint>

#include "runtime/gpu/device.h"
#include "foundation/vector_types.h"
#include "render/device/render_constants.h"

namespace title {

inline constexpr int32_t kScreenRectQueueCapacity = 64;

struct ScreenRect {
  float x = kLevelLow, y = kLevelLow;  // first corner, overlay-pass coordinates
  float width = kLevelLow, height = kLevelLow;
  D3DBaseTexture* texture = nullptr;  // passed through unchanged; none draws with sampler 0 unbound
  float r = kLevelHigh, g = kLevelHigh, b = kLevelHigh;  // the caller's colour x kColourScale
  float a = kLevelHigh;                                  // the caller's alpha
  uint8_t kind = 0;                                      // 0 grid, 1 single quad
};

struct ScreenRectQueue {
  ScreenRect rects[kScreenRectQueueCapacity];
  int32_t count = 0;
};

extern ScreenRectQueue screen_rect_queue;

// Queues a rectangle spanning x..x+width, y..y+height of kind 0 (grid) or kind 1 (one quad).
void screen_rect_queue_add(float x, float y, float width, float height, const Vec4& colour,
                           D3DBaseTexture* texture);
void screen_rect_queue_add_b(float x, float y, float width, float height, const Vec4& colour,
                             D3DBaseTexture* texture);
void screen_rect_queue_clear();

// Draws the kind-0 rectangles in queue order, each as one block of cols x rows cells (cols = 1 -
// trunc(width x kRectCellsPerUnit), rows likewise, each at most kScreenRectMaxCells); a rectangle
// with a non-finite size or fewer than one column or row is skipped. Texture coordinates run 0..1
// over the whole rectangle; vertex colour is (a r, a g, a b).
void screen_rects_draw_a();
// Draws the other rectangles in queue order, one quad each.
// Both set sampler 0 to linear filtering and clamp-to-border while they draw, and leave it linear,
// wrapping and unbound. Neither changes the queue; program and blend are the caller's.
void screen_rects_draw_b();

}  // namespace title

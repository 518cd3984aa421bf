/*
 * Collects screen rectangles during the frame and draws them in two passes from one shared queue.
 * Adding stores a rectangle with a kind; pass a draws kind 0 as grids of cells and pass b draws
 * the others as single quads, both in the order added. Neither pass empties the queue, so it has
 * to be cleared separately or the same rectangles are drawn again.
 */
#include "render/batch/screen_rect_queue.h"

#include <cmath>

#include "runtime/kernel/crt.h"
#include "render/frame/frame_globals.h"
#include "render/batch/quad_batch.h"

namespace title {

ScreenRectQueue screen_rect_queue;

namespace {

void queue_add(float x, float y, float width, float height, const Vec4& colour,
               D3DBaseTexture* texture, uint8_t kind) {
  ScreenRectQueue& q = screen_rect_queue;
  // A rectangle that finds the queue full is dropped without a log line.
  if (q.count < 0 || q.count >= kScreenRectQueueCapacity) return;
  q.rects[q.count] = {x,
                      y,
                      width,
                      height,
                      texture,
                      kColourScale * colour.x,
                      kColourScale * colour.y,
                      kColourScale * colour.z,
                      colour.w,
                      kind};
  ++q.count;
}

void sampler_setup(D3DDevice* device) {
  D3DDevice_SetSamplerState_MagFilter(device, 0, D3DTEXF_LINEAR);
  D3DDevice_SetSamplerState_MinFilter(device, 0, D3DTEXF_LINEAR);
  // Border addressing with a zero border colour makes samples outside 0..1 fade to nothing instead
  // of repeating the opposite edge.
  D3DDevice_SetSamplerState_AddressU(device, 0, D3DTADDRESS_BORDER);
  D3DDevice_SetSamplerState_AddressV(device, 0, D3DTADDRESS_BORDER);
  D3DDevice_SetSamplerState_BorderColor(device, 0, 0);
}

// The border selector is left at 0.
void sampler_restore(D3DDevice* device) {
  D3DDevice_SetSamplerState_MagFilter(device, 0, D3DTEXF_LINEAR);
  D3DDevice_SetSamplerState_MinFilter(device, 0, D3DTEXF_LINEAR);
  D3DDevice_SetSamplerState_AddressU(device, 0, D3DTADDRESS_WRAP);
  D3DDevice_SetSamplerState_AddressV(device, 0, D3DTADDRESS_WRAP);
  // Unbinds the last rectangle's texture so that it does not stay on the sampler after the pass.
  D3DDevice_SetTexture(device, 0, nullptr);
}

void put(SpriteVertex& v, float x, float y, float u, float tv, const ScreenRect& r) {
  // The sprite vertex has no alpha, so alpha is multiplied into the colour: a red of 0.8 at alpha
  // 0.5 is written as 0.4.
  v = {x, y, u, tv, r.a * r.r, r.a * r.g, r.a * r.b};
}

// Cells along one side: 1 - trunc(size x kRectCellsPerUnit), limited to kScreenRectMaxCells;
// 0 for a size that gives none (the caller skips the rectangle).
int32_t cell_count(float size) {
  // A product of -3.7 truncates to -3 and gives 4 cells, while 2.0 gives -1 and so none. The
  // subtraction is done in 64 bits because 1 minus the lowest saturated value does not fit in 32.
  const int64_t n = 1 - int64_t{zev::kernel::crt::ToInt32Saturating(size * kRectCellsPerUnit)};
  if (n < 1) return 0;
  return n > kScreenRectMaxCells ? kScreenRectMaxCells : static_cast<int32_t>(n);
}

void draw_grid_rect(D3DDevice* device, const ScreenRect& r) {
  // A non-finite size would write non-finite vertices, and NaN has no cell count.
  if (!std::isfinite(r.width) || !std::isfinite(r.height)) return;
  const int32_t cols = cell_count(r.width);
  const int32_t rows = cell_count(r.height);
  if (cols < 1 || rows < 1) return;
  D3DDevice_SetTexture(device, 0, r.texture);
  // Four vertices per cell: 3 columns by 2 rows take 24, and the loops below write exactly that
  // many.
  const uint32_t n = 4u * static_cast<uint32_t>(cols) * static_cast<uint32_t>(rows);
  auto* v = static_cast<SpriteVertex*>(
      D3DDevice_BeginVertices(device, D3DPT_QUADLIST, n, sizeof(SpriteVertex)));
  // Without vertex memory the rectangle is skipped, and EndVertices is reached only after a
  // successful begin.
  if (v == nullptr) return;
  const float fc = static_cast<float>(cols);
  const float fr = static_cast<float>(rows);
  for (int32_t j = 0; j < rows; ++j) {
    const float fy0 = static_cast<float>(j) / fr;
    const float fy1 = static_cast<float>(j + 1) / fr;
    const float y0 = r.y + r.height * fy0;
    const float y1 = r.y + r.height * fy1;
    for (int32_t k = 0; k < cols; ++k) {
      const float fx0 = static_cast<float>(k) / fc;
      // A cell's right edge uses the same expression as its neighbour's left edge, so the two meet
      // without a gap. With 4 columns, cell 1 spans 0.25 to 0.5, and the last one ends at exactly
      // 1.
      const float fx1 = static_cast<float>(k + 1) / fc;
      const float x0 = r.x + r.width * fx0;
      const float x1 = r.x + r.width * fx1;
      put(v[0], x0, y0, fx0, fy0, r);
      put(v[1], x1, y0, fx1, fy0, r);
      put(v[2], x1, y1, fx1, fy1, r);
      put(v[3], x0, y1, fx0, fy1, r);
      v += 4;
    }
  }
  D3DDevice_EndVertices(device);
}

void draw_single_rect(D3DDevice* device, const ScreenRect& r) {
  D3DDevice_SetTexture(device, 0, r.texture);
  auto* v = static_cast<SpriteVertex*>(
      D3DDevice_BeginVertices(device, D3DPT_QUADLIST, 4, sizeof(SpriteVertex)));
  if (v == nullptr) return;
  put(v[0], r.x, r.y, kLevelLow, kLevelLow, r);
  put(v[1], r.x + r.width, r.y, kLevelHigh, kLevelLow, r);
  put(v[2], r.x + r.width, r.y + r.height, kLevelHigh, kLevelHigh, r);
  put(v[3], r.x, r.y + r.height, kLevelLow, kLevelHigh, r);
  D3DDevice_EndVertices(device);
}

template <typename Draw>
void draw_rects(bool grid_kind, Draw draw) {
  D3DDevice* device = graphics_device;
  sampler_setup(device);
  const ScreenRectQueue& q = screen_rect_queue;
  // The capacity test keeps the reads inside the array whatever the global count holds.
  for (int32_t i = 0; i < q.count && i < kScreenRectQueueCapacity; ++i) {
    const ScreenRect& r = q.rects[i];
    if ((r.kind == 0) == grid_kind) draw(device, r);
  }
  sampler_restore(device);
}

}  // namespace

void screen_rect_queue_add(float x, float y, float width, float height, const Vec4& colour,
                           D3DBaseTexture* texture) {
  queue_add(x, y, width, height, colour, texture, 0);
}

void screen_rect_queue_add_b(float x, float y, float width, float height, const Vec4& colour,
                             D3DBaseTexture* texture) {
  queue_add(x, y, width, height, colour, texture, 1);
}

// Old entries stay in the array, texture pointers included, until new ones overwrite them.
void screen_rect_queue_clear() { screen_rect_queue.count = 0; }

void screen_rects_draw_a() { draw_rects(true, draw_grid_rect); }

void screen_rects_draw_b() { draw_rects(false, draw_single_rect); }

}  // namespace title

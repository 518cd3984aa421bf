// The glow-line queue: up to kGlowLineQueueCapacity coloured segments that the game update asks
// for (rectangle outlines) and the object pass draws later in the frame as glow lines into the
// object glow batches. Adds past the capacity are ignored without a report; a rectangle loses
// only the edges that no longer fit.
#pragma once

#include <cstdint>

#include "foundation/vector_types.h"
#include "render/device/render_constants.h"

namespace title {

inline constexpr int32_t kGlowLineQueueCapacity = 1024;

struct GlowLineQueueEntry {
  float x0 = kLevelLow, y0 = kLevelLow;  // start point
  float x1 = kLevelLow, y1 = kLevelLow;  // end point
  float r = kLevelHigh, g = kLevelHigh, b = kLevelHigh, a = kLevelHigh;
};

struct GlowLineQueue {
  GlowLineQueueEntry entries[kGlowLineQueueCapacity];
  int32_t count = 0;  // entries 0..count-1 are valid, in the order they were added
};

extern GlowLineQueue glow_line_queue;

// One segment p0 (x, y) to p1 (x, y) with colour (r, g, b, a); ignored when the queue is full.
void glow_line_queue_push(const Point2& p0, const Point2& p1, const Vec4& colour);
// The four edges of the axis-aligned rectangle with corners a and b, in the order a.x,a.y ->
// b.x,a.y -> b.x,b.y -> a.x,b.y -> back; each edge is appended only while there is room.
void glow_rect_queue_add(const Point2& a, const Point2& b, const Vec4& colour);
void glow_line_queue_clear();
// Draws every queued segment with draw_glow_line and kQueuedCapFactor at z = kLevelLow; the
// object glow batches must be open. Leaves the queue unchanged. The object pass calls it only
// while `glow_line_queue_enabled` (render_tunables.h) is on.
void glow_line_queue_draw();

}  // namespace title

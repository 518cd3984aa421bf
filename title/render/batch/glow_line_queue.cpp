#include "render/batch/glow_line_queue.h"

#include "render/batch/glow_lines.h"

namespace title {

// Constant-initialised: the entries hold their start-up values before any code runs.
GlowLineQueue glow_line_queue;

void glow_line_queue_push(const Point2& p0, const Point2& p1, const Vec4& colour) {
  GlowLineQueue& q = glow_line_queue;
  if (q.count < 0 || q.count >= kGlowLineQueueCapacity) return;
  q.entries[q.count] = {p0.x, p0.y, p1.x, p1.y, colour.x, colour.y, colour.z, colour.w};
  ++q.count;
}

void glow_rect_queue_add(const Point2& a, const Point2& b, const Vec4& colour) {
  // Each push reads the count again, so a nearly full queue takes the leading edges only.
  glow_line_queue_push({a.x, a.y}, {b.x, a.y}, colour);
  glow_line_queue_push({b.x, a.y}, {b.x, b.y}, colour);
  glow_line_queue_push({b.x, b.y}, {a.x, b.y}, colour);
  glow_line_queue_push({a.x, b.y}, {a.x, a.y}, colour);
}

void glow_line_queue_clear() { glow_line_queue.count = 0; }

void glow_line_queue_draw() {
  const GlowLineQueue& q = glow_line_queue;
  for (int32_t i = 0; i < q.count && i < kGlowLineQueueCapacity; ++i) {
    const GlowLineQueueEntry& e = q.entries[i];
    const Vec4 p0{e.x0, e.y0, kLevelLow, kLevelLow};
    const Vec4 p1{e.x1, e.y1, kLevelLow, kLevelLow};
    const Vec4 colour{e.r, e.g, e.b, e.a};
    draw_glow_line(p0, p1, colour, kQueuedCapFactor);
  }
}

}  // namespace title

/*
 * Keeps the arena's half extents and wall list, rebuilds the walls from the extents, picks points
 * and pushes circles or points back inside a rectangle. After the extents change, arena_setup must
 * run again, because walls and lattice are computed only there, while the random point and the
 * arena bounce tests read the extents on each call. The bounce functions differ just in the limits
 * they pass to one shared test.
 */
#include "world/arena.h"

#include <cmath>

#include "foundation/diag.h"
#include "foundation/random.h"
#include "runtime/kernel/log.h"
#include "world/grid_model.h"

namespace title {

float arena_extent_x = arena_default_extent_x;
float arena_extent_y = arena_default_extent_y;
WallSegment arena_walls[kArenaWallCapacity] = {};
int32_t arena_wall_count = 0;

namespace {

bool extents_warned = false;

// The shared test: limits per axis, clamping, the normal, the corner scale.
bool bounce_within(Point2& position, Point2& normal, float lx, float ly, float hx, float hy) {
  // Copies of the incoming coordinates: position is clamped before the normal is chosen, and the
  // clamped values no longer show which side was crossed.
  const float x = position.x;
  const float y = position.y;
  if (!(x < lx || x > hx || y < ly || y > hy)) return false;
  position.y = y >= hy ? hy : std::fmax(y, ly);
  position.x = x >= hx ? hx : std::fmax(x, lx);
  // Below the lower limit wins when both hold (a rectangle narrower than the circle).
  float nx = x < lx ? 1.0f : (x > hx ? -1.0f : 0.0f);
  float ny = y < ly ? 1.0f : (y > hy ? -1.0f : 0.0f);
  if (nx * nx + ny * ny >= corner_normal_threshold) {
    nx *= corner_normal_scale;
    ny *= corner_normal_scale;
  }
  normal.x = nx;
  normal.y = ny;
  return true;
}

}  // namespace

// Old segments stay in the array, so readers must stop at arena_wall_count.
void arena_walls_clear() { arena_wall_count = 0; }

void arena_add_wall(const Point2& p0, const Point2& p1) {
  if (arena_wall_count >= kArenaWallCapacity) return;
  const float dx = p1.x - p0.x;
  const float dy = p1.y - p0.y;
  const float length = std::sqrt(dx * dx + dy * dy);
  // The negated comparison also catches a NaN length, and isfinite catches one that overflowed.
  if (!(length > 0.0f) || !std::isfinite(length)) {
    TITLE_LOG_WARN(title_log_category(),
                   "arena wall (%g, %g)-(%g, %g) refused: it has no length, so no normal",
                   static_cast<double>(p0.x), static_cast<double>(p0.y),
                   static_cast<double>(p1.x), static_cast<double>(p1.y));
    return;
  }
  WallSegment& wall = arena_walls[arena_wall_count++];
  wall.p0 = p0;
  wall.p1 = p1;
  wall.normal = {dy / length, -dx / length};
}

void arena_setup() {
  arena_walls_clear();
  const float x = arena_extent_x;
  const float y = arena_extent_y;
  // The warning does not stop the set-up; walls and lattice still take the oversized extents.
  if ((x > arena_largest_extent_x || y > arena_largest_extent_y) && !extents_warned) {
    extents_warned = true;
    TITLE_LOG_WARN(title_log_category(),
                   "arena extents %g x %g exceed the largest the grid's hash covers (%g x %g); "
                   "the grid will not dent beyond them",
                   static_cast<double>(x), static_cast<double>(y),
                   static_cast<double>(arena_largest_extent_x),
                   static_cast<double>(arena_largest_extent_y));
  }
  // The direction of travel decides the normal's side. This wall at 500 x 330 has dx 0 and dy 660,
  // giving (1, 0), toward the centre; swapping its ends would turn the normal outward.
  arena_add_wall({-x, -y}, {-x, y});
  arena_add_wall({-x, y}, {x, y});
  arena_add_wall({x, y}, {x, -y});
  arena_add_wall({x, -y}, {-x, -y});
  grid_lattice_reset(x, y);
}

void arena_random_point(Point2& out) {
  // Swapping the two draws would give different points for the same generator state.
  const float y = rng_float_signed(game_rng, arena_extent_y);
  const float x = rng_float_signed(game_rng, arena_extent_x);
  out.x = x;
  out.y = y;
}

void arena_edge_point(Point2& out, uint32_t index) {
  // These points are constants and do not follow the extents.
  switch (index) {
    case 0: out = {edge_point_x0, edge_point_y0}; return;
    case 1: out = {edge_point_x1, edge_point_y0}; return;
    case 2: out = {edge_point_x1, edge_point_y1}; return;
    case 3: out = {edge_point_x0, edge_point_y1}; return;
    default: out = {0.0f, 0.0f}; return;
  }
}

// Shrinks the limits by the radius, so only the centre is tested: radius 10 at (495, 100) in the
// 500 x 330 arena moves to (490, 100) with normal (-1, 0).
bool arena_bounce_circle(Point2& position, Point2& normal, float radius) {
  const float hx = arena_extent_x - radius;
  const float hy = arena_extent_y - radius;
  return bounce_within(position, normal, -hx, -hy, hx, hy);
}

bool rect_bounce_circle(Point2& position, Point2& normal, float radius, const Point2& min,
                        const Point2& max) {
  return bounce_within(position, normal, min.x + radius, min.y + radius, max.x - radius,
                       max.y - radius);
}

bool arena_bounce_point(Point2& position, Point2& normal) {
  return bounce_within(position, normal, -arena_extent_x, -arena_extent_y, arena_extent_x,
                       arena_extent_y);
}

}  // namespace title

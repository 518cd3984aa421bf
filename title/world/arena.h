// The arena: the axis-aligned rectangle about the origin that every moving object lives in. Its
// two half extents, the wall segments the wall bands are drawn from, the set-up that rebuilds the
// walls and lays the spring grid over the arena, two spawn point pickers, and the bounce tests
// that keep a circle or a point inside the arena (or a player's confining rectangle) and report
// the contact normal. Main thread only.
#pragma once

#include <cstdint>

#include "foundation/vector_types.h"

namespace title {

// The arena's half width and half height. Written by the world reset (then arena_setup runs);
// every reader reads them at the moment of use.
extern float arena_extent_x;
extern float arena_extent_y;

// The extents the world reset stores (the game flow's arena), and the largest the game ever uses;
// the spatial hash's cell geometry and the background light map's window are built for the
// largest, so nothing of the arena falls out of either.
inline constexpr float arena_default_extent_x = 500.0f;
inline constexpr float arena_default_extent_y = 330.0f;
inline constexpr float arena_largest_extent_x = arena_default_extent_x;
inline constexpr float arena_largest_extent_y = arena_default_extent_y;

// One factor shared by the lattice, the hash geometry, the wall texture mapping, the point field
// and the text colours: the arena spans twice its half extent.
inline constexpr float span_scale = 2.0f;
// Lattice steps between grid columns and rows, in texture units; with span_scale they put the
// outer lattice lines exactly on the walls.
inline constexpr float grid_u_step = 1.0f / 132.0f;
inline constexpr float grid_v_step = 1.0f / 88.0f;
static_assert(span_scale == 2.0f);
static_assert(grid_u_step == 1.0f / 132.0f && grid_v_step == 1.0f / 88.0f);

struct WallSegment {
  Point2 p0;
  Point2 p1;
  Point2 normal;  // unit (dy, -dx) / length; into the arena for the four sides
};

inline constexpr int32_t kArenaWallCapacity = 16;
extern WallSegment arena_walls[kArenaWallCapacity];
extern int32_t arena_wall_count;

// arena_wall_count = 0.
void arena_walls_clear();
// Appends one wall while fewer than 16 exist. A segment whose length is not a positive finite
// number has no normal: it is refused and logged, and nothing changes.
void arena_add_wall(const Point2& p0, const Point2& p1);
// The four sides from the extents (left, top, right, bottom), then every grid point back on the
// lattice (when the grid exists). Logs once when the extents exceed the largest the hash covers.
void arena_setup();
// Two draws: y first, then x, each uniform in [-extent, extent).
void arena_random_point(Point2& out);
// One of four fixed corner points in cyclic order; (0, 0) for any other index.
void arena_edge_point(Point2& out, uint32_t index);

// Keeps a circle inside the arena. No contact (a coordinate exactly on a limit is inside): false,
// nothing written. Contact: the position clamped into the limits, the normal (+1 below a lower
// limit, -1 above an upper one, the lower winning; a corner scaled by corner_normal_scale).
bool arena_bounce_circle(Point2& position, Point2& normal, float radius);
// The same inside the rectangle [min + radius, max - radius].
bool rect_bounce_circle(Point2& position, Point2& normal, float radius, const Point2& min,
                        const Point2& max);
// The radius-zero form of arena_bounce_circle.
bool arena_bounce_point(Point2& position, Point2& normal);

// A corner contact has a squared normal length of 2, a side contact 1; the threshold tells them
// apart and the scale makes the corner normal unit length.
inline constexpr float corner_normal_threshold = 1.5f;
inline constexpr float corner_normal_scale = 0.70710677f;

inline constexpr float edge_point_x0 = -440.0f;
inline constexpr float edge_point_x1 = 440.0f;
inline constexpr float edge_point_y0 = -280.0f;
inline constexpr float edge_point_y1 = 280.0f;

}  // namespace title

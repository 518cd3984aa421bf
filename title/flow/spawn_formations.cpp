// Spawn formations. The arena extents are read afresh at every step, so a formation made while
// the arena changes follows the new walls.
#include "flow/spawn_formations.h"

#include <cmath>

#include "flow/spawn_constants.h"
#include "flow/spawn_factory.h"
#include "flow/spawn_placement.h"
#include "foundation/random.h"
#include "objects/game_object.h"
#include "objects/player_queries.h"
#include "world/arena.h"

namespace title {

namespace {

constexpr int32_t kClusterTries = 4;
constexpr uint32_t kCornerCount = 4;

void MakeAt(SpawnCode code, Point2 p, float heading, uint8_t force) {
  spawn_entity_by_type(code, p, heading, force);
}

// Wall lines are counted along the walls, but an enemy made on a wall (or at its end, by the
// next wall) would lie half across it, its glow past it, until its first move. The line is made
// kWallInset inside the wall it stands on, and its places along the wall are drawn in toward the
// middle in proportion, so the ends keep clear of the walls they meet and the spacing stays even.
float OnWall(float extent) { return std::fmax(extent - kWallInset, 0.0f); }
float AlongWall(float t, float extent) { return extent > 0.0f ? t * (OnWall(extent) / extent) : t; }

constexpr bool kAcross = false;  // a wall across the arena (y = -Y or +Y)
constexpr bool kUpright = true;  // a wall upright (x = -X or +X)

// One object of a wall line: `t` along the wall, on its side `sign` (-1 or 1) of the middle.
void MakeOnWall(SpawnCode code, bool upright, float sign, float t, float heading, uint8_t force) {
  if (upright) {
    MakeAt(code, {sign * OnWall(arena_extent_x), AlongWall(t, arena_extent_y)}, heading, force);
  } else {
    MakeAt(code, {AlongWall(t, arena_extent_x), sign * OnWall(arena_extent_y)}, heading, force);
  }
}

bool InsideArena(const Point2& p) {
  return -arena_extent_x <= p.x && p.x <= arena_extent_x && -arena_extent_y <= p.y &&
         p.y <= arena_extent_y;
}

// The C runtime's double-precision sin and cos of a single-precision angle; the sums are formed
// in double and rounded once.
Point2 OnCircle(const Point2& centre, float a, float radius) {
  const double r = radius;
  return {static_cast<float>(centre.x + std::cos(static_cast<double>(a)) * r),
          static_cast<float>(centre.y + std::sin(static_cast<double>(a)) * r)};
}

}  // namespace

void spawn_line_along_edge(SpawnCode code, int32_t side, uint8_t force) {
  switch (side) {
    case 0:
      for (float t = kEdgeStart - arena_extent_x; t < arena_extent_x; t += kEdgeStep) {
        MakeOnWall(code, kAcross, -1.0f, t, kHeadingInFromNegY, force);
      }
      return;
    case 1:
      for (float t = kEdgeStart - arena_extent_x; t < arena_extent_x; t += kEdgeStep) {
        MakeOnWall(code, kAcross, 1.0f, t, kHeadingInFromPosY, force);
      }
      return;
    case 2:
      for (float t = kEdgeStart - arena_extent_y; t < arena_extent_y; t += kEdgeStep) {
        MakeOnWall(code, kUpright, -1.0f, t, kHeadingInFromNegX, force);
      }
      return;
    case 3:
      for (float t = kEdgeStart - arena_extent_y; t < arena_extent_y; t += kEdgeStep) {
        MakeOnWall(code, kUpright, 1.0f, t, kHeadingInFromPosX, force);
      }
      return;
    default: return;
  }
}

void spawn_half_line_along_edge(SpawnCode code, int32_t half, uint8_t opposite) {
  const float flip = opposite != 0 ? -1.0f : 1.0f;
  const float heading_neg_y = opposite != 0 ? kHeadingInFromPosY : kHeadingInFromNegY;
  const float heading_pos_y = opposite != 0 ? kHeadingInFromNegY : kHeadingInFromPosY;
  const float heading_neg_x = opposite != 0 ? kHeadingInFromPosX : kHeadingInFromNegX;
  const float heading_pos_x = opposite != 0 ? kHeadingInFromNegX : kHeadingInFromPosX;
  switch (half) {
    case 0:
      for (float x = kEdgeStart - arena_extent_x; x < kOrigin; x += kEdgeStep) {
        MakeOnWall(code, kAcross, -flip, x, heading_neg_y, 0);
      }
      return;
    case 1:
      for (float x = kEdgeStart; x < arena_extent_x; x += kEdgeStep) {
        MakeOnWall(code, kAcross, flip, x, heading_pos_y, 0);
      }
      return;
    case 2:
      for (float y = kEdgeStart - arena_extent_y; y < kOrigin; y += kEdgeStep) {
        MakeOnWall(code, kUpright, -flip, y, heading_neg_x, 0);
      }
      return;
    case 3:
      for (float y = kEdgeStart; y < arena_extent_y; y += kEdgeStep) {
        MakeOnWall(code, kUpright, flip, y, heading_pos_x, 0);
      }
      return;
    default: return;
  }
}

void spawn_line_between(SpawnCode code, const Point2& a, const Point2& b, int32_t count) {
  if (count < 1) return;
  const float s = 1.0f / static_cast<float>(count);
  const Point2 step{(b.x - a.x) * s, (b.y - a.y) * s};
  for (int32_t i = 0; i < count; ++i) {
    const float k = static_cast<float>(i) + kCentring;
    MakeAt(code, {a.x + k * step.x, a.y + k * step.y}, kOrigin, 0);
  }
}

void spawn_at_four_corners(SpawnCode code) {
  for (uint32_t k = 0; k < kCornerCount; ++k) {
    Point2 p;
    arena_edge_point(p, k);
    MakeAt(code, p, kOrigin, 0);
  }
}

void spawn_cluster(SpawnCode code, const Point2& centre, float spread, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    Point2 p;
    for (int32_t t = 0; t < kClusterTries; ++t) {
      Point2 offset;
      rng_point_in_square(offset, game_rng, spread);
      p = {centre.x + offset.x, centre.y + offset.y};
      if (InsideArena(p)) break;
    }
    const float heading = random_axis_heading();
    MakeAt(code, p, heading, 0);
  }
}

void spawn_ring_around_lead(SpawnCode code, int32_t count, float radius) {
  if (count < 1 || player_find_highest() == nullptr) return;
  for (int32_t i = 0; i < count; ++i) {
    // The lead may change while the ring is made (an object's construction can kill it).
    const GameObject* lead = player_find_highest();
    if (lead == nullptr) return;
    const float a = static_cast<float>(i) / static_cast<float>(count) * ring_angle_span;
    MakeAt(code, OnCircle(lead->position, a, radius), a + kAxisTurn, 0);
  }
}

void spawn_ring_around(SpawnCode code, int32_t count, const Point2& centre, float radius,
                       float start) {
  for (int32_t i = 0; i < count; ++i) {
    const float a = static_cast<float>(i) / static_cast<float>(count) * ring_angle_span + start;
    MakeAt(code, OnCircle(centre, a, radius), a + kAxisTurn, 0);
  }
}

void spawn_row_across(SpawnCode code, int32_t count, const Point2& centre, float angle, float first,
                      float spacing) {
  const double c = std::cos(static_cast<double>(angle));
  const double s = std::sin(static_cast<double>(angle));
  for (int32_t i = 0; i < count; ++i) {
    const double d = static_cast<float>(i) * spacing + first;
    MakeAt(code, {static_cast<float>(centre.x - s * d), static_cast<float>(centre.y + c * d)},
           angle - kSideTurn, 0);
    MakeAt(code, {static_cast<float>(centre.x + s * d), static_cast<float>(centre.y - c * d)},
           angle + kSideTurn, 0);
  }
}

}  // namespace title

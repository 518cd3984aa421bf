/*
 * Each update measures the distance to the nearest live player and settles one byte, closed, which
 * then decides the outline length, the radius and, in hit, whether the shell can be killed. All
 * shells draw from one shared point table with the body first, so an open shell simply draws fewer
 * points. The ring behind the body is computed once, by the first constructor to run.
 */
#include "objects/enemies/proximity_shell.h"

#include <cmath>
#include <numbers>

#include "objects/actor_math.h"
#include "objects/tunable_read.h"
#include "objects/type_ids.h"
#include "objects/player_queries.h"
#include "objects/world_alloc.h"

namespace title {

// The body: an octagon of radius 10 (the ring's points are built at run time).
Point2 proximity_shell_outline[kProximityShellOutlinePoints] = {
    {10.0f, 0.0f},   {7.07f, 7.07f},   {7.07f, 7.07f},   {0.0f, 10.0f},
    {0.0f, 10.0f},   {-7.07f, 7.07f},  {-7.07f, 7.07f},  {-10.0f, 0.0f},
    {-10.0f, 0.0f},  {-7.07f, -7.07f}, {-7.07f, -7.07f}, {0.0f, -10.0f},
    {0.0f, -10.0f},  {7.07f, -7.07f},  {7.07f, -7.07f},  {10.0f, 0.0f},
};
uint8_t proximity_shell_ring_built = 0;
float proximity_shell_angle_unit = 2.0f * std::numbers::pi_v<float>;

static_assert(proximity_shell_radius_closed <= entity_radius_bound);

namespace {

float Cos(float a) { return static_cast<float>(std::cos(static_cast<double>(a))); }
float Sin(float a) { return static_cast<float>(std::sin(static_cast<double>(a))); }

// Vertex j lies j twelfths of a turn round: j = 3 is a quarter turn, about (0, 22).
Point2 RingVertex(int32_t j) {
  const float theta =
      static_cast<float>(j) * proximity_shell_angle_unit * proximity_shell_ring_step;
  return {Cos(theta) * proximity_shell_ring_radius, Sin(theta) * proximity_shell_ring_radius};
}

// The outline is a list of separate segments of two points each, so this writes (40 - 16) / 2 = 12
// edges, and neighbouring edges each store the vertex they share. The last edge ends at vertex 12,
// a full turn, which closes the ring.
void BuildRing() {
  constexpr int32_t kSegments = (kProximityShellOutlinePoints - kProximityShellBodyPoints) / 2;
  for (int32_t k = 0; k < kSegments; ++k) {
    proximity_shell_outline[kProximityShellBodyPoints + 2 * k] = RingVertex(k);
    proximity_shell_outline[kProximityShellBodyPoints + 2 * k + 1] = RingVertex(k + 1);
  }
}

Vec4 TunedColour() {
  const float* c = proximity_shell_colour.value;
  return {c[0], c[1], c[2], c[3]};
}

}  // namespace

ProximityShell::ProximityShell(const Point2& position_in)
    : Entity(position_in, kTypeProximityShell, proximity_shell_shape_name) {
  flags |= kFlagHarmful | kFlagAppearing;
  radius = proximity_shell_start_radius;
  size = {proximity_shell_size, proximity_shell_size};
  colour = TunedColour();
  // The start-up initializer zeroes the ring's points, so it has to run before this: once the flag
  // is set, nothing fills them again.
  if (proximity_shell_ring_built == 0) {
    BuildRing();
    proximity_shell_ring_built = 1;
  }
  outline = proximity_shell_outline;
  outline_count = kProximityShellBodyPoints;
  object_mark_counted(*this);
}

GameObject* proximity_shell_construct(const Point2& position) {
  return world_alloc<ProximityShell>(position);
}

void ProximityShell::update() {
  colour = TunedColour();
  if (const PlayerBase* p = player_nearest_alive(*this)) {
    const float dx = position.x - p->position.x;
    const float dy = position.y - p->position.y;
    const float reach = tunable_read(proximity_shell_close_distance);
    // Comparing squares avoids a root. A reach of 140 gives 19600: offsets (100, 90) make 18100
    // and close it, (120, 90) make 22500 and open it.
    closed = reach * reach > dx * dx + dy * dy ? 1 : 0;
  }
  if (closed != 0) {
    outline_count = kProximityShellOutlinePoints;
    radius = proximity_shell_radius_closed;
  } else {
    outline_count = kProximityShellBodyPoints;
    radius = proximity_shell_radius_open;
  }
  velocity.x *= proximity_shell_damping;
  velocity.y *= proximity_shell_damping;
  entity_separate_same_type(*this, radius, 1.0f);
}

void ProximityShell::wall_contact(const Point2& normal) { object_wall_bounce(*this, normal); }

void ProximityShell::hit(const KillInfo& info) {
  if (closed != 0) return;
  kill(info);
}

}  // namespace title

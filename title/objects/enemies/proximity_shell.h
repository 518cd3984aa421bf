// ProximityShell: an enemy (type 31) that closes its shell whenever the nearest live player comes
// within `proximity_shell_close_distance`. Closed, it shrugs off every hit and grows to its
// larger radius, its ring drawn around it; open, any hit kills it. So it has to be shot from a
// distance. Main thread only.
#pragma once

#include <cstdint>

#include "foundation/global_construction.h"
#include "foundation/named_var.h"
#include "objects/type_ids.h"  // kTypeProximityShell: the shots know it too
#include "objects/entity.h"
#include "objects/kill_award.h"

namespace title {

class GameObject;

inline constexpr const char* proximity_shell_shape_name = "ProximityShell";

class ProximityShell : public Entity {
 public:
  // Harmful, appearing, counted, open. The first one builds the shared ring.
  explicit ProximityShell(const Point2& position);

  // Colour; open or closed by the nearest live player (kept when there is none); the radius and
  // outline of that state; damping; separation.
  void update() override;
  void wall_contact(const Point2& normal) override;  // the standard wall bounce
  // Absorbed while closed; any hit kills it while open.
  void hit(const KillInfo& info) override;

  uint8_t closed = 0;
};

// Builds a ProximityShell with world_alloc; null when none can be made.
GameObject* proximity_shell_construct(const Point2& position);

extern TunableFloat proximity_shell_close_distance;
extern TunableVec4 proximity_shell_colour;
// The rows above and the ring's table, at their places in the construction sequence (130..132).
InitializerBlock proximity_shell_initializers();

// The shared fallback outline: the body (points 0..15, eight segments) and the shell's ring
// (points 16..39, twelve segments, built by the first construction). Open shells draw the body
// only.
inline constexpr int32_t kProximityShellBodyPoints = 16;
inline constexpr int32_t kProximityShellOutlinePoints = 40;
extern Point2 proximity_shell_outline[kProximityShellOutlinePoints];
extern uint8_t proximity_shell_ring_built;
// The ring's angle unit, a full turn, kept as a global as the data keeps it.
extern float proximity_shell_angle_unit;

// Constants, by role.
inline constexpr float proximity_shell_start_radius = 10.0f;  // until the first update
// The radius while open (the data pools it with the award texts' offset).
inline constexpr float proximity_shell_radius_open = 12.0f;
inline constexpr float proximity_shell_radius_closed = 24.0f;
inline constexpr float proximity_shell_size = 1.0f;  // the outline is in arena units
// Per-frame damping: it drifts only as far as the separation pushes it. One constant of the
// data with the edge markers' segment centre (one half).
inline constexpr float proximity_shell_damping = 0.5f;
inline constexpr float proximity_shell_ring_radius = 22.0f;
inline constexpr float proximity_shell_ring_step = 1.0f / 12.0f;
static_assert(proximity_shell_radius_open < proximity_shell_radius_closed);

}  // namespace title

// Darter: a small spinning enemy (type 12) that rests between dashes. Each time its countdown
// runs out it dashes at its target player with a random jitter, reverses its spin and starts a
// new countdown of one to two intervals; it spins by the time left, so it whirls fastest right
// after a dash. Darters come in twos, and a kill takes every live Darter near the victim with it:
// each scored and dropping pickups, one kill cue for the group, no debris. Main thread only.
#pragma once

#include <cstdint>

#include "objects/entity.h"

namespace title {

class GameObject;

inline constexpr const char* darter_shape_name = "Darter";

class Darter : public Entity {
 public:
  // Harmful, appearing, self-drawing, counted; one random word (the spin's sign).
  explicit Darter(const Point2& position);
  // Leaves the Darter list and the live count.
  ~Darter() override;

  void draw() override;    // darter_draw: the body along the shape transform, the blades turned
  void update() override;  // darter_update: count down, dash, spin
  void wall_contact(const Point2& normal) override;  // the standard wall bounce
  // darter_kill: every live Darter within the chain radius of this one's position (this one
  // included unless already dead) is awarded, drops its pickups and is deleted; cue 2 once.
  void kill(const KillInfo& info) override;

  ListNode class_node;          // membership in the Darter list
  float dash_countdown = 0.0f;  // seconds to the next dash; counts only with a target
  float spin;                   // radians per frame per second of countdown; flips each dash
};

// Builds a Darter with world_alloc; null when none can be made.
GameObject* darter_construct(const Point2& position);

// Darters constructed and not yet destroyed (dead ones awaiting deletion included); the audio
// layer feeds it to a control every frame.
extern int32_t darter_live_count;

// Constants, by role.
inline constexpr float darter_size = 6.0f;  // draw scale of the fallback outline
inline constexpr float darter_spin_chance = 0.5f;    // above it the spin starts positive
inline constexpr float darter_spin_alternate = -1.0f;
inline constexpr float darter_dash_speed = 260.0f;   // units per second toward the target
inline constexpr float darter_dash_jitter = 60.0f;   // units per second, each axis
inline constexpr float darter_dash_interval = 1.0f;  // seconds; the countdown is 1 to 2 of them
// Squared distance within which a kill takes neighbours with it: a Darter pair spawns closer.
inline constexpr float darter_chain_radius_sq = 80.0f * 80.0f;
// Below this distance to its target a dash has no direction: the jitter alone moves it.
inline constexpr float darter_dash_min_distance = 1.0e-3f;

// The fallback outline: a triangle, three segments, scaled by darter_size.
inline constexpr int32_t kDarterOutlinePoints = 6;
extern const Point2 darter_outline[kDarterOutlinePoints];

}  // namespace title

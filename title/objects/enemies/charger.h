// Charger: turns toward its target at a limited rate; once it has faced the target long enough it
// charges, thrusting along its facing and steering at the point where it would meet the moving
// target, until it loses its aim for too long or runs head-on into a wall; then it halts for a
// second and aims again. Only its back is open: a shot from behind that flies toward it kills it,
// every other shot is deflected, knocking it sideways, throwing its facing off its aim, pausing its
// steering and making it flash. Every Charger is in the Charger list. Main thread only.
#pragma once

#include <cstdint>
#include <numbers>

#include "objects/cue_throttle.h"
#include "objects/enemies/enemy_frame.h"

namespace title {

class GameObject;

class Charger : public Entity {
 public:
  enum State : uint32_t { kAiming = 0, kCharging = 1, kHalted = 2 };

  // Appearing, harmful, red, at a random facing, with a random charge delay; counted.
  explicit Charger(const Point2& position);
  // Leaves the Charger list.
  ~Charger() override;

  void draw() override;
  void update() override;
  // entity_grid_update: the Entity's own after-move.
  void after_move() override;
  // A head-on contact while charging halts it; every contact reflects the velocity.
  void wall_contact(const Point2& normal) override;
  // A shot from behind flying toward it, or any cause but a projectile, kills it (through kill);
  // any other shot is deflected.
  void hit(const KillInfo& info) override;

  ListNode list_node;  // membership in the Charger list
  uint32_t state = kAiming;
  float state_timer = 0.0f;  // aiming: facing time; charging: off-aim time; halted: time halted
  float charge_delay;        // facing time needed before a charge
  float flash = 0.0f;        // 1 after a deflected shot, fading; brightens the draw
  float steer_pause = 0.0f;  // seconds during which a charge does not steer
};

// Builds a Charger at the position for the spawn factory; null when none can be had.
GameObject* charger_construct(const Point2& position);

// True when a shot at `shot_position` flying along `shot_velocity` strikes the Charger's open
// back: it lies within charger_arc_half_width of the rear (strictly) and flies toward the Charger.
bool charger_rear_hit(const Charger& charger, const Point2& shot_position,
                      const Point2& shot_velocity);

inline constexpr const char* kChargerShapeName = "Charger";
// The class's outline data: 17 segments, scaled by charger_outline_scale into the class table at
// the first construction. Every Charger draws exactly these segments.
inline constexpr int32_t kChargerOutlinePoints = 34;
extern const Point2 charger_outline_data[kChargerOutlinePoints];
extern Point2 charger_outline[kChargerOutlinePoints];
extern uint8_t charger_outline_built;

// All Chargers' deflect sound together plays at most once every 35 ms.
extern CueThrottle charger_deflect_cue;

extern TunableFloat charger_thrust;
extern TunableFloat charger_deflect_push;
extern TunableFloat charger_deflect_kick;
extern TunableFloat charger_deflect_kick_falloff;
extern TunableFloat charger_deflect_pause;

inline constexpr float charger_radius = 18.0f;
// The rear lies half a turn from the facing; also the half range of the random start facing.
inline constexpr float charger_rear_offset = std::numbers::pi_v<float>;
inline constexpr float charger_delay_base = 0.6f;
inline constexpr float charger_outline_scale = 2.0f;
inline constexpr float charger_flash_decay = 0.05f;
// The aiming turn: the error times the gain, held to [min, max] radians per update.
inline constexpr float charger_turn_gain = 0.5f;
inline constexpr float charger_turn_min = -0.06f;
inline constexpr float charger_turn_max = 0.06f;
inline constexpr float charger_aim_tolerance = 0.15f;
// The speed it reckons the meeting point with (units per second).
inline constexpr float charger_lead_speed = 420.0f;
// The charging steer: the error itself, held to [min, max] radians per update.
inline constexpr float charger_steer_min = -0.03f;
inline constexpr float charger_steer_max = 0.03f;
// Seconds off aim (more than one radian) that end a charge.
inline constexpr float charger_lost_time = 0.5f;
inline constexpr float charger_damping = 0.96f;
// A charge meets a wall head-on when its facing's component along the inward normal is below this.
inline constexpr float charger_head_on = -0.7f;
inline constexpr float charger_arc_half_width = 0.7f;
inline constexpr float charger_side_flip = -1.0f;
inline constexpr float charger_side_blend = 0.5f;
inline constexpr float charger_flash_glow = 2.0f;
// Seconds halted before it aims again.
inline constexpr float charger_halt_time = 1.0f;
// An off-aim error above this (radians) counts toward losing the charge.
inline constexpr float charger_off_aim = 1.0f;
// Below this length a direction is taken as none.
inline constexpr float charger_min_length = 1.0e-4f;

static_assert(charger_damping < 1.0f);
static_assert(charger_turn_min < 0.0f && charger_turn_max > 0.0f);
static_assert(charger_radius <= entity_radius_bound);

}  // namespace title

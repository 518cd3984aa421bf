// Attractor: the mass enemy (type 3). Passive until the first shot wakes it; every hit throws its
// surroundings away and costs one unit of mass, and the last unit's loss kills it (a projectile or
// chain kill then leaves an attractor Blast). While active it pulls entities in along a swirl,
// bends passing shots and swallows harmful entities inside its radius, one unit of mass each; one
// unit above the limit it overloads into three rings of WobbleChasers and is deleted next update.
// Main thread only.
#pragma once

#include <cstdint>
#include <numbers>

#include "foundation/global_construction.h"
#include "foundation/named_var.h"
#include "objects/entity.h"
#include "world/world_sources.h"

namespace title {

inline constexpr const char* attractor_shape_name = "Attractor";
// The limit warning repeats every this many updates at the limit.
inline constexpr int32_t kAttractorLimitCuePeriod = 30;
// Particles of the hurt burst (times the emitter's own count scale).
inline constexpr int32_t kAttractorHurtBurstCount = 400;

class Attractor : public Entity {
 public:
  // Passive, harmful, appearing, counted; two random words (angle, then phase).
  explicit Attractor(const Point2& position);
  // Leaves the Attractor list.
  ~Attractor() override;

  // The cycling colour (flashing at the mass limit) and the glow sprite.
  void pre_draw() override;
  // The shape's edges in the colour, or the appear rings in it while appearing.
  void draw() override;
  void update() override;
  // The standard wall bounce.
  void wall_contact(const Point2& normal) override;
  // Scaled by the size pair, turned by the angle about z, moved to the position.
  bool build_transform(Mat4& out) override;
  // A projectile (or an attractor Blast): pushes the surroundings away, wakes, loses one unit of
  // mass; the last unit's loss kills, any other hurts.
  void hit(const KillInfo& info) override;
  // Cue 15 and a burst of particles.
  void hurt(const KillInfo& info) override;
  // Award, pickups, debris, deletion, cue 16; an attractor Blast when the mass is spent and the
  // cause is a projectile or a chain. Nothing when already dead.
  void kill(const KillInfo& info) override;
  int32_t kill_fact_swallowed() const override { return swallowed; }

  int32_t mass;
  uint8_t active = 0;        // woken by a hit or the attract screen; never cleared
  uint8_t attract_mode = 0;  // belongs to the attract screen: no cues 16/18, no WobbleChasers
  int32_t limit_ticks = 0;   // updates spent at exactly the mass limit
  float phase;               // of the pulse; grows faster with more mass
  uint8_t repelled = 0;      // a hit pushed this frame (read by the grid and the particles)
  uint8_t flashed = 0;       // swallowed or overloaded this frame
  float grid_pulse = 0.0f;   // the grid force's pulse, refreshed every update
  uint8_t overloaded = 0;    // the next update deletes it, unawarded
  int32_t swallowed = 0;     // entities swallowed; picks the kill's base score and drop total
  ListNode attractor_node;   // membership in the Attractor list
};

// Makes a freshly built Attractor one of the attract screen's: active, silent, no fallback
// outline.
void attractor_make_attract(Attractor& a);

// The fields of an Attractor the world's frame copy takes (world_sources_fill.h).
void attractor_sample_read(const GameObject& attractor, AttractorSample& out);

// The tunables (registry rows, built in the construction sequence). The mass tunables accept
// 0..50; the kill scoring and the audio layer read the limit too.
extern TunableInt attractor_start_mass;
extern TunableInt attractor_mass_limit;
extern TunableVec4 attractor_spare_colour_a;
extern TunableFloat attractor_glow_scale_passive;
extern TunableFloat attractor_glow_scale_active;
extern TunableVec4 attractor_spare_colour_b;
inline constexpr int32_t kAttractorMassMax = 50;
// The rows above and the outline table, at their places in the construction sequence.
InitializerBlock attractor_initializers();

// The shared fallback outline: 24 segments of the unit circle, built by the first construction.
inline constexpr int32_t kAttractorOutlinePoints = 48;
extern Point2 attractor_outline[kAttractorOutlinePoints];
extern uint8_t attractor_outline_built;
// The angle span of the outline, of the WobbleChaser rings and of the random start phase: a full
// turn, kept as a global as the data keeps it.
extern float attractor_circle_span;

// The constants of the class, by role.
inline constexpr float attractor_angle_scale = std::numbers::pi_v<float>;  // start angle in [-pi, pi)
inline constexpr float attractor_size_base = 10.0f;             // size = mass + this
inline constexpr float attractor_outline_step = 1.0f / 24.0f;   // 24 segments a turn
inline constexpr float attractor_spin_per_mass = 0.004f;        // radians per update per unit
inline constexpr float attractor_spin_base = 0.02f;
inline constexpr float attractor_phase_per_mass = 0.01f;        // pulse phase per update per unit
inline constexpr float attractor_phase_base = 0.06f;
// Frequency factor of the grid pulse and factor of the size pulse.
inline constexpr float attractor_pulse_factor = 2.0f;
// Within this distance of the centre the killer counts as on it: the debris starts at the killer.
// Pooled in the data with the pulse factor; seeded equal.
inline constexpr float attractor_kill_near_distance = 2.0f;
inline constexpr float attractor_grid_pulse_amplitude = 0.5f;
inline constexpr float attractor_pulse_amplitude = 1.0f;
inline constexpr float attractor_chase_range = 20.0f;   // coasts onto a target nearer than this
inline constexpr float attractor_chase_accel = 1.0f;    // units per second added per update
inline constexpr float attractor_damping = 0.96f;       // top speed about accel x d / (1 - d)
inline constexpr float attractor_ring7_step = 1.0f / 7.0f;
inline constexpr float attractor_ring7_speed = 1.0f;
// Also the pre-draw's flash rate at the limit (radians per update at the limit).
inline constexpr float attractor_ring5_step = 1.0f / 5.0f;
inline constexpr float attractor_ring5_speed = 0.8f;
inline constexpr float attractor_ring3_step = 1.0f / 3.0f;
inline constexpr float attractor_ring3_speed = 0.6f;
inline constexpr float attractor_hurt_burst_speed = 1.0f;
inline constexpr float attractor_flash_amount = 0.5f;  // colour added at the limit's peak
inline constexpr float attractor_colour_scale = 1.0f;  // edges and debris against the glow
// The kill's impact point lies this far out on the radius toward the killer; the pull's swirl
// factor of heavy objects is pooled with it in the data (see attractor_field.h).
inline constexpr float attractor_rim_factor = 0.9f;
inline constexpr float attractor_blast_radius = 150.0f;
inline constexpr float attractor_blast_growth = 0.1f;  // share of the radius grown per update
// Overload rings: 7 + 5 + 3 WobbleChasers.
inline constexpr int32_t kAttractorRingCounts[3] = {7, 5, 3};

// The size pulse never turns the size negative, whatever the mass.
static_assert(attractor_size_base >= attractor_pulse_factor * attractor_pulse_amplitude);
static_assert(attractor_damping < 1.0f);

}  // namespace title

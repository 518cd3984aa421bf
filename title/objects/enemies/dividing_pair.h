// DividingPair: one member of a linked pair of enemies (type 17). The two members spring toward
// each other, pulse a quarter period apart and die together with one award. When a member's
// divide timer runs out and the population is below its cap, the pair divides into two pairs;
// at the cap the timer wraps and the pair tries again later. Main thread only.
#pragma once

#include <cstdint>
#include <numbers>

#include "foundation/global_construction.h"
#include "foundation/named_var.h"
#include "objects/type_ids.h"
#include "objects/entity.h"

namespace title {

inline constexpr const char* dividing_pair_shape_name = "DividingPair";

class DividingPair : public Entity {
 public:
  // In the DividingPair list; unpaired, not first, harmful, targetable, with the pre-draw hook,
  // counted. Not appearing: whoever makes a spawned pair sets that. No random draws.
  explicit DividingPair(const Point2& position);
  // Unpairs (the partner removes itself in its next update) and leaves the DividingPair list.
  ~DividingPair() override;

  // The colour from the colour cycle, and the glow sprite in it.
  void pre_draw() override;
  // The shape's edges tinted by the colour; the appear rings in it while appearing.
  void draw() override;
  void update() override;
  // The standard wall bounce.
  void wall_contact(const Point2& normal) override;
  // Scaled by the size pair, turned by the angle about z, moved to the position.
  bool build_transform(Mat4& out) override;
  // Kills this member and its partner with the same record; only the first member is awarded.
  void kill(const KillInfo& info) override;

  ListNode class_node;              // membership in the DividingPair list
  float divide_timer = 0.0f;        // seconds toward dividing_pair_divide_interval
  DividingPair* partner = nullptr;  // the other member; null once it is gone
  uint8_t is_first = 0;             // the member whose death is awarded
  float colour_phase = 0.0f;        // of the pre-draw colour cycle; steps at each division
};

// The spawn factory's constructor: one member at the position; null when none can be made.
GameObject* dividing_pair_construct(const Point2& position);
// Links two members as a pair, the first awarded. Does nothing unless both are DividingPairs.
void dividing_pair_link(GameObject* first, GameObject* second);
// Divides the pair of a and its partner b: each gets a new partner next to it, and the new
// members follow the other old member. Eight random words in a fixed order. Both new members or
// neither: when one cannot be had the division does not happen and false comes back.
bool dividing_pair_divide(DividingPair& a, DividingPair& b);
// The colour of the ramp at v: from green-yellow at 0 through orange at 1 and back toward green.
Vec4& dividing_pair_colour_ramp(Vec4& out, float v);

// DividingPair objects constructed and not yet destroyed (dead ones waiting for deletion count).
extern int32_t dividing_pair_live_count;

extern TunableFloat dividing_pair_divide_interval;
extern TunableInt dividing_pair_population_cap;
// The rows above and the outline table, at their places in the construction sequence.
InitializerBlock dividing_pair_initializers();

inline constexpr float dividing_pair_radius = 12.0f;
// One value pooled by several roles: the spring and velocity match toward the partner (per
// frame), the fraction of the interval a divided member's timer restarts within, and the colour
// phase's step at each division.
inline constexpr float dividing_pair_step = 0.5f;
inline constexpr float dividing_pair_target_pull = 0.02f;  // toward the followed member, per frame
inline constexpr float dividing_pair_damping = 0.8f;
// Strong enough to hold the spring's pull off: members rest a little inside touching.
inline constexpr float dividing_pair_separation = 4.0f;
// The ramp: (base + v a, 1 + v b) below 1, (1 + d b, base + d a) above; continuous at 1 because
// base + a = 1 and 1 + b = base.
inline constexpr float dividing_pair_ramp_base = 0.25f;
inline constexpr float dividing_pair_ramp_slope_a = 0.75f;
inline constexpr float dividing_pair_ramp_slope_b = -0.75f;
static_assert(dividing_pair_ramp_base + dividing_pair_ramp_slope_a == 1.0f);
static_assert(1.0f + dividing_pair_ramp_slope_b == dividing_pair_ramp_base);
// A pair at the cap tries again this long before the next full interval would have run out.
inline constexpr double dividing_pair_retry_period = 1.0;
// The colour phase wraps here: two ramp lengths.
inline constexpr double dividing_pair_colour_period = 2.0;
inline constexpr float dividing_pair_colour_scale = 1.0f;
inline constexpr float dividing_pair_glow_brightness = 1.0f;
inline constexpr float dividing_pair_glow_size = 20.0f;
inline constexpr float dividing_pair_outline_turn = 2.0f * std::numbers::pi_v<float>;
inline constexpr float dividing_pair_outline_fraction = 1.0f / 12.0f;
static_assert(dividing_pair_damping < 1.0f);

// The shared fallback outline: 12 segments of a circle of the member's radius.
inline constexpr int32_t kDividingPairOutlinePoints = 24;
extern Point2 dividing_pair_outline[kDividingPairOutlinePoints];
extern uint8_t dividing_pair_outline_built;

}  // namespace title

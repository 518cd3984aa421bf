// Pickup: the value token a killed enemy leaves. It flies out from the victim, spins, blinks in
// its last second and expires, unless a player comes within reach: then it homes in on that
// player, and touching it adds its value to the side's score multiplier. Players overlapping a
// capture zone neither attract nor credit pickups. Main thread only.
#pragma once

#include <cstdint>
#include <numbers>

#include "foundation/named_var.h"
#include "objects/game_object.h"
#include "objects/kill_info.h"
#include "objects/player_base.h"

namespace title {

class Pickup : public GameObject {
 public:
  // At the point, worth `value`; draws three random words (angle, the two sizes) and a fourth for
  // the start age, in that order.
  Pickup(const Point2& position, int32_t value);
  ~Pickup() override;

  void pre_draw() override;  // the glow sprite, unless blanked by the blink
  void draw() override;      // the outline into the pickup glow pair
  void update() override;    // age, blink, expiry, damping, spin, capture-zone push
  void wall_contact(const Point2& normal) override;  // the standard bounce
  // Ends the pickup (velocity zero, queued for deletion), crediting the player's side unless the
  // player overlaps a capture zone. Called only by pickups_update.
  virtual void collect(PlayerBase& player);

  ListNode class_node;  // membership in the Pickup list
  float age;            // seconds since construction (starts at a random fraction of the blink split)
  int32_t value;        // what collect adds to the multiplier
  uint8_t hidden = 0;   // 1 while the blink has blanked the colour
  float lifetime;       // the age at which a pickup without a target expires
  Vec4 base_colour;     // the colour the blink restores
};

// Makes the pickups of a kill: a total by the victim's type and the game mode (nothing for causes
// 0 and 2), split into denominations whose values add up to it.
void pickups_spawn_for_kill(const KillInfo& info, const GameObject& victim);
// The total value a kill drops (before splitting).
int32_t pickup_drop_total(const KillInfo& info, const GameObject& victim);
// Makes one pickup for the victim from the remaining total and returns its denomination (still
// counted when the allocation fails).
int32_t pickup_spawn_one(const KillInfo& info, const GameObject& victim, int32_t remaining);
// The denomination for the next pickup: 1 for a remaining total <= 0 (no draw); otherwise the
// first entry not above the total, searching down from a random index; 1 when none is.
int32_t pickup_value_tier(int32_t remaining);
// The per-frame pass after the object steps: pickups home in on the nearest player in reach and
// are collected on touch.
void pickups_update();

// The millisecond clock that paces the collect cue; tests inject their own.
void pickup_set_tick_source(uint32_t (*tick)());
// The collect cue's pacing state (0 and 0 at start).
extern uint8_t pickup_cue_toggle;
extern uint32_t pickup_cue_last_tick;

// Denominations searched from a random index toward index 0; mostly 1s, so most kills scatter
// several small tokens and big totals still yield a few large ones.
inline constexpr int32_t pickup_denominations[19] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
                                                     1, 2, 2, 2, 2, 5, 5, 5, 10};
// A denomination of 0 or less would never finish a kill's drop loop.
consteval bool denominations_positive() {
  for (int32_t d : pickup_denominations) {
    if (d <= 0) return false;
  }
  return true;
}
static_assert(denominations_positive());

// The tunables, read at every use (registered as pickup_colour, pickup_glow_colour,
// pickup_glow_size and pickup_attract_range).
extern TunableVec4 pickup_colour;
extern TunableVec4 pickup_glow_colour;  // rgb times the fourth component; alpha 1
extern TunableFloat pickup_glow_size;   // half size of the glow sprite
extern TunableFloat pickup_attract_range;  // reach beyond touching at which homing starts
// Their places in the construction sequence (indexes 126 to 129).
InitializerBlock pickup_initializers();

// Constants, by role.
inline constexpr float pickup_angle_range = 2.0f * std::numbers::pi_v<float>;  // a full turn
inline constexpr float pickup_lifetime = 4.0f;           // seconds, modes other than 4 and 5
inline constexpr float pickup_lifetime_mode5 = 6.0f;
// Reach factor under the reach power-up; the same value is the mode-4 lifetime and the rise of the
// milestone caption above the pickup.
inline constexpr float pickup_reach_boost = 3.0f;
inline constexpr float pickup_size_base = 1.0f;
inline constexpr float pickup_size_spread = 0.25f;
inline constexpr float pickup_radius = 6.0f;
// Blink threshold on the blink phase, and the range of the random start age.
inline constexpr float pickup_blink_split = 0.5f;
inline constexpr float pickup_outline_scale_1 = 0.8f;
inline constexpr float pickup_outline_scale_2 = 1.0f;
// Size factor of value-10 pickups; also the text scale of the milestone caption.
inline constexpr float pickup_large_scale = 1.5f;
inline constexpr float pickup_launch_half = 120.0f;
// Squared speed: launches lie below it and a faster pickup is damped.
inline constexpr float pickup_speed_limit2 = 14400.0f;
inline constexpr float pickup_scatter = 8.0f;
inline constexpr float pickup_player_life_scale = 2.0f;
// Radians per second of spin; also the launch factor when a player is the victim.
inline constexpr float pickup_spin_rate = 3.0f;
inline constexpr float pickup_damping = 0.9f;
inline constexpr float pickup_blink_rate = 4.0f;
inline constexpr float pickup_pull_damping = 0.9f;
inline constexpr float pickup_pull_accel = 30.0f;
inline constexpr float pickup_count_text_scale = 0.8f;
// A collected pickup's label stands this far from the ship's hull, measured to the label's
// middle plus half its height (half the floating texts' full 14-unit height).
inline constexpr float pickup_label_gap = 4.0f;
inline constexpr float pickup_label_half_height = 7.0f;
inline constexpr const char* pickup_count_format = "x%s";
inline constexpr const char* pickup_milestone_format = "%s %s";
// The launch draw gives up after this many tries and scales its last point inside the bound.
inline constexpr int32_t kPickupLaunchTries = 64;
// Within this many milliseconds of the last collect cue no cue plays.
inline constexpr uint32_t kPickupCueGapMs = 35;

// The outlines, shared by every pickup (pairs of points, each pair a segment).
extern const Point2 pickup_outline_8[8];    // values 1 and 2: a diamond
extern const Point2 pickup_outline_24[24];  // values 5 and 10: a six-pointed star
extern const Point2 pickup_outline_6[6];    // any other value: a triangle

}  // namespace title

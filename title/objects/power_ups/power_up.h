// PowerUp: the floating item of multi-side play (type 16). It drifts, spins and homes on the
// player it has taken as its target; the player who touches it gets an extra bomb, an extra life
// or, for the kind the versus drops make, an effect drawn from a table chosen by how well the
// player's side stands. It bursts into line debris when collected or when its life runs out.
// A plain GameObject in the PowerUp list, not an Entity: shots pass through it. Main thread only.
#pragma once

#include <cstdint>
#include <numbers>
#include <span>

#include "audio/cues/cue_ids.h"
#include "foundation/datamodule/data_handle_pool.h"
#include "foundation/global_construction.h"
#include "foundation/named_var.h"
#include "objects/game_object.h"
#include "objects/player_base.h"
#include "strings/string_ids.h"

namespace title {

inline constexpr const char* power_up_shape_name = "PowerUp";

// What a touch gives; any other kind gives nothing (the PowerUp still bursts).
inline constexpr int32_t kPowerUpBomb = 0;
inline constexpr int32_t kPowerUpLife = 1;
inline constexpr int32_t kPowerUpEffect = 3;

class PowerUp : public GameObject {
 public:
  // Appearing, self-drawing, passed over by the Attractor's push; two random words (the angle,
  // then the velocity's y and x).
  PowerUp(const Point2& position, int32_t kind);
  // Leaves the PowerUp list.
  ~PowerUp() override;

  void draw() override;    // power_up_draw: glow sprite, then the shape or its appear rings
  void update() override;  // power_up_update: age and expiry, fast damping, spin
  void wall_contact(const Point2& normal) override;  // the standard wall bounce
  // power_up_touched: the reward by kind, then the burst and the deferred deletion. Nothing when
  // already dead. Called only by power_up_touch_pass.
  virtual void touched(PlayerBase& player);

  ListNode class_node;  // membership in the PowerUp list
  int32_t kind;
  float age = 0.0f;     // seconds since construction
  ResourceHandle shape;  // the default handle (never resolves) when the data has no such shape
};

// A PowerUp of the effect kind at a point away from every player (a named command's routine).
void power_up_spawn(int32_t argument);
// The rank class of the player's side: 0 sole leader, 1 shared or middle place, 2 sole last;
// 1 when there is no ranking or the side is not in it.
int32_t power_up_rank_of_player(const PlayerBase& player);
// Applies one effect drawn from the rank class's table to the player (or its rivals); nothing
// for a rank class outside 0..2.
void power_up_apply(PlayerBase& player, int32_t rank_class);
// One draw from the table; in game mode 4 kind 6 is drawn again, at most
// kPowerUpRedrawLimit times, after which nothing (0) is given.
int32_t power_up_pick_effect(std::span<const int32_t> table);
// The effect itself (texts, cues, timers, the Blast); nothing for a kind outside 1..7.
void power_up_effect(PlayerBase& player, int32_t effect);
// The shape placement: along the velocity, turned by the angle; flat when no frame can be formed.
Mat4& power_up_transform(Mat4& out, const PowerUp& p);

// The effect kinds; 0 gives nothing.
inline constexpr int32_t kPowerUpEffectBoost = 1;
inline constexpr int32_t kPowerUpEffectShield = 2;
inline constexpr int32_t kPowerUpEffectSlowRivals = 3;
inline constexpr int32_t kPowerUpEffectMagnet = 4;
inline constexpr int32_t kPowerUpEffectBomb = 5;
inline constexpr int32_t kPowerUpEffectSpread = 6;
inline constexpr int32_t kPowerUpEffectFreezeRivals = 7;
inline constexpr int32_t kPowerUpEffectKinds = 7;

// The effect tables by rank class: the leader's is short and mild, the last side's long and
// strong.
inline constexpr int32_t power_up_effects_lead[3] = {kPowerUpEffectBoost, kPowerUpEffectMagnet,
                                                     kPowerUpEffectShield};
inline constexpr int32_t power_up_effects_middle[5] = {
    kPowerUpEffectBoost, kPowerUpEffectShield, kPowerUpEffectMagnet, kPowerUpEffectSpread,
    kPowerUpEffectSlowRivals};
inline constexpr int32_t power_up_effects_last[8] = {
    kPowerUpEffectBomb,      kPowerUpEffectSpread,       kPowerUpEffectFreezeRivals,
    kPowerUpEffectSlowRivals, kPowerUpEffectBomb,        kPowerUpEffectSpread,
    kPowerUpEffectShield,    kPowerUpEffectFreezeRivals};
// The edges mode redraws spread shots: a table holding only those would never finish.
consteval bool power_up_table_ok(std::span<const int32_t> table) {
  bool other_than_spread = false;
  for (int32_t k : table) {
    if (k < kPowerUpEffectBoost || k > kPowerUpEffectKinds) return false;
    if (k != kPowerUpEffectSpread) other_than_spread = true;
  }
  return other_than_spread;
}
static_assert(power_up_table_ok(power_up_effects_lead));
static_assert(power_up_table_ok(power_up_effects_middle));
static_assert(power_up_table_ok(power_up_effects_last));
// Draws in the edges mode before a run of spread shots gives up (the tables above never reach it).
inline constexpr int32_t kPowerUpRedrawLimit = 64;

// Texts (string ids) and cues of the effects, by kind 1..7.
inline constexpr uint32_t kPowerUpEffectStrings[kPowerUpEffectKinds] = {
    StringId::kSpeed,  StringId::kShield,     StringId::kRivalsSlowed,   StringId::kMagnet,
    StringId::kBlast,  StringId::kSpreadFire, StringId::kRivalsShielded};
inline constexpr CueId kPowerUpEffectCues[kPowerUpEffectKinds] = {
    kCuePowerUpBoost, kCuePowerUpShield, kCuePowerUpSlowRivals, kCuePowerUpMagnet, kCueBomb,
    kCuePowerUpSpread, kCuePowerUpFreezeRivals};

// The reach beyond touching from which a PowerUp takes a player as its target (a tunable).
extern TunableFloat power_up_attract_range;
extern CommandEntry power_up_spawn_command;
// Both rows at their places in the construction sequence (indexes 124 and 125).
InitializerBlock power_up_initializers();

// Constants, by role.
inline constexpr float power_up_life = 12.0f;           // seconds untouched before it bursts
inline constexpr float power_up_spin_rate = 2.0f;       // radians per second
inline constexpr float power_up_fast_speed_sq = 90000.0f;  // above 300 units/s it is damped
inline constexpr float power_up_fast_damping = 0.9f;
inline constexpr float full_turn = 2.0f * std::numbers::pi_v<float>;
inline constexpr float full_turn_inverse = 1.0f / full_turn;
inline constexpr float power_up_start_angle_range = full_turn;
// Units per second of the start drift, each axis; also the hint label's offset to the right.
inline constexpr float power_up_start_speed = 40.0f;
inline constexpr float power_up_start_red = 1.0f;
inline constexpr float power_up_start_green = 0.8f;
inline constexpr float power_up_radius = 16.0f;
inline constexpr float power_up_clearance = 200.0f;     // the command's distance from players
inline constexpr float power_up_pull_damping = 0.95f;
inline constexpr float power_up_pull_strength = 12.0f;  // units per second added per frame
inline constexpr float power_up_effect_duration = 10.0f;
inline constexpr float power_up_blast_radius = 220.0f;
inline constexpr float power_up_blast_growth = 660.0f;  // units per second: a third of a second
inline constexpr float power_up_colour_phase = 1.0f;
inline constexpr float power_up_glow_size = 26.0f;
// The burst starts this far out on the radius toward the collecting player.
inline constexpr float burst_rim_factor = 0.9f;
// Game-clock seconds during which the hint shows over every PowerUp, fading in its last second.
inline constexpr float power_up_label_time = 10.0f;
inline constexpr float label_fade_floor = 0.0f;
inline constexpr float power_up_label_scale = 9.0f;  // world units: a glyph is one unit high
inline constexpr float rank_label_offset = 18.0f;
inline constexpr float rank_label_offset_marked = 30.0f;  // clear of the shield ring
inline constexpr const char* rank_label_fallback = "";

static_assert(power_up_fast_damping < 1.0f && power_up_pull_damping < 1.0f);
static_assert(power_up_radius > 0.0f, "the touch test needs a positive reach");

// The fallback outline: a square with a diamond inside, eight segments.
inline constexpr int32_t kPowerUpOutlinePoints = 16;
extern const Point2 power_up_outline[kPowerUpOutlinePoints];

}  // namespace title

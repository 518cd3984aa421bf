// Player: the ship one player steers. An Entity of type id 1 in the player list, at most four at
// a time, one per player slot: it moves with one stick, fires with the other, sets off bombs with
// the triggers, carries a shield and the power-up timers, and dies when an enemy or an enemy
// shot reaches it. The update and controls live in player_controls.cpp, the weapons in
// player_weapons.cpp, hits and death in player_damage.cpp, drawing in player_draw.cpp.
// Main thread only.
#pragma once

#include <cstdint>
#include <numbers>

#include "audio/cues/cue_ids.h"
#include "foundation/datamodule/data_handle_pool.h"
#include "foundation/named_var.h"
#include "objects/player_base.h"

namespace title {

class Player : public PlayerBase {
 public:
  // Builds the ship at the slot's spawn position: shielded, appearing, in the player list and
  // in the slot's player pointer. Looks 1..4 take the look record's colour; a look index below 4
  // replaces the shape by that look's ship.
  Player(const Point2& position, int32_t move_pad, int32_t aim_pad, int32_t side, int32_t slot,
         int32_t look, int32_t look_index);
  // Clears the slot's player pointer and leaves the player list.
  ~Player() override;

  void pre_draw() override;                        // player_predraw
  void draw() override;                            // player_draw
  void update() override;                          // player_update
  void wall_contact(const Point2& normal) override;  // player_wall_contact
  void hit(const KillInfo& info) override;         // player_hit
  void kill(const KillInfo& info) override;        // player_die
  void harmful_touch(GameObject* other) override;  // player_touched
  // A credited hit has no meaning for a ship: enemy shots reach it through `hit`.
  void credited_hit(GameObject* player) override;
  void impact(GameObject* shot) override;

  float fire_cooldown = 0.0f;    // until the next volley; a volley adds its interval
  uint8_t bomb_latch = 0;        // a trigger press was handled; cleared on release
  float bomb_guard_time = 0.0f;  // immunity after a bomb; no bomb while above 0
  uint8_t shield_shown = 0;      // the shield ring is part of the outline and drawn
  int32_t wall_cue_frames = 0;   // frames before the wall cue may play again
  int32_t move_pad;              // controller that steers
  int32_t aim_pad;               // controller that aims and fires
  int32_t look;                  // 0 plain, 1..4 a coloured ship
  float throttle = 0.0f;         // steering input 0..1, read by the audio controls
  float fade = 0.0f;             // re-entry fade level 0..1
  float fade_time = 0.0f;        // seconds of the re-entry fade-in left
  ResourceHandle look_handle;    // the look record; the default handle for look 0 or above 4
  // From the player base: `slot`, `side`, `created_stamp` (the lead player has the smallest),
  // `shield_time` (a hit destroys the attacker while above 0), the power-up timers
  // (`boost_time`, `spread_time`, `shield_item_time`, `slow_time`, `magnet_time`: the ship
  // pulses; `freeze_time`: no steering, firing or bombs) and the player-list node.
};

inline constexpr uint32_t kFlagPlayerShip = kFlagPlayer | kFlagAppearing | kFlagTargeted;

// The timer rule: counts the timer down by the frame time; when it runs out, the expiry cue plays
// unless one (of any player, any timer) played less than 35 ms ago.
void player_tick_timer(float& timer, CueId cue_id);

// The named variables and commands of the module.
extern TunableFlag player_invulnerable;      // hits on players are ignored
extern TunableFlag player_keep_stick_input;  // the sticks steer and aim during free look
extern TunableFloat player_exhaust_speed_factor;  // exhaust speed per unit of the ship's speed
extern float player_ring_angle_unit;         // one step of the shield ring's angle

void player_award_extra_life();
void player_award_extra_bomb();
void player_game_over();

// The ship outline (fixed) and the ship plus shield ring (built by the first Player).
inline constexpr int32_t kShipOutlinePoints = 16;
inline constexpr int32_t kShipShieldOutlinePoints = 96;
inline constexpr int32_t kShieldRingSegments = 40;
extern const Point2 player_ship_outline[kShipOutlinePoints];
extern Point2 player_outline_table[kShipShieldOutlinePoints];
extern uint8_t player_outline_built;
// The tick at which a timer-expiry cue last played (shared by every player and timer).
extern uint32_t player_last_timer_cue_ms;

// Constants of the ship, by role.
inline constexpr float player_spawn_shield_time = 3.0f;
inline constexpr float player_radius = 12.0f;
inline constexpr float player_start_angle = -std::numbers::pi_v<float> / 2.0f;  // nose up the screen
inline constexpr float player_shield_ring_radius = 24.0f;
inline constexpr float player_ring_angle_scale = 1.0f;
inline constexpr float player_ring_angle_unit_default = 0.15707964f;  // a fortieth of a turn

// Builds a Player for a slot, or nothing when no memory can be had (null then).
Player* player_spawn(const Point2& position, int32_t move_pad, int32_t aim_pad, int32_t side,
                     int32_t slot, int32_t look, int32_t look_index);

}  // namespace title

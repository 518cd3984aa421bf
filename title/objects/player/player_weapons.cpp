/*
 * Turns the aim direction into volleys of bullets and trigger presses into bombs. Both depend on
 * state kept in the Player between updates: the fire cooldown, which the caller counts down and
 * tests before firing, and the bomb latch and guard, which are tested here. Bombs are spent from
 * the stock of the player's side, and both weapons mark that side as having used one.
 */
#include "objects/player/player_weapons.h"

#include <cmath>

#include "audio/cues/cue_ids.h"
#include "objects/actor_services.h"
#include "objects/player/blast.h"
#include "objects/player/bullet.h"
#include "objects/player/player.h"
#include "objects/flow_calls.h"
#include "objects/game_state.h"
#include "objects/sides.h"
#include "objects/capture_zone_queries.h"

namespace title {

// The normal volley fires just the first three rows, so the order matters: the narrow fan must
// come first.
const VolleyShot kVolleyTable[kSpreadVolleyShots] = {
    {-player_shot_spread_1, player_shot_speed_side, kBulletSide},
    {0.0f, player_shot_speed_centre, kBulletCentre},
    {player_shot_spread_1, player_shot_speed_side, kBulletSide},
    {-player_shot_spread_2, player_shot_speed_centre, kBulletCentre},
    {player_shot_spread_2, player_shot_speed_centre, kBulletCentre},
    {-player_shot_spread_3, player_shot_speed_side, kBulletSide},
    {player_shot_spread_3, player_shot_speed_side, kBulletSide},
};

namespace {

SideRecord* Side(const Player& p) {
  return p.side >= 0 && p.side < kMaxSides ? &game_state.sides[p.side] : nullptr;
}

}  // namespace

void player_fire(Player& p, const Point2& aim) {
  if (game_state.game_mode == kGameModeEdges) return;
  // The refusal comes before the cooldown is touched, so a ship can fire as soon as it enters a
  // zone.
  if (game_state.game_mode == kGameModeZones && capture_zone_contains(p.position, p.radius) == 0) return;
  const float theta = static_cast<float>(std::atan2(static_cast<double>(aim.y),
                                                    static_cast<double>(aim.x)));
  const bool spread = p.spread_time > 0.0f;
  const int32_t shots = spread ? kSpreadVolleyShots : kVolleyShots;
  for (int32_t i = 0; i < shots; ++i) {
    const VolleyShot& row = kVolleyTable[i];
    player_fire_bullet(p, p.position, p.velocity, theta + row.angle_offset, row.speed, row.kind,
                       p.look);
  }
  // Added rather than assigned: a cooldown of -0.006 becomes 0.094, which keeps the average rate
  // steady.
  p.fire_cooldown += spread ? player_spread_fire_interval : player_fire_interval;
  if (spread) {
    actor_play_cue(kCuePlayerSpreadShot);
  } else if (p.look < 1) {
    actor_play_cue(kCuePlayerShot);
  } else if (p.slot >= 0 && p.slot < kMaxPlayerSlots) {
    const int32_t look_index = game_state.slots[p.slot].player_number;
    // A player number outside 0 to 3 fires silently.
    if (look_index >= 0 && look_index < 4) actor_play_cue(cue_in_run(kCuePlayerShotLook1, look_index));
  }
  if (SideRecord* side = Side(p)) side->weapon_used = 1;
}

Bullet* player_fire_bullet(Player& p, const Point2& position, const Point2& velocity, float angle,
                           float speed, uint32_t kind, int32_t look) {
  // The centre shot's 11 becomes 880 after scaling, a side shot's 10 becomes 800.
  Bullet* b = bullet_spawn(position, velocity, kind, look, angle, speed * player_shot_speed_scale);
  if (b != nullptr) b->target = &p;
  return b;
}

void player_bomb(Player& p, float left, float right) {
  if (game_state.default_bombs < 1 && (game_state.mode_flags & kModeFlagNoBombs) != 0) return;
  const float v = std::fmax(left, right);  // NaN reads as the other value, or as released
  if (!(v > player_trigger_threshold)) {
    p.bomb_latch = 0;
    return;
  }
  if (p.bomb_latch != 0) return;
  // Latched before the guard and the stock are checked, so holding the trigger cannot set off a
  // bomb later; it must be released first.
  p.bomb_latch = 1;
  if (p.bomb_guard_time > 0.0f) return;  // a press during the guard is lost
  SideRecord* side = Side(p);
  if (side == nullptr || side->bombs < 1) {
    // Nothing goes off, so nothing protects: tapping an empty trigger gives no immunity.
    actor_play_cue(kCueBombEmpty);
    return;
  }
  // Player::hit ignores hits while this runs, so the ship is covered for 1 s from the press.
  p.bomb_guard_time = player_bomb_guard_time;
  --side->bombs;
  side->weapon_used = 1;
  actor_play_cue(kCueBomb);
  blast_spawn(p.position, &p, kBlastBomb, player_bomb_radius, player_bomb_growth);
  flow_calls().pacing_relief();
}

}  // namespace title

/*
 * Builds and removes the players' ships and keeps each slot's player pointer in step with them.
 * The constructor looks up the shape and look record, logs what it cannot resolve and carries on
 * with fallbacks. The first ship also fills the outline table that all ships share. The timer
 * helper counts down one timer per call and shares its cue throttle among its callers.
 */
#include "objects/player/player.h"

#include <cmath>

#include "foundation/datamodule/data_constants.h"
#include "foundation/datamodule/data_schema.h"
#include "foundation/random.h"
#include "objects/actor_math.h"
#include "objects/actor_services.h"
#include "objects/cue_throttle.h"
#include "objects/missing_data_log.h"
#include "objects/game_state.h"
#include "objects/sides.h"
#include "objects/world_alloc.h"
#include "foundation/frame_clock.h"

namespace title {

// bullet_step widens its search by this bound, so a ship with a larger radius could be missed by
// shots.
static_assert(player_radius <= entity_radius_bound);

// The ship, nose along +x: hull, swept wings and a notched tail, eight segments.
const Point2 player_ship_outline[kShipOutlinePoints] = {
    {16.0f, 0.0f},  {-10.0f, 11.0f}, {-10.0f, 11.0f}, {-5.0f, 4.0f},
    {-5.0f, 4.0f},  {-9.0f, 0.0f},   {-9.0f, 0.0f},   {-5.0f, -4.0f},
    {-5.0f, -4.0f}, {-10.0f, -11.0f}, {-10.0f, -11.0f}, {16.0f, 0.0f},
    {-5.0f, 4.0f},  {4.0f, 0.0f},    {4.0f, 0.0f},    {-5.0f, -4.0f},
};
Point2 player_outline_table[kShipShieldOutlinePoints];
uint8_t player_outline_built = 0;
uint32_t player_last_timer_cue_ms = 0;
float player_ring_angle_unit = player_ring_angle_unit_default;

namespace {

// Points 0 to 15 are the ship; ring segment k takes the two from 16 + 2 * (k - 1), so k = 40 fills
// 94 and 95, the end of the table. The ring angle is read here, so changing it later leaves a
// built table as it is.
void BuildOutlineTable() {
  for (int32_t i = 0; i < kShipOutlinePoints; ++i) player_outline_table[i] = player_ship_outline[i];
  const double a = static_cast<double>(player_ring_angle_unit * player_ring_angle_scale);
  const double r = player_shield_ring_radius;
  for (int32_t k = 1; k <= kShieldRingSegments; ++k) {
    const double a0 = (k - 1) * a;
    const double a1 = k * a;
    Point2* seg = &player_outline_table[kShipOutlinePoints + 2 * (k - 1)];
    seg[0] = {static_cast<float>(r * std::cos(a0)), static_cast<float>(r * std::sin(a0))};
    seg[1] = {static_cast<float>(r * std::cos(a1)), static_cast<float>(r * std::sin(a1))};
  }
}

const ShapeRef* LookRecord(const ResourceHandle& h) { return h.resolve_as<ShapeRef>(); }

}  // namespace

Player::Player(const Point2& position_in, int32_t move_pad_in, int32_t aim_pad_in,
               int32_t side_in, int32_t slot_in, int32_t look_in, int32_t look_index)
    : PlayerBase(position_in, kPlayerShapeName), move_pad(move_pad_in), aim_pad(aim_pad_in),
      look(look_in) {
  side = side_in;
  slot = slot_in;
  look_handle = default_handle();
  // The random part makes equal stamps unlikely for ships built at the same clock value.
  created_stamp = game_state.game_clock + rng_float(game_rng, frame_time);
  // Two numbers choose the data: `look_index` counts shapes from 0, while `look` counts records
  // from 1, so look 3 reads record entry 2.
  if (look >= 1 && look_index >= 0 && look_index < 4) {
    module_find_export(&shape, kPlayerLookShapeNames[look_index]);
    if (shape.resolve() == nullptr) {
      actor_log_missing_once("ship shape", kPlayerLookShapeNames[look_index],
                             "the ship draws its fallback outline");
    }
  }
  if (look >= 1 && look <= 4) {
    module_find_export(&look_handle, kPlayerLookRecordNames[look - 1]);
    if (look_handle.resolve() == nullptr) {
      actor_log_missing_once("look record", kPlayerLookRecordNames[look - 1],
                             "the ship keeps the default colour");
    }
  }
  flags |= kFlagPlayerShip;
  if (slot >= 0 && slot < kMaxPlayerSlots) game_state.slots[slot].player = this;
  // The default handle set above serves looks without a record of their own. If nothing resolves,
  // the colour stays as the base left it. The products are not clamped: 0.8 at intensity 2 gives
  // 1.6.
  if (const ShapeRef* rec = LookRecord(look_handle)) {
    colour = {rec->colour.r * rec->intensity, rec->colour.g * rec->intensity,
              rec->colour.b * rec->intensity, 1.0f};
  }
  shield_time = player_spawn_shield_time;
  shield_shown = 1;
  radius = player_radius;
  angle = player_start_angle;
  if (player_outline_built == 0) {
    BuildOutlineTable();
    player_outline_built = 1;
  }
  outline_count = kShipShieldOutlinePoints;
  outline = player_outline_table;
}

Player::~Player() {
  // Clears the slot only while it still names this ship; a successor built before this one is
  // destroyed keeps its entry.
  if (slot >= 0 && slot < kMaxPlayerSlots && game_state.slots[slot].player == this) {
    game_state.slots[slot].player = nullptr;
  }
}

void Player::credited_hit(GameObject* player) { (void)player; }
void Player::impact(GameObject* shot) { (void)shot; }

void player_tick_timer(float& timer, CueId cue_id) {
  // A timer already at zero returns here, so the cue belongs to the one call in which it runs out.
  if (!(timer > 0.0f)) return;
  timer -= frame_time;
  if (timer > 0.0f) return;
  timer = 0.0f;
  const uint32_t now = actor_services().tick_count();
  // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 gives 32.
  // A throttled cue is dropped, not postponed, and leaves the stored tick unchanged.
  if (now - player_last_timer_cue_ms >= kCueThrottleMs) {
    actor_play_cue(cue_id);
    player_last_timer_cue_ms = now;
  }
}

Player* player_spawn(const Point2& position, int32_t move_pad, int32_t aim_pad, int32_t side,
                     int32_t slot, int32_t look, int32_t look_index) {
  return world_alloc<Player>(position, move_pad, aim_pad, side, slot, look, look_index);
}

}  // namespace title

// What the object model knows of a player: the fields the kill award, the pickups, the queries
// and the ghosts read and write. The Player class (objects/player/player.h) derives from it and
// adds the rest; the object model's tests build it directly as their fixture player.
#pragma once

#include <cstdint>

#include "objects/entity.h"

namespace title {

class PlayerBase : public Entity {
 public:
  // Type id 1, flags player (0x2) and targeted (0x4000, so enemies' and pickups' locks on it are
  // cleared when it goes), appended at the tail of the player list.
  PlayerBase(const Point2& position, const char* shape_name);
  ~PlayerBase() override;

  ListNode player_node;          // membership in the player list
  int32_t slot = 0;              // its PlayerSlot (0..3)
  int32_t side = 0;              // its SideRecord (0..3)
  int32_t colour_selector = 0;   // which team colour its texts show
  float created_stamp = 0.0f;    // game clock at joining plus a jitter; lowest leads
  float shield_time = 0.0f;      // seconds of shield left
  // The power-up timers (seconds), started by PowerUp effects and counted down by the Player.
  float boost_time = 0.0f;       // faster steering
  float shield_item_time = 0.0f; // keeps the shield up
  float slow_time = 0.0f;        // set on rivals: slower steering
  float magnet_time = 0.0f;      // pickups home in from further away
  float spread_time = 0.0f;      // seven-shot volleys
  float freeze_time = 0.0f;      // set on rivals: enemies and pickups ignore it
  float rank_label_fade = 0.0f;  // above 0 while its side's rank label shows over it
  Point2 previous_position;      // saved at the very start of its update, before it moves
};

// The object as a player when it is one (type id 1 with the player flag), else null.
PlayerBase* as_player(GameObject* o);
const PlayerBase* as_player(const GameObject* o);

// A player index read from a record, limited to the four slots or sides: a bad index is a fault
// (asserted in debug builds), and in release builds it reads slot or side 0..3, never past them.
int32_t player_record_index(int32_t index);

}  // namespace title

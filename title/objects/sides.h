// The session's per-player slots and per-side records, as the game flow and the object model
// read and write them (scores, lives, ranks, confinement, joins). They live in the game state
// (game_state.h), which the game start resets.
#pragma once

#include <cstdint>

#include "foundation/vector_types.h"

namespace title {

class GameObject;

inline constexpr int32_t kMaxPlayerSlots = 4;
inline constexpr int32_t kMaxSides = 4;
inline constexpr int32_t kMaxControllers = 4;

struct PlayerSlot {
  GameObject* player;          // the slot's Player; null when none
  float respawn_wait;          // seconds before an empty slot may join
  uint32_t award_bits;         // achievements granted to the slot in this game
  Point2 rest_position;        // where the slot's next Player comes in
  Point2 track_points[3];      // the view's tracking points A, B and C
  uint8_t in_play;             // the next join is free: it takes no life
  float gate_bonus_display;    // the gate bonus label's time
  int32_t gate_bonus_kills;
  uint8_t rank_changed;        // the player's update shows its side's rank label
  int32_t award_count;         // kills of one kind, for the mode-0 award
  float count_display_timer;   // seconds the award count stays shown
  uint8_t confined;            // non-zero: the player bounces on confine_rect, not the arena
  uint8_t reentry;             // the next ship shows the re-entry fade
  float confine_rect[4];       // minimum x, minimum y, maximum x, maximum y
  int32_t controller_a;        // index into the controller table of the steering pad
  int32_t controller_b;        // the second controller; equal to controller_a unless shared
  int32_t side;
  int32_t player_tag;          // handed to the Player unchanged (team + 1 in multiplayer)
  int32_t player_number;       // 0..3; picks the join and lead cues
  float gate_combo_time;
  int32_t gate_combo_count;
};

struct SideRecord {
  int32_t member_count;
  int32_t member_slots[kMaxPlayerSlots];
  int32_t controller_count;                 // the side's distinct controllers
  int32_t controllers[kMaxControllers];
  uint64_t score;
  int32_t lives;
  int32_t bombs;
  int32_t kill_count;
  int32_t multiplier;          // pickups collected (1 at game start); the high score's tag
  int32_t next_milestone;      // 10 at game start
  int64_t next_life_score;     // 100000 at game start
  int64_t next_bomb_score;     // 100000 at game start
  float lives_flash;
  float bombs_flash;
  uint8_t weapon_used;         // set by firing or bombing
  uint8_t shield_used;         // set when a shield absorbs a hit
  int32_t zones_captured;
  int32_t deaths;
  int32_t rank;                // 0 best
  uint8_t rank_tied;
  int32_t shield_kills;        // enemies destroyed by a shield
};

// Sort comparator of two side indices: higher score first (signed), equal scores by lower index.
int side_score_compare(const void* a, const void* b);

}  // namespace title

// The slot and side arrays and their counts (slots, sides, slot_count, side_count) are fields of
// the game state.
#include "objects/game_state.h"

// The session's per-player slots and per-side records, as the object model reads and writes them
// (scores, lives, ranks, confinement). The game start resets them.
#pragma once

#include <cstdint>

namespace title {

class GameObject;

inline constexpr int32_t kMaxPlayerSlots = 4;
inline constexpr int32_t kMaxSides = 4;

struct PlayerSlot {
  GameObject* player;          // the slot's Player; null when none
  uint8_t in_play;
  uint8_t confine;             // non-zero: the player bounces on confine_rect, not the arena
  float confine_rect[4];       // minimum x, minimum y, maximum x, maximum y
  uint8_t rank_changed;        // the player's update shows its side's rank label
  float gate_combo_time;
  int32_t gate_combo_count;
  int32_t gate_bonus_kills;
  float gate_bonus_display;
  // What the ships of the slot read and write.
  float spawn_x, spawn_y;      // where the next ship starts
  float respawn_timer;         // seconds until the next ship
  uint8_t reentry;             // the next ship shows the re-entry fade
  int32_t award_counter;       // the mode-0 award checks
  float award_timer;
  int32_t move_pad;            // controller of the steering entry
  int32_t aim_pad;             // controller of the aiming entry
  int32_t look;                // 0 plain, 1..4 the coloured ships
  int32_t look_index;          // 0..3
};

struct SideRecord {
  int32_t member_count;
  int32_t member_slots[kMaxPlayerSlots];
  uint64_t score;
  int32_t lives;
  int32_t bombs;
  int32_t kill_count;
  int32_t multiplier;          // 1 at game start
  int32_t next_milestone;      // 10 at game start
  int64_t next_life_score;     // 100000 at game start
  int64_t next_bomb_score;     // 100000 at game start
  float lives_flash;
  float bombs_flash;
  int32_t rank;                // 0 best
  uint8_t rank_tied;
  int32_t zones_captured;
  int32_t deaths;
  int32_t shield_kills;        // enemies destroyed by a shield
  uint8_t weapon_used;         // set by firing or bombing
  uint8_t shield_used;         // set when a shield absorbs a hit
  int32_t collect_count;       // the values of the pickups the side collected
};

extern PlayerSlot player_slots[kMaxPlayerSlots];
extern SideRecord side_records[kMaxSides];
extern int32_t slot_count;  // player slots in use
extern int32_t side_count;  // sides in use

// Sort comparator of two side indices: higher score first, equal scores by lower index first.
int side_score_compare(const void* a, const void* b);

}  // namespace title

// The game state: one global record of everything a game needs to know about its rules and its
// players (mode and rules, controllers, player slots, sides, kill statistics, the flags and timers
// of the running game, the local high-score tables). The game flow constructs and resets it
// (flow/game_state_reset.h): `game_start` resets it and runs the set-up routine the front
// end installed. Main thread only; no lock.
#pragma once

#include <cstdint>

#include "foundation/game_modes.h"
#include "objects/sides.h"
#include "objects/type_ids.h"

namespace title {

inline constexpr int32_t kObjectTypeCount = 38;
inline constexpr int32_t kHighScoreEntries = 10;
inline constexpr int32_t kHighScoreNameBytes = 72;

struct HighScoreEntry {
  int64_t score;
  int32_t tag;  // the side's collect count at the end of the game; 1 in a cleared entry
  char name[kHighScoreNameBytes];
};

// Entry 0: the last game; entry 1: the best; entries 2..9: the last eight scores above 0.
struct HighScoreTable {
  HighScoreEntry entries[kHighScoreEntries];
};

struct ControllerEntry {
  int32_t pad;              // pad index 0..3; -1 unused
  int32_t controller_slot;  // the player slot the pad plays in; -1 unused
};

struct GameState {
  HighScoreTable high_scores[kGameModeCount];       // cleared only when asked
  HighScoreTable coop_high_scores[kGameModeCount];  // never cleared
  uint32_t kills_by_slot_and_type[kMaxPlayerSlots][kObjectTypeCount];
  uint32_t kills_by_type[kObjectTypeCount];
  float game_clock;              // seconds of play
  float stage_clock;             // seconds in the scripted mode's current stage
  uint8_t capture_zones_pending; // the next join makes mode 5's CaptureZones
  uint8_t end_requested;         // the scripted mode asks for the end
  uint8_t game_over_ready;       // the mode's own ending is ready (mode 2 clears it)
  uint8_t end_reached;           // set in every frame in which the end sequence runs
  uint8_t end_cues_played;
  int32_t leader_side;           // the side last announced as leader; -1 after a tie
  uint8_t last_side_warned;      // cue 90 played for a trailing last side
  uint8_t sweep_armed;           // a player joined since the last sweep
  int32_t edge_wave_count;
  float rank_timer;
  float power_up_drop_timer;
  int32_t controller_count;
  ControllerEntry controller_table[kMaxControllers];
  int32_t slot_count;
  PlayerSlot slots[kMaxPlayerSlots];  // once also called player_slots
  int32_t side_count;
  SideRecord sides[kMaxSides];  // once also called side_records
  int32_t hit_mode;        // 1 in mode 6, 2 in mode 7: a bullet's hit reaction
  int32_t end_condition;   // 0 lives, 1 none (mode 6), 2 clock
  int32_t spinner_batch;   // 1 in mode 7
  GameMode game_mode;
  float time_limit;        // clock value that ends a game under end condition 2
  float stage_time_limit;  // the scripted mode's stage limit
  int32_t mode_spare;      // reset with the rules; nothing reads it
  int32_t default_lives;
  int32_t default_bombs;
  uint32_t mode_flags;     // bit 0: no extra life from score; bits 1 and 2 as the starts set them
  float respawn_delay;     // seconds between a death and the slot's next join
  uint8_t view_track_slots;
  uint8_t multiplayer;     // no high score, progress, award or online flag
  uint8_t return_to_join;  // the mode-select opener opens the join page
};

// The one game state (zero until its initializer constructs it).
extern GameState game_state;

// The state's words are read by one name each, `game_state.<field>`. Other names they have gone
// by: start_bombs (default_bombs), multiplayer_game (multiplayer), rank_refresh_timer
// (rank_timer); player_slots and side_records are named beside their fields. The pages' and the
// flow's words are the fields' own names.

// Set to 1 by a Player's final death when no slot holds a live player; the other modes' director
// reacts to it (it moves it 1 to 2, the long pause, and back to 0; once called all_down_state).
// world_reset clears it.
extern int32_t all_players_down;

// Bits of mode_flags. The bomb throw reads bit 1 as kModeFlagNoBombs; the kill award reads bits 0
// and 1 as below.
inline constexpr uint32_t kModeFlagNoBombs = 0x2;
inline constexpr uint32_t kModeFlagNoScoreLives = 0x1;  // no extra lives from score
inline constexpr uint32_t kModeFlagNoScoreBombs = 0x2;  // no extra bombs from score
// The reason a player's game-over command gives.
inline constexpr int32_t kGameOverReasonCommand = 2;

// Diagnostic labels: a fixed text for every object type id and game mode ("?" outside).
const char* object_type_label(ObjectType type_id);
const char* game_mode_label(GameMode mode);

}  // namespace title

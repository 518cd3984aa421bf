// The game's global state as the world objects read it: the mode and its rules, the clock, the
// bombs a mode gives, the respawn delay and the all-players-down flag, and the few session
// operations the objects call back. Main thread only.
#pragma once

#include <cstdint>

namespace title {

extern int32_t game_mode;         // 0..7
extern uint32_t mode_flags;       // bit 0x2 with start_bombs 0: a mode without bombs
extern int32_t start_bombs;       // bombs each side starts with
extern uint8_t multiplayer_game;  // set while the title is in its multiplayer setting
extern float game_clock;          // seconds since the game started
extern float respawn_delay;       // seconds between a death and the slot's next ship
extern int32_t all_players_down;  // set to 1 when no slot holds a live player
extern int32_t hit_mode;          // 0 default, 1 after mode 6's set-up, 2 after mode 7's

inline constexpr uint32_t kModeFlagNoBombs = 0x2;
// The reason a player's game-over command gives.
inline constexpr int32_t kGameOverReasonCommand = 2;

// Starts the game-over hold when the session is playing or paused and it is not running yet.
void session_begin_game_over(int32_t reason);
// After a bomb: clears the pacing timer, kill weight and counter, lowers the spawn level.
void spawn_pacing_relief();
// After a player's death in game mode 0: lowers the spawn level, clears the pacing.
void spawn_pacing_on_player_death();

}  // namespace title

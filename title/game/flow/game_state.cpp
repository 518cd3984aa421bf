/*
 * Defines the shared game globals with their start values, before any mode changes them.
 */
#include "game/flow/game_state.h"

namespace title {

int32_t game_mode = 0;
uint32_t mode_flags = 0;
int32_t start_bombs = 3;
uint8_t multiplayer_game = 0;
float game_clock = 0.0f;
float respawn_delay = 2.0f;
int32_t all_players_down = 0;
int32_t hit_mode = 0;

}  // namespace title

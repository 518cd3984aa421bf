// The game's log categories: "title" for the start-up and the frame loop (shared with the
// rest of the title's own lines), and "game" for the session and the games: state changes, game
// starts, joins and the end sequence at debug, one line per game second at trace. End-to-end
// tests compare the "game" traces of two runs.
#pragma once

#include <cstdint>

#include "foundation/diag.h"

namespace title {

inline uint16_t GameLog() { return title_log_category(); }
uint16_t game_log_category();

}  // namespace title

// Stand-ins for the game flow's routines whose own work comes later; each does nothing. When the
// game flow lands its real routine, delete its stand-in here in the same commit.
#include "game/flow/game_flow.h"

namespace title {
}  // namespace title

// Stand-ins for the game flow's routines whose own work comes later; each does nothing. When the
// game flow lands its real routine, delete its stand-in here in the same commit.
#include "game/flow/game_flow.h"

namespace title {

// The stage map's overlay comes with the scripted mode.
void game_draw_overlay() {}

}  // namespace title

// Stand-ins for the game flow's routines whose own work comes later; each does nothing. When the
// game flow lands its real routine, delete its stand-in here in the same commit.
#include "game/flow/game_flow.h"
#include "game/flow/game_words.h"

namespace title {

// The stage map's overlay comes with the scripted mode.
void game_draw_overlay() {}

}  // namespace title

namespace title {

// The object model's edge-marker count of mode 4, until the markers are built: none are ever
// placed.
int32_t edge_marker_count = 0;
int32_t edge_marker_threshold = 25;

}  // namespace title

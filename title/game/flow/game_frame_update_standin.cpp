// Stand-in for the per-frame game update until the session lands it; it does nothing. It sits in
// a file of its own so a test program can supply its own world step in its place.
#include "game/flow/game_flow.h"

namespace title {

void game_frame_update() {}

}  // namespace title

// Stand-in for the per-frame game update until the session lands it: only the front end's
// colours, rebuilt every frame before anything draws. It sits in a file of its own so a test
// program can supply its own world step in its place.
#include "frontend/menu/frontend_colours.h"
#include "game/flow/game_flow.h"

namespace title {

void game_frame_update() { frontend_update(); }

}  // namespace title

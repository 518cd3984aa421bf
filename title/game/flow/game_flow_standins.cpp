// Stand-ins for the session and the game update until they are built; each does nothing. When
// the game flow lands its real routine, delete its stand-in here in the same commit.
#include "game/flow/game_flow.h"
#include "foundation/standin_report.h"

namespace title {

void session_init() { standin_note("session and game flow"); }
void controls_map_from_pad() {}
void game_frame_update() {}

}  // namespace title

// Stand-ins for the session and the game update until they are built; each does nothing. When
// the game flow lands its real routine, delete its stand-in here in the same commit.
#include "game/flow/game_flow.h"
#include "game/flow/session.h"
#include "foundation/standin_report.h"
#include "render/view/views.h"

namespace title {

void session_init() { standin_note("session and game flow"); }
void controls_map_from_pad() {}

// With no session, only free look blocks input (the switch that lets the game run during free
// look is off by default).
uint8_t session_input_blocked() { return free_look.value != 0 ? 1 : 0; }

uint8_t session_is_in_game() { return 0; }

}  // namespace title

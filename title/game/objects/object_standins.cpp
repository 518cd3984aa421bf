// Stand-ins for the draw hooks of object classes not built yet (power-ups, edge markers): none
// of their objects exist, so each draws nothing. Also the player's team until the player lands.
// When a class lands its real routine, delete its stand-in here in the same commit.
#include "game/objects/object_draw.h"
#include "game/objects/player_queries.h"

namespace title {

void power_up_labels_draw() {}

void arena_edge_markers_draw() {}

// Until the player lands, players have no team.
int32_t player_team_number(const GameObject& player) {
  (void)player;
  return 0;
}

}  // namespace title

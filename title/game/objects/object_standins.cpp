// Stand-ins for the draw hooks of object classes not built yet (gate posts, power-ups, edge
// markers): none of their objects exist, so each draws nothing. Also the kill handling and the
// player queries until they land. When a class lands its real
// routine, delete its stand-in here in the same commit.
#include "game/objects/enemy_kill.h"
#include "game/objects/entity.h"
#include "game/objects/object_draw.h"
#include "game/objects/player_queries.h"

namespace title {

void gate_beams_draw() {}

void power_up_labels_draw() {}

void arena_edge_markers_draw() {}

// Until the kill handling lands, a kill only removes the victim.
void enemy_kill(Entity* victim, const KillInfo& info, uint32_t suppress) {
  (void)info, (void)suppress;
  object_defer_delete(victim);
}

// Until the player queries land: the first live member of the player list.
GameObject* player_pick_target(const GameObject& entity) {
  (void)entity;
  const ObjectList& players = object_lists[kListPlayers];
  for (const ListNode* n = players.next; n->owner != nullptr; n = n->next) {
    if (!n->owner->dead()) return n->owner;
  }
  return nullptr;
}

// Until the player lands, players have no team.
int32_t player_team_number(const GameObject& player) {
  (void)player;
  return 0;
}

}  // namespace title

// Stand-ins for the draw hooks of object classes not built yet (gate posts, power-ups, edge
// markers): none of their objects exist, so each draws nothing. Also the kill handling and the
// player queries until they land. When a class lands its real
// routine, delete its stand-in here in the same commit.
#include "game/objects/capture_zone.h"
#include "game/objects/enemy_kill.h"
#include "game/objects/entity.h"
#include "game/objects/object_draw.h"
#include "game/objects/player_queries.h"
#include "game/objects/shape_ghost.h"
#include "game/flow/sides.h"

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

// Until the player queries land: the nearest live member of the player list.
GameObject* player_nearest_alive(const GameObject& object) {
  GameObject* best = nullptr;
  float best_d2 = 0.0f;
  const ObjectList& players = object_lists[kListPlayers];
  for (const ListNode* n = players.next; n->owner != nullptr; n = n->next) {
    GameObject* p = n->owner;
    if (p == &object || p->dead()) continue;
    const float dx = p->position.x - object.position.x, dy = p->position.y - object.position.y;
    const float d2 = dx * dx + dy * dy;
    if (best == nullptr || d2 < best_d2) {
      best = p;
      best_d2 = d2;
    }
  }
  return best;
}

int32_t player_slots_all_dead() {
  for (const PlayerSlot& slot : player_slots) {
    if (slot.player != nullptr && !slot.player->dead()) return 0;
  }
  return 1;
}

// Until the player queries land, marking the leader does nothing.
void player_mark_leader() {}

// Until the ghosts land, the replaced object is only removed.
void shape_ghost_replace_object(GameObject* object) { object_defer_delete(object); }

// Until the player lands, players have no team.
int32_t player_team_number(const GameObject& player) {
  (void)player;
  return 0;
}

// Until the zones land with their own shape, a zone is its position and radius.
bool capture_zone_contains(const Point2& point, float radius) {
  ObjectList& zones = object_lists[kListCaptureZones];
  for (ListNode* n = zones.next; n != &zones; n = n->next) {
    const GameObject& z = *n->owner;
    if (z.dead()) continue;
    const float dx = z.position.x - point.x, dy = z.position.y - point.y;
    const float reach = z.radius + radius;
    if (dx * dx + dy * dy <= reach * reach) return true;
  }
  return false;
}

}  // namespace title

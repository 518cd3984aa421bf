/*
 * Ties membership in the shared player list to a player's lifetime, and gives checked ways from a
 * plain object to a player and from a recorded index to a usable one.
 */
#include "objects/player_base.h"

#include <cassert>

#include "objects/type_ids.h"
#include "objects/sides.h"

namespace title {

PlayerBase::PlayerBase(const Point2& position_in, const char* shape_name)
    : Entity(position_in, kTypePlayer, shape_name), previous_position(position_in) {
  flags |= kFlagPlayer | kFlagTargeted;
  player_node.append_to(object_lists[kListPlayers], this);
}

PlayerBase::~PlayerBase() { player_node.unlink(); }

PlayerBase* as_player(GameObject* o) {
  // Type id and flag must both match before the static_cast below; the dynamic_cast confirms it
  // only where asserts are compiled in.
  if (o == nullptr || o->type_id != kTypePlayer || (o->flags & kFlagPlayer) == 0) return nullptr;
  assert(dynamic_cast<PlayerBase*>(o) != nullptr && "a player object that is not a PlayerBase");
  return static_cast<PlayerBase*>(o);
}

const PlayerBase* as_player(const GameObject* o) {
  return as_player(const_cast<GameObject*>(o));
}

int32_t player_record_index(int32_t index) {
  assert(index >= 0 && index < kMaxPlayerSlots && "player record index out of range");
  if (index < 0) return 0;
  if (index >= kMaxPlayerSlots) return kMaxPlayerSlots - 1;
  return index;
}

}  // namespace title

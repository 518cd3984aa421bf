// The second object scene: a real ship on slot 0 among two Spinners, a dividing pair, a child
// spawner with its swarm, a chain growing from the left edge and two capture zones. The script
// hits the chain's third segment (the later ones die from the free end back) and later kills one
// member of the pair (both die); a dead ship comes back, and when every enemy is gone the set
// comes back. Every frame it checks that no position went non-finite.
#include "foundation/global_families.h"
#include "objects/player/player.h"
#include "objects/type_ids.h"
#include "objects/sides.h"
#include "objects/capture_zone.h"
#include "objects/enemies/chain.h"
#include "objects/enemies/child_spawner.h"
#include "objects/enemies/dividing_pair.h"
#include "objects/flow_object_services.h"
#include "objects/enemies/spinner.h"
#include "tests/harness/harness_scenes.h"

namespace harness {

namespace {

using title::Point2;

bool running = false;
int32_t scene_frame = 0;

// By this frame the chain has grown past three segments (one per grow interval after appearing).
constexpr int32_t kChainHitFrame = 240;
// After the pair has been seen pulsing side by side (its first division comes later).
constexpr int32_t kPairKillFrame = 300;
constexpr float kFirstShipShieldItem = 8.0f;

void Appearing(title::GameObject* o) {
  if (o != nullptr) o->flags |= title::kFlagAppearing;
}

void SpawnSet() {
  title::spinner_construct({250.0f, -180.0f});
  title::spinner_construct({300.0f, 160.0f});
  title::GameObject* first = title::dividing_pair_construct({-150.0f, 200.0f});
  title::GameObject* second = title::dividing_pair_construct({-130.0f, 200.0f});
  title::dividing_pair_link(first, second);
  Appearing(first);
  Appearing(second);
  title::child_spawner_construct({150.0f, 220.0f});
  // On the left edge, facing into the arena, as the spawn factory places a chain.
  title::chain_root_construct({-460.0f, -120.0f}, 0.0f);
  title::capture_zone_construct({-200.0f, -180.0f});
  title::capture_zone_construct({120.0f, -40.0f});
}

template <class T>
T* FirstLive(title::ObjectType type_id) {
  const title::ObjectList& entities = title::object_lists[title::kListEntities];
  for (const title::ListNode* n = entities.next; n->owner != nullptr; n = n->next) {
    if (n->owner->type_id == type_id && !n->owner->dead()) return static_cast<T*>(n->owner);
  }
  return nullptr;
}

void SceneObjectsTwo(int32_t argument) {
  (void)argument;
  ResetForOneShip();
  if (title::Player* ship = SpawnShip()) ship->shield_item_time = kFirstShipShieldItem;
  SpawnSet();
  running = true;
  scene_frame = 0;
}

title::CommandEntry scene_objects_two;

}  // namespace

void objects_two_scene_register() {
  title::global_command_entry(scene_objects_two, "scene_objects_two", SceneObjectsTwo, 0);
}

void objects_two_scene_step() {
  if (!running) return;
  ++scene_frame;
  CheckPositionsFinite("scene_objects_two");
  RespawnShipWhenDue();
  title::GameObject* ship = title::game_state.slots[0].player;
  if (scene_frame == kChainHitFrame) {
    if (auto* root = FirstLive<title::ChainRoot>(title::kTypeChainRoot)) {
      const title::ListNode* n = root->segments.next;
      for (int i = 0; i < 2 && n->owner != nullptr; ++i) n = n->next;
      if (n->owner != nullptr) {
        static_cast<title::ChainSegment*>(n->owner)
            ->hit(title::KillInfo{ship != nullptr ? ship : root, ship, title::kCauseProjectile});
      }
    }
  }
  if (scene_frame == kPairKillFrame) {
    if (auto* member = FirstLive<title::DividingPair>(title::kTypeDividingPair)) {
      member->kill(title::KillInfo{ship != nullptr ? ship : member, ship, title::kCauseProjectile});
    }
  }
  if (!AnyEnemyAlive()) SpawnSet();
}

}  // namespace harness

// The chasers of the wave-enemies scene: the TailLeader on the left, the Splitters above and
// below, SpinHomers to the right and Dodgers near the corners, clear of the ship's spawn point.
#include "objects/enemies/dodger.h"
#include "objects/enemies/spin_homer.h"
#include "objects/enemies/splitter.h"
#include "objects/enemies/tail_leader.h"
#include "objects/type_ids.h"
#include "objects/world_alloc.h"
#include "tests/harness/harness_wave_scene.h"

namespace harness {

namespace {

using title::Point2;

title::TailLeader* tail_leader = nullptr;

}  // namespace

void wave_spawn_chasers() {
  tail_leader = title::world_alloc<title::TailLeader>(Point2{-330.0f, 0.0f});
  title::world_alloc<title::Splitter>(Point2{-120.0f, -220.0f});
  title::world_alloc<title::Splitter>(Point2{-120.0f, 220.0f});
  const Point2 homers[3] = {{300.0f, -150.0f}, {340.0f, 0.0f}, {300.0f, 150.0f}};
  for (const Point2& p : homers) title::world_alloc<title::SpinHomer>(p);
  const Point2 dodgers[3] = {{-380.0f, -240.0f}, {380.0f, 240.0f}, {120.0f, -240.0f}};
  for (const Point2& p : dodgers) title::world_alloc<title::Dodger>(p);
}

void wave_replace_tail_leader() {
  tail_leader = title::world_alloc<title::TailLeader>(Point2{-400.0f, -250.0f});
}

title::TailLeader* wave_tail_leader() {
  // The head is deleted through the deferred queue: look it up among the live entities rather
  // than trusting a pointer the world may have freed (and its memory reused by another kind).
  const title::ObjectList& entities = title::object_lists[title::kListEntities];
  for (const title::ListNode* n = entities.next; n->owner != nullptr; n = n->next) {
    const title::GameObject* o = n->owner;
    if (o == tail_leader && o->type_id == title::kTypeTailLeader && !o->dead()) return tail_leader;
  }
  return nullptr;
}

}  // namespace harness

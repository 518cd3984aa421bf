// The class constructors behind the spawn codes, and the table the factory makes objects from.
#include "flow/spawn_constructors.h"

#include "flow/spawn_factory.h"
#include "objects/enemies/arc_guard.h"
#include "objects/enemies/charger.h"
#include "objects/enemies/dodger.h"
#include "objects/enemies/inflater.h"
#include "objects/enemies/knockback_blob.h"
#include "objects/enemies/shooter.h"
#include "objects/enemies/spin_homer.h"
#include "objects/enemies/spiral_orbiter.h"
#include "objects/enemies/splitter.h"
#include "objects/enemies/tail_leader.h"
#include "objects/type_ids.h"
#include "objects/enemies/wanderer.h"
#include "objects/enemies/wobble_chaser.h"
#include "objects/enemies/attractor.h"
#include "objects/enemies/chain.h"
#include "objects/enemies/chaser.h"
#include "objects/enemies/child_spawner.h"
#include "objects/enemies/darter.h"
#include "objects/enemies/dividing_pair.h"
#include "objects/enemies/fuse_target.h"
#include "objects/enemies/gate_post.h"
#include "objects/enemies/proximity_shell.h"
#include "objects/enemies/spinner.h"
#include "objects/enemies/tumbler.h"
#include "objects/enemies/wall_bouncer.h"
#include "objects/world_alloc.h"

namespace title {

// A null from world_alloc goes straight back to the caller. In the factory, MakeAt logs it once
// per game for each code and play goes on without the object.
GameObject* spin_homer_construct(const Point2& position) {
  return world_alloc<SpinHomer>(position);
}
GameObject* chaser_construct(const Point2& position) { return world_alloc<Chaser>(position); }
GameObject* dodger_construct(const Point2& position) { return world_alloc<Dodger>(position); }
GameObject* splitter_construct(const Point2& position) {
  return world_alloc<Splitter>(position);
}
// The attractor block is not tested here: spawn_entity_by_type checks attractor_spawn_block before
// it reaches the table, so a direct call bypasses that check.
GameObject* attractor_construct(const Point2& position) {
  return world_alloc<Attractor>(position);
}
GameObject* tail_leader_construct(const Point2& position) {
  return world_alloc<TailLeader>(position);
}
GameObject* wanderer_construct(const Point2& position, float heading, uint8_t variant) {
  Wanderer* w = world_alloc<Wanderer>(position, heading);
  // The variant is written only after construction, so the constructor runs without knowing it.
  // The null test is needed because the allocation can fail.
  if (w != nullptr) w->wanderer_variant = variant;
  return w;
}
GameObject* wobble_chaser_construct(const Point2& position, float heading, float speed) {
  return world_alloc<WobbleChaser>(position, heading, speed);
}
GameObject* gate_post_construct(const Point2& position) {
  return world_alloc<GatePost>(position);
}
// Has the signature of the table's link entries, so the factory can link pairs without knowing
// their class.
void gate_post_pair_link(GameObject* first, GameObject* second) {
  // Only GatePosts pair; anything else (or null) is a missing member.
  auto post = [](GameObject* o) {
    // The type is checked before the cast because the factory passes plain GameObject pointers,
    // and casting another class to GatePost would be undefined behaviour.
    return o != nullptr && o->type_id == kTypeGatePost ? static_cast<GatePost*>(o) : nullptr;
  };
  // Both arguments are GatePost pointers here, so this picks the GatePost overload and does not
  // call itself.
  gate_post_pair_link(post(first), post(second));
}
GameObject* shooter_construct(const Point2& position) { return world_alloc<Shooter>(position); }
GameObject* tumbler_construct(const Point2& position) { return world_alloc<Tumbler>(position); }

namespace {

// Adapts a position-only constructor to the table's signature. The constructor is a template
// argument, so each class gets its own plain function whose address can stand in the table.
template <GameObject* (*F)(const Point2&)>
GameObject* Plain(const Point2& p, float /*heading*/) {
  return F(p);
}

constexpr uint8_t kWandererWithCue = 0;
constexpr uint8_t kWandererQuiet = 1;

GameObject* WandererWithCue(const Point2& p, float heading) {
  return wanderer_construct(p, heading, kWandererWithCue);
}
GameObject* WandererQuiet(const Point2& p, float heading) {
  return wanderer_construct(p, heading, kWandererQuiet);
}
// Code 14 takes the caller's heading, but its starting speed is fixed here because the table's
// signature has no place for one.
GameObject* WobbleChaserStart(const Point2& p, float heading) {
  return wobble_chaser_construct(p, heading, kWobbleStartSpeed);
}

// Rows are indexed by spawn code number, so their order must match the codes: inserting one shifts
// every later code to the wrong class. Each maker builds a single object; for codes 7, 9 and 16
// the factory calls it twice. The link list stops at 16, and the language fills entries 17 to 25
// with null, which Link skips.
const SpawnMakers kRealMakers = {
    {
        nullptr,                       // 0: no class
        Plain<spin_homer_construct>,   // 1
        Plain<chaser_construct>,       // 2
        Plain<dodger_construct>,       // 3
        Plain<splitter_construct>,     // 4
        Plain<attractor_construct>,    // 5
        Plain<charger_construct>,      // 6
        Plain<darter_construct>,       // 7
        Plain<tail_leader_construct>,  // 8
        Plain<dividing_pair_construct>,  // 9
        Plain<spinner_construct>,      // 10
        Plain<child_spawner_construct>,  // 11
        WandererWithCue,               // 12
        WandererQuiet,                 // 13
        WobbleChaserStart,             // 14
        Plain<spiral_orbiter_construct>,  // 15
        Plain<gate_post_construct>,    // 16
        Plain<inflater_construct>,     // 17
        Plain<shooter_construct>,      // 18
        chain_root_construct,          // 19
        Plain<proximity_shell_construct>,  // 20
        Plain<knockback_blob_construct>,   // 21
        Plain<tumbler_construct>,      // 22
        Plain<fuse_target_construct>,  // 23
        Plain<wall_bouncer_construct>,  // 24
        Plain<arc_guard_construct>,    // 25
    },
    {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
     dividing_pair_link, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
     static_cast<void (*)(GameObject*, GameObject*)>(gate_post_pair_link)},
};

}  // namespace

// The table has static lifetime, so the reference stays valid; the factory falls back to it
// whenever no fakes are installed.
const SpawnMakers& spawn_makers_real() { return kRealMakers; }

}  // namespace title

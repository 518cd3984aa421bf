// The world of the Attractor, gate and Tumbler tests: the entity world (grids, fixture shapes,
// seeded generator) with sides and slots as a game start leaves them, the classes' tunables at
// their defaults, and a recorder of cues, bursts and debris.
#pragma once

#include <gtest/gtest.h>

#include "objects/game_state.h"
#include "objects/enemies/attractor.h"
#include "objects/enemies/gate_post.h"
#include "objects/enemies/tumbler.h"
#include "tests/game/entity_fixtures.h"
#include "tests/game/kill_fixtures.h"
#include "tests/support/object_types.h"

namespace prismora::test {

// An entity of any type that counts the kills it is told of and keeps the last record; killed
// through the object model's own kill unless it is made to survive.
class Target : public title::Entity {
 public:
  Target(const title::Point2& at, title::ObjectType type_id, uint32_t extra_flags, float r = 8.0f)
      : Entity(at, type_id, "") {
    flags |= extra_flags;
    radius = r;
  }
  void kill(const title::KillInfo& info) override {
    ++kills;
    last = info;
    if (!survives) Entity::kill(info);
  }
  int kills = 0;
  bool survives = false;
  title::KillInfo last{};
};

inline Target* MakeTarget(title::Point2 at, title::ObjectType type_id = kTypeOther,
                          uint32_t flags = 0) {
  return title::world_alloc<Target>(at, type_id, flags);
}

inline int LiveMembers(int32_t list) {
  int n = 0;
  const title::ObjectList& l = title::object_lists[list];
  for (const title::ListNode* m = l.next; m != &l; m = m->next) {
    if (!m->owner->dead()) ++n;
  }
  return n;
}

inline int LiveOfType(title::ObjectType type_id) {
  int n = 0;
  const title::ObjectList& l = title::object_lists[title::kListAllObjects];
  for (const title::ListNode* m = l.next; m != &l; m = m->next) {
    if (!m->owner->dead() && m->owner->type_id == type_id) ++n;
  }
  return n;
}

class WaveWorld : public EntityWorld {
 protected:
  void SetUp() override {
    EntityWorld::SetUp();
    title::game_state.game_mode = title::kGameModeLives;
    title::game_state.game_clock = 0.0f;
    title::game_state.multiplayer = 0;
    ResetSidesForGame();
    title::attractor_start_mass.value = 6;
    title::attractor_mass_limit.value = 12;
    title::attractor_glow_scale_passive.value = 1.5f;
    title::attractor_glow_scale_active.value = 2.5f;
    title::gate_post_spin_speed.value = 1.5f;
    title::gate_post_tether_length.value = 110.0f;
    title::gate_post_damping.value = 0.9f;
    title::gate_post_wander_step.value = 1.5f;
    title::gate_post_wander_decay.value = 0.97f;
    title::gate_combo_window.value = 3.0f;
    title::tumbler_step_interval.value = 1.0f;
  }
  void TearDown() override {
    title::world_alloc_inject_failures(0, 0);
    title::game_state.game_mode = title::kGameModeTimed;
    EntityWorld::TearDown();
  }

  // An Attractor past its appear phase.
  static title::Attractor* Awake(title::Point2 at) {
    auto* a = title::world_alloc<title::Attractor>(at);
    a->flags &= ~static_cast<uint32_t>(title::kFlagAppearing);
    return a;
  }

  CallRecorder recorder;
};

}  // namespace prismora::test

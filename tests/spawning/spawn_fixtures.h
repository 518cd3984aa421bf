// Shared set-up of the spawning tests: fake class constructors that record what the factory asks
// for (each makes a plain object so results and flags can be checked), players placed by hand,
// and a clean world, pacing and cue record for every test.
#pragma once

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "audio/cues/cue_record.h"
#include "foundation/random.h"
#include "objects/enemy_count.h"
#include "frontend/game_flow_pages.h"
#include "flow/flow_calls_install.h"
#include "flow/flow_globals.h"
#include "flow/game_state_reset.h"
#include "flow/spawn_factory.h"
#include "flow/spawn_pacing.h"
#include "objects/game_object.h"
#include "objects/enemies/gate_post.h"
#include "objects/object_lists.h"
#include "objects/player_base.h"
#include "objects/world_alloc.h"
#include "foundation/frame_clock.h"
#include "world/arena.h"

namespace spawn_test {

// Fake objects carry this plus their spawn code as type id.
inline constexpr int32_t kFakeTypeBase = 100;

struct Made {
  int32_t code;
  title::Point2 at;
  float heading;
  title::GameObject* object;
};
inline std::vector<Made> made;
inline std::vector<std::pair<title::GameObject*, title::GameObject*>> linked;
// Codes whose fake constructor makes nothing (a class not on hand).
inline bool fake_fails[title::kSpawnCodeCount];

template <int32_t Code>
title::GameObject* FakeMake(const title::Point2& p, float heading) {
  title::GameObject* o = fake_fails[Code]
                             ? nullptr
                             : title::world_alloc<title::GameObject>(
                                   p, title::object_type_from_number(kFakeTypeBase + Code));
  made.push_back({Code, p, heading, o});
  return o;
}

inline void FakeLink(title::GameObject* first, title::GameObject* second) {
  linked.emplace_back(first, second);
}

template <int32_t... Codes>
title::SpawnMakers FakeTable(std::integer_sequence<int32_t, Codes...>) {
  title::SpawnMakers m{{FakeMake<Codes>...}, {}};
  for (auto& l : m.link) l = FakeLink;
  return m;
}

inline const title::SpawnMakers kFakeMakers =
    FakeTable(std::make_integer_sequence<int32_t, title::kSpawnCodeCount>{});

// The codes the fakes were asked for, in order.
inline std::vector<int32_t> MadeCodes() {
  std::vector<int32_t> codes;
  for (const Made& m : made) codes.push_back(m.code);
  return codes;
}

class Ship : public title::PlayerBase {
 public:
  explicit Ship(const title::Point2& p) : PlayerBase(p, "Player") {}
  void update() override {}
  void harmful_touch(title::GameObject*) override {}
};

class SpawnTest : public ::testing::Test {
 protected:
  void SetUp() override {
    title::objects_delete_all();
    title::flow_calls_install();
    title::frontend_calls_install_pages();
    title::game_state_reset(0);
    title::arena_extent_x = title::kArenaExtentX;
    title::arena_extent_y = title::kArenaExtentY;
    title::frame_time = 1.0f / 60.0f;
    title::rng_seed(title::game_rng, 7);
    title::spawn_seen_reset();
    title::spawn_pacing_reset();
    title::spawn_pacing.attractor_cooldown = 0;
    title::spawn_pacing.gate_cooldown = 0;
    title::active_enemy_count = 0;
    title::attractor_spawn_block.value = 0;
    title::gate_post_tether_length.value = 110.0f;
    title::test_spawn_code.value = 19;
    title::test_spawn_count.value = 1;
    title::world_alloc_inject_failures(0, 0);
    made.clear();
    linked.clear();
    for (bool& f : fake_fails) f = false;
    title::spawn_makers_install(&kFakeMakers);
    title::audio_cues_clear();
  }
  void TearDown() override {
    title::spawn_makers_install(nullptr);
    title::objects_delete_all();
    title::world_alloc_inject_failures(0, 0);
  }
  // A live player at p moving with velocity v; the first made leads.
  static Ship* AddPlayer(const title::Point2& p, const title::Point2& v = {0.0f, 0.0f}) {
    Ship* s = title::world_alloc<Ship>(p);
    s->velocity = v;
    s->created_stamp = static_cast<float>(++players_made_);
    return s;
  }
  static inline int32_t players_made_ = 0;
};

}  // namespace spawn_test

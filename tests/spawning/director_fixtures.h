// Shared set-up of the other modes' director tests: the spawning fixture with a game of a chosen
// mode, the director freshly reset and every word it reads at rest.
#pragma once

#include <gtest/gtest.h>

#include "flow/director.h"
#include "flow/director_constants.h"
#include "objects/game_words.h"
#include "objects/entity.h"
#include "objects/enemies/spinner.h"
#include "tests/spawning/spawn_fixtures.h"

namespace spawn_test {

class DirectorTest : public SpawnTest {
 protected:
  void SetUp() override {
    SpawnTest::SetUp();
    title::all_players_down = 0;
    title::game_state.edge_wave_count = 0;
    title::spinner_count = 0;
    title::game_state.multiplayer = 0;
    title::game_state.side_count = 1;
    title::game_state.sides[0].weapon_used = 0;
    title::game_state.sides[0].shield_used = 0;
    Mode(1);
    title::director_state_reset();
  }
  void TearDown() override {
    title::all_players_down = 0;
    title::spinner_count = 0;
    SpawnTest::TearDown();
  }
  static void Mode(int32_t mode) { title::game_state.game_mode = title::game_mode_from_number(mode); }
  // One director frame; the codes it asked the factory for.
  static std::vector<int32_t> Frame() {
    made.clear();
    title::director_update();
    return MadeCodes();
  }
  // Runs the next event now: the pause has just run out.
  static std::vector<int32_t> Event() {
    title::director_state.pause = title::frame_time * 0.5f;
    title::active_enemy_count = 1;
    return Frame();
  }
  // An entity of the type id, harmful on contact or not, in the entity list.
  static title::Entity* AddEntity(title::ObjectType type_id, bool harmful) {
    title::Entity* e = title::world_alloc<title::Entity>(title::Point2{0.0f, 0.0f}, type_id,
                                                         "Chaser");
    if (harmful) {
      e->flags |= title::kFlagHarmful;
    } else {
      e->flags &= ~static_cast<uint32_t>(title::kFlagHarmful);
    }
    return e;
  }
};

inline int32_t CountOf(const std::vector<int32_t>& codes, int32_t code) {
  int32_t n = 0;
  for (int32_t c : codes) n += c == code ? 1 : 0;
  return n;
}

}  // namespace spawn_test

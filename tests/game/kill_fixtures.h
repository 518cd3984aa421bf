// Fixtures for the kill, award, pickup and ghost tests: a world with players, sides and zones
// built by hand, and a recorder of what the object model asked of its neighbours.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/random.h"
#include "objects/game_state.h"
#include "objects/sides.h"
#include "objects/object_calls.h"
#include "objects/player_base.h"
#include "objects/world_alloc.h"
#include "foundation/frame_clock.h"
#include "tests/game/object_fixtures.h"

namespace prismora::test {

// What a kill or a collection asked for, in order.
struct RecordedCall {
  title::ObjectCall::Kind kind;
  int32_t id;
  title::Point2 at;
  title::Vec4 colour;
  float scale;
  std::string text;
};

class CallRecorder {
 public:
  CallRecorder() { title::object_calls_set_observer(&Record, this); }
  ~CallRecorder() { title::object_calls_set_observer(nullptr, nullptr); }
  CallRecorder(const CallRecorder&) = delete;
  CallRecorder& operator=(const CallRecorder&) = delete;

  std::vector<RecordedCall> calls;

  std::vector<int32_t> Cues() const { return Ids(title::ObjectCall::kCue); }
  std::vector<int32_t> Ids(title::ObjectCall::Kind kind) const {
    std::vector<int32_t> out;
    for (const RecordedCall& c : calls) {
      if (c.kind == kind) out.push_back(c.id);
    }
    return out;
  }
  std::vector<std::string> Texts(title::ObjectCall::Kind kind) const {
    std::vector<std::string> out;
    for (const RecordedCall& c : calls) {
      if (c.kind == kind) out.push_back(c.text);
    }
    return out;
  }
  size_t Count(title::ObjectCall::Kind kind) const { return Ids(kind).size(); }

 private:
  static void Record(const title::ObjectCall& call, void* context) {
    static_cast<CallRecorder*>(context)->calls.push_back(
        {call.kind, call.id, call.at, call.colour, call.scale,
         call.text != nullptr ? call.text : ""});
  }
};

// One live player of the player list.
inline title::PlayerBase* MakePlayer(float x, float y, int32_t side = 0, float radius = 10.0f) {
  auto* p = title::world_alloc<title::PlayerBase>(title::Point2{x, y}, "");
  p->radius = radius;
  p->side = side;
  p->slot = side;
  return p;
}

// A capture zone: a circle in the CaptureZone list.
inline title::GameObject* MakeZone(float x, float y, float radius) {
  auto* z = MakeTraced(0, title::kListCaptureZones);
  z->position = {x, y};
  z->radius = radius;
  return z;
}

// Sides and slots as a game start leaves them, one side and one slot.
inline void ResetSidesForGame() {
  for (auto& s : title::game_state.sides) {
    s = {};
    s.multiplier = 1;
    s.next_milestone = 10;
    s.next_life_score = 100000;
    s.next_bomb_score = 100000;
    s.lives = 3;
    s.bombs = 3;
  }
  for (auto& s : title::game_state.slots) s = {};
  title::game_state.side_count = 1;
  title::game_state.slot_count = 1;
}

// Sides and slots as a game start leaves them; mode 1, seeded generator, nothing in the world.
class KillWorld : public ::testing::Test {
 protected:
  void SetUp() override {
    title::frame_time = 1.0f / 60.0f;
    title::game_state.game_mode = title::kGameModeLives;
    title::game_state.multiplayer = 0;
    title::rng_seed(title::game_rng, 1234);
    ResetSidesForGame();
  }
  void TearDown() override {
    title::objects_delete_all();
    EXPECT_TRUE(WorldEmpty());
    title::game_state.game_mode = title::kGameModeTimed;
    title::world_alloc_inject_failures(0, 0);
  }
};

}  // namespace prismora::test

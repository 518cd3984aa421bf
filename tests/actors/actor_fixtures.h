// The world the actor tests run in: the cell grids, the actors' globals, a fixed frame time, four
// pads the test writes with the option word of each pad's user, and recording fakes for the cues,
// the tick count, the particles and the bursts. Small entities stand in for enemies: each records the hits and kills it receives.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "foundation/frame_input.h"
#include "foundation/pad_reader.h"
#include "objects/roster/actor_globals.h"
#include "objects/actor_services.h"
#include "objects/control_options.h"
#include "objects/player/player.h"
#include "objects/object_calls.h"
#include "objects/game_state.h"
#include "objects/sides.h"
#include "objects/cell_grids.h"
#include "objects/entity.h"
#include "objects/flow_calls.h"
#include "objects/enemies/gate_post.h"
#include "objects/object_lists.h"
#include "objects/object_update.h"
#include "objects/world_alloc.h"
#include "foundation/frame_clock.h"
#include "render/view/views.h"
#include "world/arena.h"
#include "tests/support/object_types.h"

namespace prismora::test {

// A gate post past its appear phase: posts are built appearing, and shots and blasts pass over
// appearing posts.
inline title::GatePost* AwakeGatePost(title::Point2 at) {
  title::GatePost* p = title::world_alloc<title::GatePost>(at);
  p->flags &= ~static_cast<uint32_t>(title::kFlagAppearing);
  return p;
}

struct ActorRecord {
  std::vector<int32_t> cues;
  std::vector<float> placed;  // each place_cue's x, in order
  uint32_t tick = 1000;
  int32_t particles = 0;
  std::vector<int32_t> bursts;  // counts
};

inline ActorRecord& Record() {
  static ActorRecord record;
  return record;
}

// An enemy that records what reaches it; `kill` defers its deletion like a real death.
class ProbeEntity : public title::Entity {
 public:
  ProbeEntity(const title::Point2& p, float r, title::ObjectType type_id = kTypeOther,
              uint32_t extra_flags = title::kFlagHarmful)
      : Entity(p, type_id, "NoSuchShape") {
    radius = r;
    flags |= extra_flags;
  }
  void hit(const title::KillInfo& info) override {
    ++hits;
    last = info;
    if (forward_hits) Entity::hit(info);
  }
  void kill(const title::KillInfo& info) override {
    ++kills;
    last = info;
    title::object_defer_delete(this);
  }
  void credited_hit(title::GameObject* player) override {
    ++credited;
    last_player = player;
  }
  void impact(title::GameObject* shot) override {
    ++impacts;
    last_shot = shot;
  }
  int hits = 0, kills = 0, credited = 0, impacts = 0;
  bool forward_hits = false;
  title::KillInfo last{};
  title::GameObject* last_player = nullptr;
  title::GameObject* last_shot = nullptr;
};

inline ProbeEntity* MakeProbe(float x, float y, float r, title::ObjectType type_id = kTypeOther,
                              uint32_t extra_flags = title::kFlagHarmful) {
  return title::world_alloc<ProbeEntity>(title::Point2{x, y}, r, type_id, extra_flags);
}

// One frame of the object update for one object.
inline void StepObject(title::GameObject& o) { title::object_update(o); }

// Members of one object list.
inline int ObjectListSize(int32_t list) {
  int n = 0;
  const title::ObjectList& l = title::object_lists[list];
  for (const title::ListNode* node = l.next; node != &l; node = node->next) ++n;
  return n;
}

// Something struck an enemy: a probe of the shot's type (or any other) at `at`, moving at `v`.
inline ProbeEntity* MakeSource(title::Point2 at, title::Point2 v,
                               title::ObjectType type_id = title::kTypeBullet) {
  ProbeEntity* p = MakeProbe(at.x, at.y, 2.0f, type_id, 0);
  p->velocity = v;
  return p;
}

// A point about `distance` from the origin whose direction (the double arc tangent) lies within
// 1e-9 of `angle` (|cos angle| well above 0), so a test of a bound at that angle meets it exactly
// once rounded to a float. Float coordinates rarely point exactly along an angle: for a run of
// x values the float y nearest the ray is tried until one does.
inline title::Point2 PointAtAngle(float angle, float distance) {
  const double a = angle;
  const double slope = std::tan(a);
  const float x0 = static_cast<float>(std::cos(a) * distance);
  for (int i = 0; i < 4000; ++i) {
    const float x = x0 + static_cast<float>(i) * 1e-3f;
    const float y = static_cast<float>(double{x} * slope);
    for (const float c : {y, std::nextafter(y, -1e30f), std::nextafter(y, 1e30f)}) {
      if (std::fabs(std::atan2(double{c}, double{x}) - a) < 1e-9) return {x, c};
    }
  }
  ADD_FAILURE() << "no point found along " << angle;
  return {x0, static_cast<float>(double{x0} * slope)};
}

// The option word of the user on each pad, as the flow answers it from the users' settings.
inline uint32_t& PadOptions(int32_t pad) {
  static uint32_t words[4];
  return words[std::clamp(pad, 0, 3)];
}

class ActorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static const bool built = [] {
      for (const title::GlobalInitializer& i : title::actor_initializers()) i.construct();
      return true;
    }();
    (void)built;
    ASSERT_TRUE(title::cell_grids_create());
    Record() = ActorRecord{};
    auto& s = title::actor_services();
    s.play_cue = [](title::CueId id) { Record().cues.push_back(title::cue_number(id)); };
    s.place_cue = [](float x) { Record().placed.push_back(x); };
    s.tick_count = [] { return Record().tick; };
    s.particle_alloc = [](const title::Vec4&, const title::Vec4&, const title::Vec4&) {
      ++Record().particles;
    };
    s.emit_burst = [](const title::Vec4&, int32_t count, float) {
      Record().bursts.push_back(count);
    };
    s.colour_cycle = [](title::Vec4& out, const title::Vec4&, float) {
      out = {0.5f, 0.5f, 1.0f, 1.0f};
    };
    title::frame_time = 1.0f / 60.0f;
    title::refresh_rate_hz = 60;
    // The scene camera's up row, as the game's camera sets it: sticks map straight to the world.
    title::scene_camera_matrix.m[4] = 0.0f;
    title::scene_camera_matrix.m[5] = -1.0f;
    title::scene_camera_matrix.m[6] = 0.0f;
    title::scene_camera_matrix.m[7] = 0.0f;
    title::free_look.value = 0;
    ResetGame();
    for (auto& r : pads_) r = title::PadRecord{};
    PadsPolled();
    for (int32_t u = 0; u < 4; ++u) PadOptions(u) = title::kOptionDefaults;
    title::flow_calls().pad_options = [](int32_t pad) { return PadOptions(pad); };
  }

  void TearDown() override {
    title::object_calls_set_observer(nullptr, nullptr);
    title::world_alloc_inject_failures(0, 0);
    title::objects_delete_all();
    title::cell_grids_release();
    title::actor_services_reset();
    title::flow_calls_reset();
    title::frame_input_set({});
    ResetGame();
  }

  static void ResetGame() {
    title::game_state.game_mode = title::kGameModeTimed;
    title::game_state.hit_mode = 0;
    title::game_state.mode_flags = 0;
    title::game_state.default_bombs = 3;
    title::game_state.multiplayer = 0;
    title::all_players_down = 0;
    title::game_state.side_count = 1;
    title::game_state.slot_count = title::kMaxPlayerSlots;
    for (auto& s : title::game_state.slots) s = title::PlayerSlot{};
    for (auto& s : title::game_state.sides) s = title::SideRecord{};
    title::game_state.sides[0].bombs = 3;
  }

  // A live ship on slot 0, done appearing and without its spawn shield.
  title::Player* Ship(float x, float y) {
    title::Player* p = title::player_spawn({x, y}, 0, 0, 0, 0, 0, 0);
    p->flags &= ~title::kFlagAppearing;
    p->shield_time = 0.0f;
    return p;
  }

  // The kill cue goes through the object model's calls: record those cues beside the actors'.
  static void RecordObjectCues() {
    title::object_calls_set_observer(
        [](const title::ObjectCall& call, void*) {
          if (call.kind == title::ObjectCall::kCue) Record().cues.push_back(call.id);
        },
        nullptr);
  }

  // Stick values in -1..1 (title axes: y down), triggers 0..1.
  void SetStick(int32_t pad, bool right, float x, float y) {
    auto& g = pads_[pad].state.Gamepad;
    const auto raw = [](float v) {
      return static_cast<int16_t>(std::clamp(v * 32767.0f, -32768.0f, 32767.0f));
    };
    if (right) {
      g.sThumbRX = raw(x);
      g.sThumbRY = raw(-y);
    } else {
      g.sThumbLX = raw(x);
      g.sThumbLY = raw(-y);
    }
    pads_[pad].connected = 1;
    PadsPolled();
  }
  void SetTriggers(int32_t pad, float left, float right) {
    auto& g = pads_[pad].state.Gamepad;
    g.bLeftTrigger = static_cast<uint8_t>(left * 255.0f);
    g.bRightTrigger = static_cast<uint8_t>(right * 255.0f);
    PadsPolled();
  }
  void SetButtons(int32_t pad, uint16_t buttons) {
    pads_[pad].state.Gamepad.wButtons = buttons;
    PadsPolled();
  }
  void ReleaseAll() {
    for (auto& r : pads_) r.state = {};
    PadsPolled();
  }
  // The pads as the frame's start hands them to the actors.
  void PadsPolled() { title::frame_input_set(title::frame_input_read({4, pads_})); }

  std::vector<int32_t>& Cues() { return Record().cues; }
  int32_t CueCount(title::CueId id) {
    return static_cast<int32_t>(std::count(Cues().begin(), Cues().end(), title::cue_number(id)));
  }

  title::PadRecord pads_[4];
};

}  // namespace prismora::test

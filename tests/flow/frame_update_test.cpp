// The per-frame game update: the steps in order, blocked frames, the second cue of mode 0 and the
// order in which objects are updated.
#include <cstring>
#include <vector>

#include "audio/cues/cue_ids.h"
#include "flow/flow_constants.h"
#include "flow/flow_globals.h"
#include "flow/game_setup.h"
#include "objects/enemies/chaser.h"
#include "objects/game_object.h"
#include "objects/player_base.h"
#include "objects/world_alloc.h"
#include "render/view/views.h"
#include "tests/flow/flow_fixtures.h"

namespace {

// Drives game_frame_update and checks which steps it takes, what it leaves alone and which objects
// it visits. The fixture installs RecordStep as the step observer, which appends each step's
// number to this vector, while the probe objects log themselves in a second list. Tests empty the
// list they read just before the frames they measure. Several tests call SetUp again for each
// case, to begin from a fresh game without leaving the test.
std::vector<int32_t> steps;
void RecordStep(int32_t step) { steps.push_back(step); }

class FrameUpdateTest : public flow_test::FlowTest {
 protected:
  void SetUp() override {
    FlowTest::SetUp();
    steps.clear();
    title::game_frame_set_step_observer(RecordStep);
  }
  void TearDown() override {
    // The observer goes first, so that later tests do not record into this vector. The two
    // switches are cleared as well, since a failed assertion can leave a case before it clears
    // them itself.
    title::game_frame_set_step_observer(nullptr);
    title::input_block_switch.value = 0;
    title::free_look.value = 0;
    FlowTest::TearDown();
  }
  // game_start takes no arguments, so the owner, the claimed state and the mode's setup callback
  // have to be in place before it is called.
  static void StartMode(void (*setup)()) {
    title::session.owner_pad = 0;
    title::session.state = title::kSessionClaimed;
    title::session_set_setup_callback(setup);
    title::game_start();
  }
};

TEST_F(FrameUpdateTest, TheStepsRunInOrderAndABlockedFrameRunsOnlyTheFirstAndTheLast) {
  title::game_frame_update();
  std::vector<int32_t> all;
  for (int32_t i = 1; i <= 22; ++i) all.push_back(i);
  EXPECT_EQ(steps, all);

  struct Case {
    const char* what;
    void (*block)();
  };
  const Case cases[] = {
      {"paused", [] { title::session.state = title::kSessionPaused; }},
      {"input block switch", [] { title::input_block_switch.value = 1; }},
      {"free look", [] { title::free_look.value = 1; }},
  };
  for (const Case& c : cases) {
    SetUp();
    StartMode(title::mode_start_0);
    title::game_frame_update();  // the first ship joins
    c.block();
    const float clock = title::game_state.game_clock;
    std::vector<unsigned char> before(sizeof(title::GameState));
    std::memcpy(before.data(), &title::game_state, sizeof(title::GameState));
    const title::GameObject* ship = title::game_state.slots[0].player;
    ASSERT_NE(ship, nullptr) << c.what;
    const title::Point2 position = ship->position;
    steps.clear();
    for (int f = 0; f < 30; ++f) title::game_frame_update();
    // Three steps in each of 30 frames make 90; the first three entries show which ones they are.
    EXPECT_EQ(steps.size(), 90u) << c.what;
    EXPECT_EQ((std::vector<int32_t>(steps.begin(), steps.begin() + 3)),
              (std::vector<int32_t>{1, 2, 22}))
        << c.what;
    EXPECT_EQ(title::game_state.game_clock, clock) << c.what;
    EXPECT_EQ(std::memcmp(before.data(), &title::game_state, before.size()), 0)
        << c.what << ": the game state stayed bit for bit";
    // The game state holds only a pointer to the ship, so the byte comparison above would not
    // notice it moving.
    EXPECT_EQ(ship->position.x, position.x) << c.what;
    EXPECT_EQ(ship->position.y, position.y) << c.what;
    title::input_block_switch.value = 0;
    title::free_look.value = 0;
  }
}

TEST_F(FrameUpdateTest, ModeZeroPlaysTheSecondCueOncePerWholeSecondAndOtherModesNever) {
  struct Case {
    void (*start)();
    int32_t cues;
  };
  const Case cases[] = {{title::mode_start_0, 10}, {title::mode_start_1, 0},
                        {title::mode_start_5, 0}};
  for (const Case& c : cases) {
    SetUp();
    StartMode(c.start);
    // At 60 frames a second this is 10.5 seconds: ten whole seconds pass, and the spare half keeps
    // rounding in the summed clock from changing the count.
    for (int f = 0; f < 630; ++f) title::game_frame_update();
    EXPECT_EQ(title::audio_cue_count(title::kCueClockSecond), c.cues);
  }
  // Out of a game the clock runs without cues.
  SetUp();
  for (int f = 0; f < 130; ++f) title::game_frame_update();
  EXPECT_EQ(title::audio_cue_count(title::kCueClockSecond), 0);
  EXPECT_GT(title::game_state.game_clock, 2.0f);
}

// An object that logs its updates and, once, links a new object behind the walk's cursor.
std::vector<const title::GameObject*> updated;

class Probe : public title::Chaser {
 public:
  explicit Probe(bool spawns) : Chaser(title::Point2{0.0f, 0.0f}), spawns_(spawns) {
    flags &= ~title::kFlagAppearing;
  }
  void update() override {
    updated.push_back(this);
    if (spawns_) {
      // Cleared before the allocation, so the probe spawns only once. The child is built with
      // false and never spawns.
      spawns_ = false;
      child = title::world_alloc<Probe>(false);
    }
  }
  bool spawns_;
  Probe* child = nullptr;
};

// A player in the player list, behind the other objects in the list of all objects.
class PlayerProbe : public title::PlayerBase {
 public:
  PlayerProbe() : PlayerBase(title::Point2{0.0f, 0.0f}, "Player") {
    flags &= ~title::kFlagAppearing;
  }
  void update() override { updated.push_back(this); }
  void harmful_touch(title::GameObject*) override {}
};

TEST_F(FrameUpdateTest, PlayersFirstDeadObjectsNeverAndNewObjectsTheSameFrame) {
  StartMode(title::mode_start_1);
  Probe* first = title::world_alloc<Probe>(true);
  Probe* dead = title::world_alloc<Probe>(false);
  dead->flags |= title::kFlagDead;
  PlayerProbe* player = title::world_alloc<PlayerProbe>();
  updated.clear();
  title::game_frame_update();
  ASSERT_NE(first->child, nullptr);
  // The player was allocated last but is updated first. The dead probe is missing, and the child
  // created during the walk is still reached in the same frame.
  EXPECT_EQ(updated, (std::vector<const title::GameObject*>{player, first, first->child}));
}

}  // namespace

// The harness's front end and frame hook. The real game update runs; the harness hooks in at three
// of its steps: at the first it hides the real front end's drawing, registers the scene commands
// and keeps its test page open while no game runs; after the objects' passes it runs the scenes'
// scripts; at the last it checks the world's grid and particles for non-finite values (in every
// build, logged as an error the end-to-end tests look for) and, until a game is claimed, shows
// the grid as a game would. The test page has the front end's interface: when Start is pressed it
// installs a mode start (mode 0 unless a command `harness_mode_N` picked mode N) and claims the
// session for that pad.
#include <cmath>

#include "flow/game_flow.h"
#include "flow/game_setup.h"
#include "flow/session.h"
#include "foundation/global_families.h"
#include "frontend/game_flow_pages.h"
#include "frontend/menu/menu_state.h"
#include "render/device/render_tunables.h"
#include "tests/harness/harness_scenes.h"
#include "tests/harness/world_effects_scene.h"
#include "world/grid_model.h"
#include "world/world_finite_check.h"

namespace harness {

namespace {

// A four-player game of mode 0 as the join page sets one up: pads 0 to 3 joined, each its own
// team.
void FourPlayerStart() {
  for (int32_t pad = 0; pad < title::kJoinSlotCount; ++pad) {
    title::join_slots[pad] = title::JoinSlot{};
    title::join_slots[pad].joined = 1;
    title::join_slots[pad].team = pad;
  }
  title::selected_game_entry = 0;
  title::multiplayer_start();
}

int32_t picked_mode = 0;
constexpr int32_t kHarnessModes = 9;
title::CommandEntry mode_commands[kHarnessModes];
constexpr const char* kModeCommandNames[kHarnessModes] = {
    "harness_mode_0", "harness_mode_1", "harness_mode_2", "harness_mode_3",
    "harness_mode_4", "harness_mode_5", "harness_mode_6", "harness_mode_7",
    "harness_four_players"};

void (*const kModeStarts[kHarnessModes])() = {
    title::mode_start_0, title::mode_start_1, title::mode_start_2,
    title::mode_start_3, title::mode_start_4, title::mode_start_5,
    title::mode_start_6, title::mode_start_7, FourPlayerStart};

void TestPageInput(title::SessionInput* controls) {
  if ((controls->pressed & title::kInputStart) == 0 || controls->pad_index < 0) return;
  title::session_set_setup_callback(kModeStarts[picked_mode]);
  title::session_claim_owner(controls->pad_index);
}

void FirstFrame() {
  // The harness shows the world alone: the front end's pages would draw over the scene. Set once,
  // so a later set_var can still show them.
  title::show_front_end.value = 0;
  for (int32_t m = 0; m < kHarnessModes; ++m) {
    title::global_command_entry(mode_commands[m], kModeCommandNames[m],
                                [](int32_t mode) { picked_mode = mode; }, m);
  }
  scenes_register();
  world_scene_register();
}

void KeepTestPageOpen() {
  if (title::session.state != title::kSessionNone || scene_keeps_page ||
      title::menu_state.input_callback == TestPageInput) {
    return;
  }
  title::menu_open({.reset_cursor = 1, .input = TestPageInput});
  title::intro_active = 0;
}

// The scenes play before any game is claimed, where the grid's lines fade out; they are looked at
// as a game is. The draw keeps its own rule (it fades toward 0 out of a game): the fade is moved
// the in-game way here and set so that the draw's out-of-game step lands on that value. From the
// first claim on, the game's own fade applies, the fade-out after it included. A scene that opens
// a page of its own shows it as the front end does after a game, over the grid faded out.
void ShowGridAsInGame() {
  static bool claimed = false;
  claimed = claimed || title::session.state != title::kSessionNone;
  if (claimed || scene_keeps_page) return;
  const float in_game =
      std::fma(1.0f - title::grid_fade, title::grid_fade_rate, title::grid_fade);
  title::grid_fade = in_game / (1.0f - title::grid_fade_rate);
}

bool check_world_values = true;

void FrameStep(int32_t step) {
  static bool started = false;
  if (step == 1) {
    if (!started) {
      started = true;
      FirstFrame();
    }
    KeepTestPageOpen();
  } else if (step == 11) {
    scene_step();
    world_scene_step();
  } else if (step == 22) {
    if (check_world_values) title::world_values_finite();
    ShowGridAsInGame();
  }
}

}  // namespace

void front_end_install(bool check_world) {
  check_world_values = check_world;
  title::game_frame_set_step_observer(FrameStep);
}

}  // namespace harness

// The harness's front end and frame hook. The real game update runs; the harness hooks in at two
// of its steps: at the first it hides the real front end's drawing, registers the scene commands
// and keeps its test page open while no game runs; after the objects' passes it runs the scenes'
// scripts. The test page has the front end's interface: when Start is pressed it installs a mode
// start (mode 0 unless a command `harness_mode_N` picked mode N) and claims the session for that pad.
#include "foundation/global_families.h"
#include "frontend/menu/menu_state.h"
#include "game/flow/game_flow.h"
#include "game/flow/game_setup.h"
#include "game/flow/session.h"
#include "render/device/render_tunables.h"
#include "tests/harness/harness_scenes.h"
#include "tests/harness/world_effects_scene.h"

namespace harness {

namespace {

int32_t picked_mode = 0;
title::CommandEntry mode_commands[8];
constexpr const char* kModeCommandNames[8] = {"harness_mode_0", "harness_mode_1", "harness_mode_2",
                                              "harness_mode_3", "harness_mode_4", "harness_mode_5",
                                              "harness_mode_6", "harness_mode_7"};

void (*const kModeStarts[8])() = {title::mode_start_0, title::mode_start_1, title::mode_start_2,
                                  title::mode_start_3, title::mode_start_4, title::mode_start_5,
                                  title::mode_start_6, title::mode_start_7};

void TestPageInput(title::SessionInput* controls) {
  if ((controls->pressed & title::kInputStart) == 0 || controls->pad_index < 0) return;
  title::session_set_setup_callback(kModeStarts[picked_mode]);
  title::session_claim_owner(controls->pad_index);
}

void FirstFrame() {
  // The harness shows the world alone: the front end's pages would draw over the scene. Set once,
  // so a later set_var can still show them.
  title::show_front_end.value = 0;
  for (int32_t m = 0; m < 8; ++m) {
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
  title::menu_open(0, nullptr, nullptr, 1, TestPageInput, 0);
  title::frontend_intro_active = 0;
}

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
  }
}

}  // namespace

void front_end_install() { title::game_frame_set_step_observer(FrameStep); }

}  // namespace harness

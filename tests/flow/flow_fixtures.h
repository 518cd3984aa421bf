// Shared set-up of the game-flow tests: fake pads, a clean session and game state, a page whose
// input callback records the SessionInput it is given, and the cue record.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "audio/cues/cue_record.h"
#include "foundation/frame_input.h"
#include "foundation/pad_reader.h"
#include "foundation/random.h"
#include "frontend/menu/menu_state.h"
#include "frontend/game_flow_pages.h"
#include "flow/flow_calls_install.h"
#include "flow/frontend_calls.h"
#include "flow/game_flow.h"
#include "flow/game_state_reset.h"
#include "flow/session.h"
#include "objects/object_lists.h"
#include "foundation/frame_clock.h"
#include "objects/game_log.h"
#include "runtime/kernel/xinput.h"
#include "runtime/logging/log_sinks.h"
#include "tests/online/discard_tasks.h"

namespace flow_test {

inline std::vector<title::SessionInput> seen_inputs;

inline void RecordInput(title::SessionInput* controls) { seen_inputs.push_back(*controls); }

// Pad states of one frame: pad i holds buttons[i] and the given stick values.
struct PadState {
  bool connected = true;
  uint16_t buttons = 0;
  int16_t lx = 0, ly = 0, rx = 0, ry = 0;
  uint8_t lt = 0, rt = 0;
};

class FlowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The objects reach the flow's rules through the calls the start-up installs.
    title::flow_calls_install();
    // ... and the flow reaches the pages through the calls the title's start routine installs
    // (the calls found are put back at the end: a later test that draws a frame draws no page).
    title::frontend_calls_install_pages();
    for (int32_t p = 0; p < 4; ++p) SetPad(p, PadState{});
    title::objects_delete_all();
    title::session = title::Session{};
    title::session.current_user = -1;
    title::game_state_reset(0);
    title::frame_time = 1.0f / 60.0f;
    title::rng_seed(title::game_rng, 1);
    // The flow's globals are not built here: the progress cap takes its default by hand, or every
    // game would reach a cap of 0 and save.
    title::progress_max.value = 400;
    OpenRecordingPage();
    seen_inputs.clear();
    title::audio_cues_clear();
    // The game category's debug lines are what the tests read of the flow's decisions.
    zev::GetLoggerRaw(title::game_log_category())->set_level(spdlog::level::debug);
  }
  void TearDown() override {
    title::frame_input_set({});
    title::objects_delete_all();
    // A game's start and end queue online tasks that no worker runs here.
    prismora::test::DiscardOnlineTasks();
    title::frontend_calls_install(frontend_before_);
  }

  static void OpenRecordingPage() {
    title::menu_open({.reset_cursor = 1, .input = RecordInput});
  }
  // Sets pad p as its poll would and hands the four pads to the frame's input record, as the
  // frame's start does.
  static void SetPad(int32_t p, const PadState& s) {
    title::PadRecord& r = pads[p];
    r.user = p;
    r.connected = s.connected ? 1 : 0;
    r.state = {};
    r.state.Gamepad = {s.buttons, s.lt, s.rt, s.lx, s.ly, s.rx, s.ry};
    title::frame_input_set(title::frame_input_read({4, pads}));
  }
  static inline title::PadRecord pads[4];
  // Noted when the fixture is made: a test may run SetUp again for each of its cases.
  const title::FrontendCalls frontend_before_ = title::frontend_calls();

  // One frame of the session with these pads; returns the input the page saw (pad index -2 when
  // the page saw none).
  static title::SessionInput Frame() {
    seen_inputs.clear();
    title::controls_map_from_pad();
    if (seen_inputs.empty()) return {-2, 0, 0, 0, 0, 0, 0, 0};
    return seen_inputs.back();
  }
};

}  // namespace flow_test

// Starts a game claimed by pad 0 with every pad connected and the game's generator seeded, so the
// game benchmarks time their frames from the same start.
#pragma once

#include "foundation/frame_input.h"
#include "foundation/pad_reader.h"
#include "foundation/random.h"
#include "frontend/game_flow_pages.h"
#include "flow/flow_calls_install.h"
#include "flow/game_flow.h"
#include "flow/session.h"
#include "objects/object_lists.h"
#include "foundation/frame_clock.h"

namespace bench_game {

// The four pads the benchmarks steer, handed to the frame's input record by pads_polled.
inline title::PadRecord pads[4];

inline void pads_polled() { title::frame_input_set(title::frame_input_read({4, pads})); }

inline void start_claimed_game(title::SessionSetupCallback mode_start) {
  using namespace title;
  flow_calls_install();
  frontend_calls_install_pages();
  for (int32_t p = 0; p < 4; ++p) pads[p] = PadRecord{p, 1, {}};
  pads_polled();
  frame_time = 1.0f / 60.0f;
  rng_seed(game_rng, 1);
  objects_delete_all();
  session = Session{};
  session.current_user = -1;
  session.owner_pad = 0;
  session.state = kSessionClaimed;
  session_set_setup_callback(mode_start);
  game_start();
}

}  // namespace bench_game

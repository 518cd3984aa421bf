// Starts a game claimed by pad 0 with every pad connected and the game's generator seeded, so the
// game benchmarks time their frames from the same start.
#pragma once

#include "foundation/pad_reader.h"
#include "foundation/random.h"
#include "frontend/game_flow_pages.h"
#include "flow/flow_calls_install.h"
#include "flow/game_flow.h"
#include "flow/session.h"
#include "objects/object_lists.h"
#include "foundation/frame_clock.h"

namespace bench_game {

inline void start_claimed_game(title::SessionSetupCallback mode_start) {
  using namespace title;
  if (pad_block.count == 0) input_init(pad_block);
  flow_calls_install();
  frontend_calls_install_pages();
  for (int32_t p = 0; p < 4; ++p) pad_block.records[p].connected = 1;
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

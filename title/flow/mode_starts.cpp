// The six single-player mode starts, the two two-player set-ups and the mode start of the front
// end's selected entry. Each is a set-up routine that game_start runs once after the reset.
#include "flow/join_records.h"
#include "flow/flow_constants.h"
#include "objects/game_log.h"
#include "flow/game_setup.h"
#include "objects/game_state.h"
#include "flow/session.h"
#include "runtime/kernel/log.h"
#include "world/arena.h"

namespace title {

namespace {

// One pad (the owner's), one slot, one side.
void single_player_layout() {
  GameState& g = game_state;
  g.controller_count = 1;
  // Reads the owner's pad at this moment, so session.owner_pad must be set before a mode start
  // runs.
  g.controller_table[0] = {session.owner_pad, 0};
  g.slot_count = 1;
  // Both controller fields name the same entry, so one pad holds both halves of the ship.
  g.slots[0].controller_a = 0;
  g.slots[0].controller_b = 0;
  g.side_count = 1;
}

void SetRules(GameMode mode, int32_t lives, int32_t bombs, uint32_t flags) {
  game_state.game_mode = mode;
  game_state.default_lives = lives;
  game_state.default_bombs = bombs;
  // ORed in, not assigned, so multiplayer_start can add its own bit afterwards: mode 0's 0x1 and
  // the later 0x2 give 0x3.
  game_state.mode_flags |= flags;
}

// Two pads on one side, each player kept to its half of the arena.
void two_player_layout() {
  GameState& g = game_state;
  const float x = arena_extent_x;
  const float y = arena_extent_y;
  g.controller_count = 2;
  g.controller_table[0] = {0, 0};
  g.controller_table[1] = {1, 1};
  g.slot_count = 2;
  g.side_count = 1;
  // Slot 0 gets the left half and slot 1 the right, as low x, low y, high x, high y; they meet at
  // x = kOrigin. The extents are copied here, so a later change of the arena does not move the
  // rectangles.
  const float rects[2][4] = {{-x, -y, kOrigin, y}, {kOrigin, -y, x, y}};
  for (int32_t s = 0; s < 2; ++s) {
    PlayerSlot& slot = g.slots[s];
    slot.confined = 1;
    for (int32_t k = 0; k < 4; ++k) slot.confine_rect[k] = rects[s][k];
    slot.controller_a = s;
    slot.controller_b = s;
  }
  g.default_lives = 0;
  g.default_bombs = 0;
  g.mode_flags |= 0x7;
}

}  // namespace

void mode_start_0() {
  single_player_layout();
  SetRules(kGameModeTimed, kTimedModeLives, kDefaultBombs, 0x1);
  game_state.time_limit = kTimeLimitMode0;
  // With a nonzero end condition TakeEntry lets a slot rejoin without taking a life.
  game_state.end_condition = 2;
}

void mode_start_1() {
  single_player_layout();
  // end_condition stays at the reset's 0, so after the free entry each join costs the side one
  // life.
  SetRules(kGameModeLives, kDefaultLives, kDefaultBombs, 0);
}

void mode_start_2() {
  single_player_layout();
  SetRules(kGameModeStages, kDefaultLives, kDefaultBombs, 0);
  game_state.stage_time_limit = kStageTimeLimit;
  game_state.game_over_ready = 0;
}

void mode_start_3() {
  single_player_layout();
  // No lives and end_condition 0: the slot's free entry is the only one it gets.
  SetRules(kGameModeCalmRush, 0, 0, 0x3);
}

void mode_start_4() {
  single_player_layout();
  SetRules(kGameModeEdges, 0, 0, 0x3);
}

void mode_start_5() {
  single_player_layout();
  // The zones themselves are not made here; joins_step lays three of them on the first join, going
  // by this game mode.
  SetRules(kGameModeZones, 0, 0, 0x3);
}

void mode_start_6() {
  two_player_layout();
  game_state.game_mode = kGameModePairShared;
  game_state.hit_mode = 1;
  // Needed beside the zero lives of the layout: it lets both players rejoin without limit, while
  // in mode 7 each has just the free entry.
  game_state.end_condition = 1;
}

void mode_start_7() {
  two_player_layout();
  game_state.game_mode = kGameModePairSpinners;
  game_state.hit_mode = 2;
  game_state.spinner_batch = 1;
}

bool mode_start_for_entry(int32_t entry) {
  // Indexed by the front end's entry, not by mode number: entry 3 runs mode_start_4. The range
  // check below must match the table's size.
  static constexpr void (*kStarts[6])() = {mode_start_0, mode_start_5, mode_start_1,
                                           mode_start_4, mode_start_3, mode_start_2};
  if (entry < 0 || entry > 5) {
    TITLE_LOG_WARN(game_log_category(),
                   "selected entry %d is outside 0..5: no mode start, the reset rules play", entry);
    return false;
  }
  kStarts[entry]();
  return true;
}

void game_mode_start() {
  mode_start_for_entry(selected_game_entry);
  // Set here and not in mode_start_for_entry, so a game set up by multiplayer_start keeps the
  // reset's 0.
  game_state.return_to_join = 1;
}

}  // namespace title

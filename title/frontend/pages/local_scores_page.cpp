// Opening the score page and scrolling its friends' list: the front end draws the page; this
// chooses the first row so the user's own row is in view and turns the pad into smooth scrolling.
#include <algorithm>
#include <cmath>

#include "audio/cues/audio_services.h"
#include "audio/cues/cue_ids.h"
#include "frontend/game_flow_pages.h"
#include "frontend/pages/score_page.h"
#include "objects/game_state.h"
#include "flow/session.h"
#include "online/friends_board.h"
#include "frontend/pages/leaderboard_pages.h"
#include "online/online_log.h"

namespace title {

int32_t score_page_top_row = 0;

namespace {

constexpr int32_t kShownRows = 8;
// The own row opens this many rows below the top, about the middle of the eight.
constexpr int32_t kOwnRowOffset = 4;
constexpr int32_t kInputFrames = 4;
constexpr uint32_t kUpBits = kInputLeftShoulder | kInputLeftTrigger;
constexpr uint32_t kDownBits = kInputRightShoulder | kInputRightTrigger;

// D dead zone, G stick gain, P one press, U one row, L the upward threshold, R the rest value.
constexpr float kStickDeadZone = 0.25f;
constexpr float kStickGain = 0.35f;
constexpr float kPressStep = 1.0f;
constexpr float kRowStep = 1.0f;
constexpr float kUpThreshold = -1.0f;
constexpr float kScrollRest = 0.0f;

float scroll_accumulator = kScrollRest;
int32_t input_timer = 0;

int32_t board_index() { return mode_to_board_index(game_state.game_mode); }

int32_t clamp_top_row(int32_t row, int32_t row_count) {
  return std::clamp(row, 0, std::max(row_count - kShownRows, 0));
}

// Moves the top row by one; the cue only for a real move in a frame with scroll input.
void move_top_row(int32_t by, int32_t row_count) {
  const int32_t moved = clamp_top_row(score_page_top_row + by, row_count);
  if (moved != score_page_top_row && input_timer == kInputFrames) audio_play_cue(kCueMenuMove);
  score_page_top_row = moved;
}

}  // namespace

void menu_open_leaderboards() {
  menu_open({.back = score_page_back, .draw = score_page_draw, .input = local_board_input});
  menu_set_header_callback(score_page_header);
  menu_set_alt_back_handler(score_page_back);
  session_set_current_user(session_get_owner());
  const int32_t board = board_index();
  score_page_top_row = 0;
  if (friends_board_has_rows(&friends_board, board)) {
    const FriendsBoardTable& t = friends_board.tables[board];
    if (t.own_row >= 0) score_page_top_row = clamp_top_row(t.own_row - kOwnRowOffset, t.row_count);
  }
  TITLE_LOG_DEBUG(OnlineLog(), "score page: mode %d, board %d, first friends' row %d",
                  game_mode_number(game_state.game_mode),
                  board, score_page_top_row);
}

void local_board_input(SessionInput* controls) {
  const int32_t board = board_index();
  if (friends_board_has_rows(&friends_board, board)) {
    const int32_t n = friends_board.tables[board].row_count;
    const float y = controls->left_y;
    if (std::fabs(y) > kStickDeadZone) {
      input_timer = kInputFrames;
      scroll_accumulator += kStickGain * y * std::fabs(y);
    }
    if ((controls->pressed & kUpBits) != 0) {
      scroll_accumulator -= kPressStep;
      input_timer = kInputFrames;
    }
    if ((controls->pressed & kDownBits) != 0) {
      scroll_accumulator += kPressStep;
      input_timer = kInputFrames;
    }
    if (scroll_accumulator <= kUpThreshold) {
      move_top_row(-1, n);
      scroll_accumulator += kRowStep;
    }
    if (scroll_accumulator >= kRowStep) {
      move_top_row(1, n);
      scroll_accumulator -= kRowStep;
    }
  }
  // A fraction of a row left over is dropped once the input has rested a few frames, so a
  // slight push does not move the list later.
  if (input_timer > 0) --input_timer;
  if (input_timer <= 0 && std::fabs(scroll_accumulator) < kRowStep) {
    scroll_accumulator = kScrollRest;
  }
  menu_default_navigation(controls);
}

}  // namespace title

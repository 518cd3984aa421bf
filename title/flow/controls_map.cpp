// The per-frame entry of the session: the frame's pad inputs read into one SessionInput, the
// direction blocks, and the step of the current state, repeated while a step changes the state.
#include <cmath>

#include "foundation/frame_input.h"
#include "flow/frontend_calls.h"
#include "flow/flow_constants.h"
#include "flow/game_flow.h"
#include "objects/game_log.h"
#include "flow/game_over.h"
#include "flow/session.h"
#include "flow/session_state_log.h"
#include "runtime/kernel/log.h"

namespace title {

namespace {

struct InputBit {
  int32_t input;
  bool above;  // true: set above the positive threshold; false: below the negative one
  uint32_t bit;
};

// In the order the pads are read; two rows per input of the stick and d-pad directions.
constexpr InputBit kInputBits[] = {
    {kPadStart, true, kInputStart},
    {kPadA, true, kInputA},
    {kPadBack, true, kInputBack},
    {kPadB, true, kInputBack},
    {kPadX, true, kInputX},
    {kPadY, true, kInputY},
    {kPadLeftStickX, false, kInputLeft},
    {kPadLeftStickX, true, kInputRight},
    {kPadLeftStickY, false, kInputUp},
    {kPadLeftStickY, true, kInputDown},
    {kPadDpadHorizontal, false, kInputLeft},
    {kPadDpadHorizontal, true, kInputRight},
    {kPadDpadVertical, false, kInputUp},
    {kPadDpadVertical, true, kInputDown},
    {kPadRightStickX, false, kInputRightStickLeft},
    {kPadRightStickX, true, kInputRightStickRight},
    {kPadRightStickY, false, kInputRightStickUp},
    {kPadRightStickY, true, kInputRightStickDown},
    {kPadLeftShoulder, true, kInputLeftShoulder},
    {kPadRightShoulder, true, kInputRightShoulder},
    {kPadLeftTrigger, true, kInputLeftTrigger},
    {kPadRightTrigger, true, kInputRightTrigger},
};

// A pad index the session names (a stray current user) may have no record: it is skipped, and
// said once per run.
bool missing_pad_logged = false;

void ReadPad(const PadInputs& pad, int32_t index, SessionInput& input) {
  uint32_t held = 0;
  for (const InputBit& b : kInputBits) {
    const float v = pad.value[b.input];
    // A NaN fails both comparisons and sets nothing.
    if (b.above ? v > kPressThreshold : v < -kPressThreshold) held |= b.bit;
  }
  input.held |= held;
  if ((held & (kInputStart | kInputA)) != 0) input.pad_index = index;
  input.left_y += pad_axis_filter(pad.value[kPadLeftStickY]);
  input.right_y += pad_axis_filter(pad.value[kPadRightStickY]);
  input.left_trigger += pad_axis_filter(pad.value[kPadLeftTrigger]);
  input.right_trigger += pad_axis_filter(pad.value[kPadRightTrigger]);
}

void RunStateStep(SessionInput& input) {
  switch (session.state) {
    case kSessionNone:
    case kSessionPaused:
      frontend_calls().menu_update(&input);
      break;
    case kSessionClaimed:
      game_start();
      break;
    case kSessionPlaying:
      session_step_playing(&input);
      break;
    case kSessionGameOver:
      game_over_results(&input);
      break;
    default:
      break;
  }
}

}  // namespace

float pad_axis_filter(float value) {
  if (!(std::fabs(value) >= kDeadZone)) return 0.0f;  // NaN included
  if (value >= kClampHigh) return kClampHighValue;
  if (value <= kClampLow) return kClampLowValue;
  return value;
}

void controls_map_from_pad() {
  ++session_frame_count;
  SessionInput input{-1, 0, 0, 0, 0.0f, 0.0f, 0.0f, 0.0f};

  // Which pads: the owner's in a game; otherwise the current user's, or all four.
  int32_t first = 0;
  int32_t last = 3;
  if (session.state == kSessionPlaying || session.state == kSessionPaused) {
    first = last = session.owner_pad;
  } else if (session.current_user != -1) {
    first = last = session.current_user;
  }
  for (int32_t p = first; p <= last; ++p) {
    const PadInputs* pad = frame_pad(p);
    if (pad == nullptr) {
      if (!missing_pad_logged) {
        missing_pad_logged = true;
        TITLE_LOG_WARN(game_log_category(), "session input: pad %d has no record; not read", p);
      }
      continue;
    }
    ReadPad(*pad, p, input);
  }

  constexpr uint32_t kVertical = kInputUp | kInputDown;
  constexpr uint32_t kHorizontal = kInputLeft | kInputRight;
  if (session.vertical_block_frames <= 0 && (input.held & kVertical) != 0) {
    session.horizontal_block_frames = kDirectionBlockFrames;
  } else if (session.horizontal_block_frames <= 0 && (input.held & kHorizontal) != 0) {
    session.vertical_block_frames = kDirectionBlockFrames;
  }

  for (;;) {
    input.pressed_raw = input.held & ~session.held_prev;
    session.held_prev = input.held;
    input.pressed = input.pressed_raw;
    if (session.horizontal_block_frames > 0) input.pressed &= ~kHorizontal;
    if (session.vertical_block_frames > 0) input.pressed &= ~kVertical;
    if (session.state >= 5) break;
    const int32_t before = session.state;
    RunStateStep(input);
    if (session.state == before) break;
  }

  if (session.horizontal_block_frames > 0) --session.horizontal_block_frames;
  if (session.vertical_block_frames > 0) --session.vertical_block_frames;
}

}  // namespace title

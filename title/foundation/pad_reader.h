// The pad reader: once per frame the flow reads the four console pads into a block of pad
// records and turns that snapshot into the frame's input record (foundation/frame_input.h) of 18
// virtual inputs a pad, each a float built from the sticks, the triggers or the buttons. No dead
// zone is applied here. Everything else reads the record, never the block.
//
// Only the title thread polls and reads the block; there is no lock.
#pragma once

#include <cstdint>

#include "foundation/frame_input.h"
#include "foundation/pad_inputs.h"
#include "runtime/kernel/xinput.h"

namespace title {

struct PadRecord {
  int32_t user = -1;       // console user index read, 0..3 after input_init
  uint8_t connected = 0;   // 1 when the last poll succeeded
  zev::kernel::XINPUT_STATE state{};  // last successful poll, or all zero
};

struct PadBlock {
  int32_t count;       // 4 once input_init has run
  PadRecord* records;  // in user-index order; lives for the whole run
};

// A raw stick value v reads (v - kStickOffset) x scale: -32768..32767 maps onto -1..1 exactly.
// The console reports stick up as positive, the title reads down as positive: y is negated.
inline constexpr float kStickOffset = -0.5f;
inline constexpr float kStickScaleX = 1.0f / 32767.5f;
inline constexpr float kStickScaleY = -1.0f / 32767.5f;
inline constexpr float kTriggerScale = 1.0f / 255.0f;
// Motor level 1 gives full speed.
inline constexpr float kMotorScale = 65535.0f;
inline constexpr double kMotorMin = 0.0;
inline constexpr double kMotorMax = 65535.0;

// Four records for users 0..3, none connected until the first poll.
void input_init(PadBlock& block);
// Polls every record in order; a pad that cannot be read is not connected and reads all zero.
void input_poll_pads(PadBlock& block);
// Polls one record.
void pad_record_poll(PadRecord& record);
// count = 0, records = null.
void pad_block_clear(PadBlock& block);
// Record i when 0 <= i < count, else null.
PadRecord* input_get_pad(PadBlock& block, int32_t i);
uint8_t input_pad_connected(const PadRecord& record);
// Virtual input n of the record's last poll; kOrigin for n outside 0..17.
float input_get_axis(const PadRecord& record, int32_t n);
// The record's inputs 0..17 by input_get_axis, as one record.
PadInputs pad_inputs_read(const PadRecord& record);
// The block's records as the frame's input: one PadInputs and the connected flag per record.
FrameInput frame_input_read(const PadBlock& block);
// Sets both motors from levels (0 or less: kMotorMin; kMotorScale-product reached: kMotorMax).
void pad_set_vibration(const PadRecord& record, float left, float right);

}  // namespace title

/*
 * Copies each pad's XInput state into its record when polled, and every later read works from that
 * copy, so values taken between two polls agree. input_init has to run first, because polling and
 * reading walk the array it allocates. A frame calls input_poll_pads and then frame_input_read,
 * which builds its values through input_get_axis. Vibration goes the other way, straight to the
 * device, and uses only the record's user index.
 */
#include "foundation/pad_reader.h"

#include "runtime/kernel/crt.h"
#include "foundation/title_constants.h"

namespace title {

namespace k = zev::kernel;

void input_init(PadBlock& block) {
  block.count = 4;
  auto* records = new PadRecord[4];
  block.records = records;
  for (int32_t i = 0; i < 4; ++i) records[i].user = i;
}

void pad_record_poll(PadRecord& record) {
  const uint32_t result = k::XInputGetState(static_cast<uint32_t>(record.user), &record.state);
  record.connected = result == k::kErrorSuccess ? 1 : 0;
  // Wiping the state on failure keeps a button that was down when the pad was unplugged from
  // staying down.
  if (result != k::kErrorSuccess) record.state = k::XINPUT_STATE{};
}

void input_poll_pads(PadBlock& block) {
  for (int32_t i = 0; i < block.count; ++i) pad_record_poll(block.records[i]);
}

// Does not free the array. Afterwards input_get_pad gives null for each index and polling does
// nothing.
void pad_block_clear(PadBlock& block) {
  block.count = 0;
  block.records = nullptr;
}

PadRecord* input_get_pad(PadBlock& block, int32_t i) {
  if (i < 0 || i >= block.count) return nullptr;
  return &block.records[i];
}

uint8_t input_pad_connected(const PadRecord& record) { return record.connected; }

namespace {

float Button(uint16_t buttons, uint16_t mask) { return (buttons & mask) != 0 ? 1.0f : kOrigin; }

// A centred stick is not exactly zero: raw 0 gives 0.5 x scale, about 0.000015, so compare against
// a threshold and not with 0.
float Stick(int16_t raw, float scale) { return (static_cast<float>(raw) - kStickOffset) * scale; }

}  // namespace

PadInputs pad_inputs_read(const PadRecord& record) {
  PadInputs inputs{};
  for (int32_t n = 0; n < kPadInputCount; ++n) inputs.value[n] = input_get_axis(record, n);
  return inputs;
}

FrameInput frame_input_read(const PadBlock& block) {
  FrameInput input;
  // Taking the smaller count keeps the loop inside the block's records and within kFramePadCount.
  input.pad_count = block.count < kFramePadCount ? block.count : kFramePadCount;
  for (int32_t i = 0; i < input.pad_count; ++i) {
    input.pads[i] = pad_inputs_read(block.records[i]);
    input.connected[i] = block.records[i].connected;
  }
  return input;
}

float input_get_axis(const PadRecord& record, int32_t n) {
  const k::XINPUT_GAMEPAD& pad = record.state.Gamepad;
  const uint16_t b = pad.wButtons;
  // As unsigned, a negative n becomes a huge value and lands in the default case.
  switch (static_cast<uint32_t>(n)) {
    case kPadLeftStickX: return Stick(pad.sThumbLX, kStickScaleX);
    case kPadLeftStickY: return Stick(pad.sThumbLY, kStickScaleY);
    case kPadRightStickX: return Stick(pad.sThumbRX, kStickScaleX);
    case kPadRightStickY: return Stick(pad.sThumbRY, kStickScaleY);
    case kPadDpadHorizontal:
      // Opposite directions held together cancel to 0.
      return Button(b, k::kXInputDpadRight) - Button(b, k::kXInputDpadLeft);
    case kPadDpadVertical:
      return Button(b, k::kXInputDpadDown) - Button(b, k::kXInputDpadUp);
    case kPadLeftStickPress: return Button(b, k::kXInputLeftThumb);
    case kPadRightStickPress: return Button(b, k::kXInputRightThumb);
    case kPadLeftTrigger: return static_cast<float>(pad.bLeftTrigger) * kTriggerScale;
    case kPadRightTrigger: return static_cast<float>(pad.bRightTrigger) * kTriggerScale;
    case kPadLeftShoulder: return Button(b, k::kXInputLeftShoulder);
    case kPadRightShoulder: return Button(b, k::kXInputRightShoulder);
    case kPadA: return Button(b, k::kXInputA);
    case kPadB: return Button(b, k::kXInputB);
    case kPadX: return Button(b, k::kXInputX);
    case kPadY: return Button(b, k::kXInputY);
    case kPadStart: return Button(b, k::kXInputStart);
    case kPadBack: return Button(b, k::kXInputBack);
    default: return kOrigin;
  }
}

namespace {

uint16_t MotorSpeed(float level) {
  const float p = level * kMotorScale;
  double speed;
  // Clamping comes before the 16-bit mask, which would otherwise wrap: level 1.5 gives 98302.5 and
  // is held at 65535, where the mask alone would leave about 32766.
  if (p - kMotorScale >= 0.0f) {
    speed = kMotorMax;
  } else if (p <= 0.0f) {
    speed = kMotorMin;
  } else {
    speed = p;
  }
  const float rounded = static_cast<float>(speed);
  return static_cast<uint16_t>(k::crt::ToInt32Saturating(rounded) & 0xFFFF);
}

}  // namespace

// The call's result is ignored, so an unplugged pad needs no check by the caller.
void pad_set_vibration(const PadRecord& record, float left, float right) {
  const k::XINPUT_VIBRATION vibration{MotorSpeed(left), MotorSpeed(right)};
  k::XInputSetState(static_cast<uint32_t>(record.user), &vibration);
}

}  // namespace title

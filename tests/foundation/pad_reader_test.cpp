/*
 * Tests the path of pad input from the pad service to the game's frame. input_init sets up four
 * records in a PadBlock, input_poll_pads fills them from the service, and input_get_axis turns a
 * record's raw state into one of the numbered virtual inputs. frame_input_read then copies a block
 * into a frame record that frame_pad serves until the next frame_input_set. A fake input system
 * stands in for the hardware, and vibration travels through it the other way.
 */
#include "foundation/pad_reader.h"

#include "foundation/frame_input.h"

#include <gtest/gtest.h>

#include <array>
#include <mutex>
#include <vector>

#include "runtime/input/input_system.h"

namespace title {
namespace {

namespace k = zev::kernel;

// Pads whose states the test sets; while it exists the pad service asks it.
class FakeInputSystem : public zev::input::InputSystem {
 public:
  void AttachWindow(zev::ui::Window*) override {}
  void SetActiveCallback(std::function<bool()>) override {}
  void HandleEvent(const SDL_Event&) override {}
  // Leaves *state untouched for an unplugged pad, so whoever polls has to put the record to rest
  // on the error code alone. The user index is not checked and must be 0 to 3.
  uint32_t GetState(uint32_t user, k::XINPUT_STATE* state) override {
    std::lock_guard lock(mutex_);
    if (!connected_[user]) return k::kErrorDeviceNotConnected;
    *state = states_[user];
    return k::kErrorSuccess;
  }
  // Stores the speeds even when the pad is not connected; only the returned code differs.
  uint32_t SetState(uint32_t user, const k::XINPUT_VIBRATION& vibration) override {
    std::lock_guard lock(mutex_);
    vibrations_[user] = vibration;
    return connected_[user] ? k::kErrorSuccess : k::kErrorDeviceNotConnected;
  }

  void Plug(uint32_t user, const k::XINPUT_GAMEPAD& pad) {
    std::lock_guard lock(mutex_);
    connected_[user] = true;
    // The packet number is 1 for every state, so a change between two plugged states shows only in
    // the gamepad data.
    states_[user] = k::XINPUT_STATE{1, pad};
  }
  // Keeps the old state in states_, but GetState no longer hands it out.
  void Unplug(uint32_t user) {
    std::lock_guard lock(mutex_);
    connected_[user] = false;
  }
  k::XINPUT_VIBRATION Vibration(uint32_t user) {
    std::lock_guard lock(mutex_);
    return vibrations_[user];
  }

 private:
  std::mutex mutex_;
  std::array<bool, 4> connected_{};
  std::array<k::XINPUT_STATE, 4> states_{};
  std::array<k::XINPUT_VIBRATION, 4> vibrations_{};
};

// Builds a connected record without a block or a poll, so that the mapping to virtual inputs can
// be tested by itself.
PadRecord RecordWith(const k::XINPUT_GAMEPAD& pad) {
  PadRecord r;
  r.user = 0;
  r.connected = 1;
  r.state.Gamepad = pad;
  return r;
}

TEST(PadReader, VirtualInputsOfFakePadStates) {
  struct Case {
    const char* what;
    // Filled in the order buttons, left trigger, right trigger, left x, left y, right x, right y:
    // {0, 0, 0, 32767, 0, 0, 0} is the left stick pushed fully right.
    k::XINPUT_GAMEPAD pad;
    int32_t input;
    float expected;
  };
  // Inputs 4 and 5 are differences, right minus left and down minus up, so holding both directions
  // gives 1 - 1 = 0. The rows for inputs outside 0 to 17 set every button and move every axis, so
  // a read of any real input would not pass for the rest value.
  const Case cases[] = {
      {"d-pad left and right both held cancel", {0x0004 | 0x0008, 0, 0, 0, 0, 0, 0}, 4, 0.0f},
      {"d-pad right alone is positive", {0x0008, 0, 0, 0, 0, 0, 0}, 4, 1.0f},
      {"d-pad left alone is negative", {0x0004, 0, 0, 0, 0, 0, 0}, 4, -1.0f},
      {"d-pad down alone is positive", {0x0002, 0, 0, 0, 0, 0, 0}, 5, 1.0f},
      {"d-pad up alone is negative", {0x0001, 0, 0, 0, 0, 0, 0}, 5, -1.0f},
      {"d-pad up and down both held cancel", {0x0003, 0, 0, 0, 0, 0, 0}, 5, 0.0f},
      {"left stick full right", {0, 0, 0, 32767, 0, 0, 0}, 0, 1.0f},
      {"left stick full left", {0, 0, 0, -32768, 0, 0, 0}, 0, -1.0f},
      {"left stick pushed up reads negative, as d-pad up", {0, 0, 0, 0, 32767, 0, 0}, 1, -1.0f},
      {"left stick pulled down reads positive", {0, 0, 0, 0, -32768, 0, 0}, 1, 1.0f},
      {"right stick full right", {0, 0, 0, 0, 0, 32767, 0}, 2, 1.0f},
      {"right stick up", {0, 0, 0, 0, 0, 0, 32767}, 3, -1.0f},
      {"left trigger full", {0, 255, 0, 0, 0, 0, 0}, 8, 1.0f},
      {"right trigger full", {0, 0, 255, 0, 0, 0, 0}, 9, 1.0f},
      {"left stick press", {0x0040, 0, 0, 0, 0, 0, 0}, 6, 1.0f},
      {"right stick press", {0x0080, 0, 0, 0, 0, 0, 0}, 7, 1.0f},
      {"left shoulder", {0x0100, 0, 0, 0, 0, 0, 0}, 10, 1.0f},
      {"right shoulder", {0x0200, 0, 0, 0, 0, 0, 0}, 11, 1.0f},
      {"A", {0x1000, 0, 0, 0, 0, 0, 0}, 12, 1.0f},
      {"B", {0x2000, 0, 0, 0, 0, 0, 0}, 13, 1.0f},
      {"X", {0x4000, 0, 0, 0, 0, 0, 0}, 14, 1.0f},
      {"Y", {0x8000, 0, 0, 0, 0, 0, 0}, 15, 1.0f},
      {"start", {0x0010, 0, 0, 0, 0, 0, 0}, 16, 1.0f},
      {"back", {0x0020, 0, 0, 0, 0, 0, 0}, 17, 1.0f},
      {"A is not B", {0x1000, 0, 0, 0, 0, 0, 0}, 13, 0.0f},
      {"input 18 gives the rest value", {0xFFFF, 255, 255, 1, 1, 1, 1}, 18, 0.0f},
      {"input -1 gives the rest value", {0xFFFF, 255, 255, 1, 1, 1, 1}, -1, 0.0f},
      {"a large input gives the rest value", {0xFFFF, 255, 255, 1, 1, 1, 1}, 1000, 0.0f},
  };
  for (const Case& c : cases) {
    // The comparison allows only a few units in the last place. 32768 / 32767 is about 1.00003 and
    // would fail, so both -32768 and 32767 have to land on a full 1 in size.
    EXPECT_FLOAT_EQ(input_get_axis(RecordWith(c.pad), c.input), c.expected) << c.what;
  }
}

TEST(PadReader, ABlockExistsOnlyAfterInit) {
  PadBlock block{};
  EXPECT_EQ(input_get_pad(block, 0), nullptr);
  input_init(block);
  ASSERT_EQ(block.count, 4);
  for (int32_t i = 0; i < 4; ++i) {
    ASSERT_NE(input_get_pad(block, i), nullptr);
    EXPECT_EQ(input_get_pad(block, i)->user, i);
    // input_init gives a record its user number but does not ask the service, so a pad counts as
    // absent until it has been polled.
    EXPECT_EQ(input_pad_connected(*input_get_pad(block, i)), 0) << "not before the first poll";
  }
  EXPECT_EQ(input_get_pad(block, 4), nullptr);
  EXPECT_EQ(input_get_pad(block, -1), nullptr);
  // The caller frees the records, and does so before the clear, while the block still holds their
  // address. After the clear a lookup gives null instead of a freed record.
  delete[] block.records;
  pad_block_clear(block);
  EXPECT_EQ(input_get_pad(block, 0), nullptr);
}

TEST(PadReader, UnpluggedPadReadsEveryInputAtRestFromTheNextPoll) {
  FakeInputSystem pads;
  PadBlock block{};
  input_init(block);
  pads.Plug(2, {0x1000 | 0x0008, 200, 100, 30000, -30000, 1234, -1234});
  input_poll_pads(block);
  // The reference is used across the later polls, which update the records in place.
  PadRecord& pad = *input_get_pad(block, 2);
  EXPECT_EQ(input_pad_connected(pad), 1);
  EXPECT_EQ(input_get_axis(pad, kPadA), 1.0f);
  EXPECT_EQ(input_pad_connected(*input_get_pad(block, 0)), 0);

  pads.Unplug(2);
  EXPECT_EQ(input_get_axis(pad, kPadA), 1.0f) << "the snapshot holds until the next poll";
  input_poll_pads(block);
  EXPECT_EQ(input_pad_connected(pad), 0);
  // The comparison is with a record whose gamepad is all zero, input by input, so the state from
  // before the unplugging must not show through anywhere.
  const PadRecord at_rest = RecordWith({});
  for (int32_t n = 0; n < kPadInputCount; ++n) {
    EXPECT_EQ(input_get_axis(pad, n), input_get_axis(at_rest, n)) << "input " << n;
  }

  pads.Plug(2, {0x2000, 0, 0, 0, 0, 0, 0});
  input_poll_pads(block);
  EXPECT_EQ(input_pad_connected(pad), 1) << "connected again from the first good poll";
  EXPECT_EQ(input_get_axis(pad, kPadB), 1.0f);
  delete[] block.records;
}

TEST(PadReader, TheFrameRecordHoldsWhatThePollReadUntilTheNextOne) {
  FakeInputSystem pads;
  PadBlock block{};
  // Reading a block that was never initialised is allowed and gives a frame without pads.
  frame_input_set(frame_input_read(block));
  EXPECT_EQ(frame_pad(0), nullptr) << "no pads before they are set up";
  EXPECT_FALSE(frame_pad_connected(0));

  input_init(block);
  pads.Plug(2, {0x1000 | 0x0008, 200, 100, 30000, -30000, 1234, -1234});
  input_poll_pads(block);
  frame_input_set(frame_input_read(block));
  struct Case {
    int32_t pad;
    bool has_record;
    bool connected;
  };
  // Having a record and being connected are separate answers: pads 0 and 3 have records though
  // nothing is plugged in, while -1 and 4 lie outside the block and have none.
  const Case cases[] = {{-1, false, false}, {0, true, false}, {2, true, true},
                        {3, true, false},   {4, false, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(frame_pad(c.pad) != nullptr, c.has_record) << "pad " << c.pad;
    EXPECT_EQ(frame_pad_connected(c.pad), c.connected) << "pad " << c.pad;
  }
  for (int32_t n = 0; n < kPadInputCount; ++n) {
    // The frame record holds finished axis values, worked out when it is built, not raw pad
    // states.
    EXPECT_EQ(frame_pad(2)->value[n], input_get_axis(*input_get_pad(block, 2), n)) << n;
    EXPECT_EQ(frame_pad(0)->value[n], input_get_axis(RecordWith({}), n)) << n;
  }

  // The next poll changes the block, not the frame's record, until the record is built again.
  pads.Unplug(2);
  input_poll_pads(block);
  EXPECT_TRUE(frame_pad_connected(2));
  EXPECT_EQ(frame_pad(2)->value[kPadA], 1.0f);
  frame_input_set(frame_input_read(block));
  EXPECT_FALSE(frame_pad_connected(2));
  EXPECT_EQ(frame_pad(2)->value[kPadA], 0.0f);
  // The frame record outlives this test, so it is emptied to keep pad 2's values from reaching
  // tests that run later in the same process.
  frame_input_set({});
  delete[] block.records;
}

TEST(PadReader, VibrationLevelsMapToMotorSpeeds) {
  FakeInputSystem pads;
  pads.Plug(1, {});
  PadRecord record;
  record.user = 1;
  struct Case {
    float left;
    float right;
    uint16_t left_speed;
    uint16_t right_speed;
  };
  // The scale is 65535: 0.5 x 65535 = 32767.5 becomes 32767, and 0.25 x 65535 = 16383.75 becomes
  // 16383. Rounding to nearest would give 32768 and 16384.
  const Case cases[] = {
      {0.0f, -3.0f, 0, 0},         // zero or less: the minimum
      {1.0f, 7.0f, 65535, 65535},  // the product reaches the scale: the maximum
      {0.5f, 0.25f, 32767, 16383},  // between: truncated toward zero
  };
  for (const Case& c : cases) {
    pad_set_vibration(record, c.left, c.right);
    EXPECT_EQ(pads.Vibration(1).wLeftMotorSpeed, c.left_speed) << c.left;
    EXPECT_EQ(pads.Vibration(1).wRightMotorSpeed, c.right_speed) << c.right;
  }
}

}  // namespace
}  // namespace title

// Ramp and multi-channel states over hand-built state areas and tick contexts: the gains each
// tick applies, step mode, hold edges, the first active tick, and the silent tick.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "audio/base/audio_memory.h"
#include "audio/graph/audio_op.h"
#include "audio/graph/block_gain.h"
#include "audio/graph/mc_state.h"
#include "audio/graph/op_state_kinds.h"
#include "audio/graph/ramp_state.h"
#include "tests/audio/audio_hooks.h"

namespace title {
namespace {

using prismora::test::AudioPrintCapture;

// A source that writes 1.0 into every sample: the ramp's output is its gain.
constexpr uint32_t kDcKind = 7;
void DcValue(OpStateBase*, const TickContext*, float) {}
uint32_t DcRender(OpStateBase*, float* out, const TickContext*) {
  for (uint32_t i = 0; i < kAudioBlockSamples; ++i) out[i] = 1.0f;
  return 1;
}
uint32_t DcActive(const OpStateBase*) { return 1; }
// A voice nobody hears only keeps its place: counted, nothing written.
int dc_skips = 0;
uint32_t DcSkip(OpStateBase*, float*, const TickContext*) {
  ++dc_skips;
  return 0;
}
const SourceStateOps kDcOps{&DcValue, &DcRender, &DcActive, &DcSkip};

// A state area with a ramp state at 0, a DC source behind it, and a sample buffer area.
class Gains : public ::testing::Test {
 protected:
  static constexpr uint32_t kDcOffset = 128;
  static constexpr uint32_t kMcOffset = 256;

  void SetUp() override {
    op_state_register_source(kDcKind, &kDcOps);
    tick_.state_area_base = area_.data();
    tick_.sample_buffer_base = samples_.data();
    ramp_ = reinterpret_cast<RampState*>(area_.data());
    ramp_state_init(ramp_, 0, 1, 0, 0);
    op_state_base_construct(op_state_at(&tick_, kDcOffset), kDcKind, 0, 0);
    ramp_state_set_input(ramp_, static_cast<int32_t>(kDcKind), kDcOffset);
    op_state_first_use(&ramp_->base, 0);
  }
  void TearDown() override {
    ramp_state_destroy(ramp_);
    op_state_destroy(op_state_at(&tick_, kDcOffset));
    op_state_register_source(kDcKind, nullptr);
  }
  // The next tick of a control frame of n ticks (tick index as the manager counts it).
  void Advance(uint16_t n) {
    tick_.tick_stamp++;
    tick_.ticks_per_control_frame = n;
    tick_.tick_index = static_cast<uint16_t>((tick_.tick_index + 1) % n);
    tick_.frame_position_step = 1.0f / n;
    tick_.frame_position = tick_.tick_index * tick_.frame_position_step;
  }
  const float* Ramped() { return samples_.data(); }

  alignas(16) std::vector<uint8_t> area_ = std::vector<uint8_t>(1024);
  std::vector<float> samples_ = std::vector<float>(4 * kAudioBlockSamples);
  TickContext tick_;
  RampState* ramp_ = nullptr;
};

TEST_F(Gains, AGlideOverTwoTicksJoinsAtEveryBlockEdgeAndHoldsTheTarget) {
  ramp_state_set_target(ramp_, 1.0f);
  struct Step {
    float first, last;  // the gains of sample 0 and sample 255
  };
  const float k = kRampStepPerSample;
  const Step steps[] = {{0.0f, 0.5f * 255 * k}, {0.5f, 0.5f + 0.5f * 255 * k}, {1.0f, 1.0f}};
  for (const Step& s : steps) {
    Advance(2);
    EXPECT_EQ(op_state_process(&ramp_->base, &tick_), 1u);
    EXPECT_FLOAT_EQ(Ramped()[0], s.first);
    EXPECT_FLOAT_EQ(Ramped()[255], s.last);
  }
  samples_[7] = 9.0f;
  EXPECT_EQ(op_state_process(&ramp_->base, &tick_), 1u) << "the same tick again";
  EXPECT_EQ(samples_[7], 9.0f) << "nothing runs twice in a tick";
}

TEST_F(Gains, StepModeRampsOnlyTheFirstTickOfAFrame) {
  ramp_->step_mode = 1;
  ramp_state_set_target(ramp_, 0.5f);
  tick_.tick_index = 2;  // the next tick starts a frame of three
  Advance(3);
  EXPECT_EQ(Ramped()[0], 0.0f);
  op_state_process(&ramp_->base, &tick_);
  EXPECT_FLOAT_EQ(Ramped()[128], 0.25f);
  for (int i = 0; i < 2; ++i) {
    Advance(3);
    op_state_process(&ramp_->base, &tick_);
    EXPECT_FLOAT_EQ(Ramped()[0], 0.5f);
    EXPECT_FLOAT_EQ(Ramped()[255], 0.5f);
  }
}

TEST_F(Gains, HoldSetSilencesTheTargetAndHoldReleasedStartsFromZero) {
  ramp_->current_gain = ramp_->last_gain = ramp_->target_gain = 1.0f;
  Advance(1);
  tick_.hold_set = 1;
  op_state_process(&ramp_->base, &tick_);
  EXPECT_EQ(ramp_->target_gain, 0.0f);
  EXPECT_EQ(Ramped()[255], 1.0f) << "a frame of one tick glides in the next";
  tick_.hold_set = 0;
  Advance(1);
  op_state_process(&ramp_->base, &tick_);
  EXPECT_FLOAT_EQ(Ramped()[0], 1.0f);
  EXPECT_FLOAT_EQ(Ramped()[255], 1.0f - 255 * kRampStepPerSample);
  ramp_state_set_target(ramp_, 1.0f);
  tick_.hold_released = 1;
  Advance(2);
  op_state_process(&ramp_->base, &tick_);
  EXPECT_EQ(ramp_->last_gain, 0.5f) << "from a current gain of zero";
}

TEST_F(Gains, TargetsAreClampedBelowTheBoundAndNonFiniteOnesAreZero) {
  AudioPrintCapture capture;
  struct Case {
    float asked, stored;
  };
  for (const Case& c : {Case{0.5f, 0.5f}, Case{kTargetGainBound, std::nextafter(kTargetGainBound, 0.0f)},
                        Case{1e30f, std::nextafter(kTargetGainBound, 0.0f)},
                        Case{NAN, 0.0f}, Case{INFINITY, 0.0f}}) {
    ramp_state_set_target(ramp_, c.asked);
    EXPECT_EQ(ramp_->target_gain, c.stored) << c.asked;
  }
  EXPECT_EQ(capture.errors().size(), 4u);
}

TEST_F(Gains, ASilentStateClearsItsBlocksEveryTick) {
  ramp_state_set_input(ramp_, -1, 0);
  EXPECT_EQ(ramp_state_input_prepare(ramp_, &tick_, 5), 5u) << "no input: nothing to prepare";
  for (int i = 0; i < 2; ++i) {
    samples_[3] = 7.0f;  // another instance's audio at the shared position
    Advance(2);
    EXPECT_EQ(op_state_process(&ramp_->base, &tick_), 0u);
    EXPECT_EQ(samples_[3], 0.0f) << "tick " << i;
  }
}

TEST(BlockGain, RampAndConstantGains) {
  std::vector<float> ones(256, 1.0f), out(256);
  ramp_gain_block(out.data(), ones.data(), 0.0f, 1.0f);
  EXPECT_EQ(out[0], 0.0f);
  EXPECT_FLOAT_EQ(out[255], 255 * kRampStepPerSample);
  ramp_gain_block(ones.data(), ones.data(), 0.25f, 0.25f);
  EXPECT_EQ(ones[100], 0.25f) << "in place";
  buffer_block_fill4(out.data(), ones.data(), 0.0f);
  for (float s : out) ASSERT_EQ(s, 0.0f);
  const float g0 = 0.0f, g1 = 1.0f;
  std::vector<float> acc(256, 2.0f), in(256, 1.0f);
  gain_ramp_mac(acc.data(), acc.data(), in.data(), &g0, &g1);
  EXPECT_EQ(acc[0], 2.0f);
  EXPECT_FLOAT_EQ(acc[255], 2.0f + 255 * kRampStepPerSample);
}

TEST(MultiChannelState, SizesAndConstruction) {
  EXPECT_EQ(op_state_size(1, 1, 1, 1), 80u);
  EXPECT_EQ(op_state_size(2, 2, 4, 8), 272u);
  EXPECT_EQ(op_state_size(3, 2, 1, 0), 128u);
  EXPECT_EQ(op_state_size(0, 5, 5, 2), (8u * 2 + 71) & ~15u);
  alignas(16) uint8_t block[272] = {};
  MultiChannelOpState* s = op_state_init(block, 0, 2, 2, 4, 8);
  for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(op_state_kernel_slots(&s->base)[i].type, 0xFFFFFFFFu);
  for (uint32_t i = 0; i < 2; ++i) EXPECT_EQ(mc_state_inputs(s)[i].kind, 0xFFFFFFFFu);
  for (uint32_t g = 0; g < 16; ++g) {
    EXPECT_EQ(mc_state_target(s)[g], 0.0f);
    EXPECT_EQ(mc_state_current(s)[g], 0.0f);
  }
  mc_state_set_gain(s, 1, 1, 3, 0.5f);
  EXPECT_EQ(mc_state_target(s)[(1 * 2 + 1) * 4 + 3], 0.5f);
  EXPECT_EQ(mc_state_current(s)[(1 * 2 + 1) * 4 + 3], 0.0f) << "the target only";
  {
    AudioPrintCapture capture;
    const float before = mc_state_current(s)[0];
    EXPECT_EQ(mc_state_set_input(s, 2, 4, 16), 1u);
    EXPECT_EQ(capture.errors().size(), 1u);
    EXPECT_EQ(mc_state_current(s)[0], before) << "nothing written past the input slots";
  }
  mc_state_destroy(s);
}

// A mixer over one input that is a unit-gain ramp of the DC source.
class Mixing : public Gains {
 protected:
  void SetUp() override {
    Gains::SetUp();
    ramp_->current_gain = ramp_->last_gain = ramp_->target_gain = 1.0f;
    mc_ = op_state_init(area_.data() + kMcOffset, 0, 1, 1, 1, 0);
    mc_state_set_input(mc_, 0, kBindingState, 0);
    op_state_first_use(&mc_->base, 256);
  }
  void TearDown() override {
    mc_state_destroy(mc_);
    Gains::TearDown();
  }
  const float* Mixed() { return samples_.data() + 256; }
  MultiChannelOpState* mc_ = nullptr;
};

TEST_F(Mixing, TheFirstActiveTickSoundsAndTheGainReachesItsTargetAtTheFrameEnd) {
  mc_state_set_gain(mc_, 0, 0, 0, 1.0f);
  Advance(2);  // tick index 1 of 2: the frame's second half
  EXPECT_EQ(op_state_process(&mc_->base, &tick_), 1u);
  EXPECT_FLOAT_EQ(Mixed()[0], 0.5f) << "mixed in the first tick it sounds";
  EXPECT_FLOAT_EQ(Mixed()[255], 0.5f + 0.5f * 255 * kRampStepPerSample);
  EXPECT_EQ(mc_state_current(mc_)[0], 1.0f) << "the target is current after the frame";
  Advance(2);
  op_state_process(&mc_->base, &tick_);
  EXPECT_EQ(Mixed()[0], 1.0f);
  EXPECT_EQ(Mixed()[255], 1.0f);
  const uint32_t processes = op_process_count.load();
  op_state_process(&mc_->base, &tick_);
  EXPECT_EQ(op_process_count.load(), processes) << "once per tick";
}

TEST_F(Mixing, HoldReleasedFadesEveryPairInFromZero) {
  mc_state_set_gain(mc_, 0, 0, 0, 1.0f);
  std::memcpy(mc_state_current(mc_), mc_state_target(mc_), 4);
  tick_.tick_index = 1;
  Advance(2);  // tick index 0: a whole frame ahead
  op_state_process(&ramp_->base, &tick_);  // the input, before the edge reaches the mixer
  tick_.hold_released = 1;
  op_state_process(&mc_->base, &tick_);
  EXPECT_EQ(Mixed()[0], 0.0f);
  EXPECT_FLOAT_EQ(Mixed()[255], 0.5f * 255 * kRampStepPerSample);
}

TEST_F(Mixing, DividerOneMakesTheTargetCurrentAfterEveryTick) {
  mc_state_set_gain(mc_, 0, 0, 0, -0.5f);
  Advance(1);
  op_state_process(&mc_->base, &tick_);
  EXPECT_EQ(mc_state_current(mc_)[0], -0.5f);
  EXPECT_FLOAT_EQ(Mixed()[255], -0.5f * 255 * kRampStepPerSample);
}

TEST_F(Mixing, AnInputNobodyHearsKeepsItsPlaceAndAFadingOneIsStillMade) {
  struct Case {
    const char* what;
    float current, target;
    bool skipped;
  } cases[] = {
      {"silent throughout", 0.0f, 0.0f, true},
      {"below audibility", 0.0f, 0.5f * kAudibilityThreshold, true},
      {"fading out to silence", 1.0f, 0.0f, false},
      {"fading in from silence", 0.0f, 0.5f, false},
      {"a phase-inverting gain", -0.5f, -0.5f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    mc_state_set_gain(mc_, 0, 0, 0, c.target);
    mc_state_current(mc_)[0] = c.current;
    dc_skips = 0;
    samples_[5] = 7.0f;  // whatever the shared buffer area held
    Advance(2);
    op_state_process(&mc_->base, &tick_);
    EXPECT_EQ(dc_skips, c.skipped ? 1 : 0);
    if (c.skipped) {
      EXPECT_EQ(Ramped()[5], 0.0f) << "a skipped voice's blocks are cleared";
      EXPECT_EQ(Mixed()[5], 0.0f);
    } else {
      EXPECT_EQ(Ramped()[5], 1.0f) << "the voice is made";
    }
  }
}

}  // namespace
}  // namespace title

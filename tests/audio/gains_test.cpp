// Ramp and multi-channel states over hand-built state areas and tick contexts: the gains each
// tick applies, step mode, hold edges, the first active tick, and the silent tick.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

#include "audio/base/audio_memory.h"
#include "audio/graph/audio_op.h"
#include "audio/graph/block_gain.h"
#include "audio/graph/mc_state.h"
#include "audio/graph/op_state_kinds.h"
#include "audio/graph/ramp_state.h"
#include "audio/kernels/dsp_kernel.h"
#include "tests/audio/audio_hooks.h"
#include "tests/audio/support/op_registry_guard.h"

namespace title {
namespace {

using prismora::test::AudioPrintCapture;

// A source that writes 1.0 into every sample: the ramp's output is its gain. It stands on the
// source reader's kind while a test runs; the fixture puts the reader back.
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

  prismora::test::OpRegistryGuard registry_;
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

TEST_F(Gains, ASilentStateClearsItsBlocksForItsKernelsAndLeavesThemWithoutAny) {
  struct Case {
    const char* what;
    bool kernel;
    float left;  // sample 3 after the tick
  } cases[] = {{"without kernels: nobody reads the blocks", false, 7.0f},
               {"with a kernel: it runs over zeros", true, 0.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ramp_state_destroy(ramp_);
    ramp_state_init(ramp_, 0, 1, 1, 0);
    op_state_first_use(&ramp_->base, 0);
    if (c.kernel) {
      constexpr uint32_t kKernelOffset = 512;
      kernels::dsp_kernel_init_0(area_.data() + kKernelOffset, 0, 1)->current_gain = 1.0f;
      op_state_set_kernel_slot(&ramp_->base, 0, kernels::kKernelGainRamp, kKernelOffset);
    }
    EXPECT_EQ(ramp_state_input_prepare(ramp_, &tick_, 5), 5u) << "no input: nothing to prepare";
    for (int i = 0; i < 2; ++i) {
      samples_[3] = 7.0f;  // another instance's audio at the shared position
      Advance(2);
      EXPECT_EQ(op_state_process(&ramp_->base, &tick_), 0u);
      EXPECT_EQ(samples_[3], c.left) << "tick " << i;
      EXPECT_EQ(ramp_->base.tick_stamp, static_cast<int32_t>(tick_.tick_stamp)) << "stamped";
    }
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
    const uint32_t mixed = op_state_process(&mc_->base, &tick_);
    EXPECT_EQ(dc_skips, c.skipped ? 1 : 0);
    EXPECT_EQ(mixed, c.skipped ? 0u : 1u) << "a skipped voice leaves the mix silent";
    if (!c.skipped) {
      EXPECT_EQ(Ramped()[5], 1.0f) << "the voice is made";
    }
  }
}

// Silent states without kernels write nothing, and a voice at rest is passed over by its mix;
// with a kernel they clear their blocks and run it. The same mix built twice, once without
// kernels and once with an identity kernel (a gain ramp held at one) on every state, must give
// the same sound, gains and answers, bit for bit, while the shared buffer area holds another
// instance's audio before every tick.
namespace skips {

constexpr uint32_t kScriptKind = 9;
constexpr uint32_t kInputs = 3;
constexpr int kTicks = 22;

// One source's script: it starts delivering at `start` (its op binds it), stops after `stop`
// ticks of sound, and its samples shrink by `decay` a tick (through denormals to zeros, signed
// zeros among them).
struct Voice {
  int start = -1;  // -1: never
  int stop = kTicks;
  float level = 0.5f;
  float decay = 1.0f;
  float gain = 1.0f;     // the ramp's target from tick 0
  int glide_at = -1;     // the tick the target moves to `glide_to`
  float glide_to = 0.0f;
  uint8_t offset = 0;    // the start's first sample inside its tick
};

struct Case {
  const char* what;
  Voice voices[kInputs];
  float mix_gains[kInputs];
  uint8_t step_mode = 0;  // the voices step to their targets at frame starts (a player's)
  int hold_set_at = -1;   // the tick the instance is held, and the one it is let go
  int hold_released_at = -1;
};

struct Sources {
  const Case* c = nullptr;
  int tick = 0;
  bool running[kInputs] = {};
};
Sources script;

void ScriptValue(OpStateBase*, const TickContext*, float) {}
uint32_t ScriptRender(OpStateBase* state, float* out, const TickContext*) {
  const Voice& v = script.c->voices[state->owner];
  const int age = script.tick - v.start;
  float level = v.level;
  for (int i = 0; i < age; ++i) level *= v.decay;
  for (uint32_t n = 0; n < kAudioBlockSamples; ++n) {
    const float shape = static_cast<float>(static_cast<int>(n % 7) - 3);  // a zero in seven
    out[n] = n % 11 == 0 ? -0.0f : level * shape;
  }
  if (age + 1 >= v.stop - v.start) script.running[state->owner] = false;
  return 1;
}
uint32_t ScriptActive(const OpStateBase* state) { return script.running[state->owner] ? 1 : 0; }
const SourceStateOps kScriptOps{&ScriptValue, &ScriptRender, &ScriptActive, nullptr};

// Offsets in the state area and the sample buffer area.
constexpr uint32_t kRampAt[kInputs] = {0, 128, 256};
constexpr uint32_t kSourceAt[kInputs] = {384, 448, 512};
constexpr uint32_t kMixAt = 576;
constexpr uint32_t kKernelAt = 768;  // 32 bytes each

// What one run gives every tick: the mix's answer, its block when it sounded, every gain.
std::vector<float> RunMix(const Case& c, bool identity_kernels) {
  const prismora::test::OpRegistryGuard registry;
  op_state_register_source(kScriptKind, &kScriptOps);
  script = Sources{&c, 0, {}};
  alignas(16) std::vector<uint8_t> area(1024);
  std::vector<float> samples(4 * kAudioBlockSamples);
  TickContext tick;
  tick.state_area_base = area.data();
  tick.sample_buffer_base = samples.data();
  uint32_t kernel = kKernelAt;
  const auto identity = [&](OpStateBase* state) {
    if (!identity_kernels) return;
    kernels::dsp_kernel_init_0(area.data() + kernel, 0, 1)->current_gain = 1.0f;
    op_state_set_kernel_slot(state, 0, kernels::kKernelGainRamp, kernel);
    kernel += 32;
  };
  RampState* ramps[kInputs];
  MultiChannelOpState* mix = op_state_init(area.data() + kMixAt, 0, kInputs, 1, 1, 1);
  for (uint32_t j = 0; j < kInputs; ++j) {
    ramps[j] = reinterpret_cast<RampState*>(area.data() + kRampAt[j]);
    ramp_state_init(ramps[j], 0, 1, 1, c.step_mode);
    ramp_state_set_target(ramps[j], c.voices[j].gain);
    op_state_first_use(&ramps[j]->base, j * kAudioBlockSamples);
    op_state_base_construct(op_state_at(&tick, kSourceAt[j]), kScriptKind, j, 0);
    identity(&ramps[j]->base);
    mc_state_set_input(mix, j, kBindingState, kRampAt[j]);
    mc_state_set_gain(mix, j, 0, 0, c.mix_gains[j]);
  }
  op_state_first_use(&mix->base, 3 * kAudioBlockSamples);
  identity(&mix->base);

  std::vector<float> trace;
  for (int t = 0; t < kTicks; ++t) {
    script.tick = t;
    tick.tick_stamp++;
    tick.ticks_per_control_frame = 4;
    tick.tick_index = static_cast<uint16_t>(t % 4);
    tick.frame_position_step = 0.25f;
    tick.frame_position = static_cast<float>(tick.tick_index) * 0.25f;
    tick.hold_set = t == c.hold_set_at;
    tick.hold_released = t == c.hold_released_at;
    for (uint32_t j = 0; j < kInputs; ++j) {
      const Voice& v = c.voices[j];
      if (t == v.start) {
        script.running[j] = true;
        ramp_state_set_input(ramps[j], static_cast<int32_t>(kScriptKind), kSourceAt[j]);
        ramps[j]->start_offset = v.offset;
      }
      if (t == v.glide_at) ramp_state_set_target(ramps[j], v.glide_to);
    }
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = 5.0f + static_cast<float>(i % 13);
    const uint32_t sounded = op_state_process(&mix->base, &tick);
    trace.push_back(static_cast<float>(sounded));
    if (sounded) {
      const float* out = samples.data() + 3 * kAudioBlockSamples;
      trace.insert(trace.end(), out, out + kAudioBlockSamples);
    }
    for (RampState* r : ramps) {
      trace.insert(trace.end(), {r->current_gain, r->last_gain, r->target_gain,
                                 static_cast<float>(r->base.active)});
    }
    trace.push_back(mc_state_current(mix)[0]);
  }
  for (RampState* r : ramps) ramp_state_destroy(r);
  mc_state_destroy(mix);
  for (uint32_t j = 0; j < kInputs; ++j) op_state_destroy(op_state_at(&tick, kSourceAt[j]));
  return trace;
}

TEST(SilentStates, WithoutKernelsTheyGiveTheFullPathsSoundBitForBit) {
  const Voice silent{};
  const Case cases[] = {
      {"silence throughout", {silent, silent, silent}, {1.0f, 1.0f, 1.0f}},
      {"a start after silence mid-frame", {{.start = 6}, silent, silent}, {1.0f, 0.5f, 1.0f}},
      {"a gain that glides while silent, then a start",
       {{.start = 9, .gain = 0.25f, .glide_at = 2, .glide_to = 0.75f}, silent, silent},
       {1.0f, 1.0f, 1.0f}},
      {"a tail through denormals into silence",
       {{.start = 1, .stop = 11, .level = 1e-36f, .decay = 1.0f / 4096}, silent, silent},
       {1.0f, 1.0f, 1.0f}},
      {"several inputs of which one sounds, behind and ahead of silent ones",
       {silent, {.start = 3, .stop = 9, .gain = 0.5f}, {.gain = 0.0f, .glide_at = 5, .glide_to = 1.0f}},
       {-0.5f, 1.0f, 0.25f}},
      {"a start after long rest on a frame's first tick", {silent, {.start = 16}, silent},
       {1.0f, 1.0f, 1.0f}},
      {"a start inside its tick after rest", {{.start = 13, .offset = 100}, silent, silent},
       {1.0f, 1.0f, 1.0f}},
      {"a target moved while at rest, on a frame's last tick, then a start",
       {{.start = 17, .gain = 0.5f, .glide_at = 11, .glide_to = 0.125f}, silent, silent},
       {1.0f, 1.0f, 1.0f}},
      {"stepping voices: a target moved while at rest, then a start mid-frame",
       {{.start = 14, .gain = 0.5f, .glide_at = 9, .glide_to = 2.0f, .offset = 7},
        {.start = 2, .stop = 6}, silent},
       {1.0f, 1.0f, 1.0f}, 1},
      {"signed zero targets at rest", {{.gain = -0.0f}, {.gain = 0.0f, .glide_at = 6, .glide_to = -0.0f}, silent},
       {1.0f, 1.0f, 1.0f}},
      {"held and let go while at rest, then a start",
       {{.start = 15, .gain = 0.75f}, silent, silent}, {1.0f, 1.0f, 1.0f}, 0, 5, 10},
      {"stepping voices let go at rest after one sounded",
       {{.start = 1, .stop = 4, .gain = 0.5f}, {.gain = 0.25f}, silent}, {1.0f, 1.0f, 1.0f}, 1, -1, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<float> skipping = RunMix(c, false), full = RunMix(c, true);
    ASSERT_EQ(skipping.size(), full.size());
    EXPECT_EQ(std::memcmp(skipping.data(), full.data(), 4 * full.size()), 0);
  }
}

}  // namespace skips

// A mixer's inputs that sounded with +0.0 throughout and left their blocks unwritten (a bus
// nothing was mixed into): the mix must be what mixing their zeros gives, bit for bit, and a mix
// of nothing but them is silent in turn.
namespace silent_inputs {

constexpr int kTicks = 3;

struct Input {
  bool silent;
  float sample;  // every sample of an input that is not silent (a -0.0 among them)
  float current, target;
};

struct Case {
  const char* what;
  Input inputs[2];
  bool hold_released;
  bool mix_silent;  // the mix itself is silent (with the inputs flagged)
};

// The mix heard every tick (its blocks, or zeros where it is silent) and its gains after it.
std::vector<uint32_t> RunMix(const Case& c, bool flagged) {
  alignas(16) std::vector<uint8_t> area(512);
  std::vector<float> samples(4 * kAudioBlockSamples);
  TickContext tick;
  tick.state_area_base = area.data();
  tick.sample_buffer_base = samples.data();
  constexpr uint32_t kMixAt = 128;
  MultiChannelOpState* mix = op_state_init(area.data() + kMixAt, 0, 2, 1, 2, 0);
  for (uint32_t i = 0; i < 2; ++i) {
    OpStateBase* input = op_state_at(&tick, 64 * i);
    op_state_base_construct(input, kStateKindBus, 0, 1);
    op_state_first_use(input, i * kAudioBlockSamples);
    mc_state_set_input(mix, i, kBindingState, 64 * i);
    for (uint32_t j = 0; j < 2; ++j) {
      mc_state_set_gain(mix, i, 0, j, c.inputs[i].target * static_cast<float>(j + 1));
      mc_state_current(mix)[i * 2 + j] = c.inputs[i].current * static_cast<float>(j + 1);
    }
  }
  op_state_first_use(&mix->base, 2 * kAudioBlockSamples);
  std::vector<uint32_t> trace;
  for (int t = 0; t < kTicks; ++t) {
    tick.tick_stamp++;
    tick.ticks_per_control_frame = 2;
    tick.tick_index = static_cast<uint16_t>(t % 2);
    tick.frame_position_step = 0.5f;
    tick.frame_position = static_cast<float>(tick.tick_index) * 0.5f;
    tick.hold_released = c.hold_released && t == 1;
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = 3.0f;  // another instance's audio
    for (uint32_t i = 0; i < 2; ++i) {
      OpStateBase* input = op_state_at(&tick, 64 * i);
      input->tick_stamp = static_cast<int32_t>(tick.tick_stamp);  // a bus flushed this tick
      input->output_silent = flagged && c.inputs[i].silent;
      if (!input->output_silent) {
        const float value = c.inputs[i].silent ? 0.0f : c.inputs[i].sample;
        std::fill_n(samples.data() + i * kAudioBlockSamples, kAudioBlockSamples, value);
      }
    }
    EXPECT_EQ(op_state_process(&mix->base, &tick), 1u);
    if (flagged) {
      EXPECT_EQ(mix->base.output_silent != 0, c.mix_silent) << "tick " << t;
    }
    const float* heard = mix->base.output_silent ? nullptr : samples.data() + 2 * kAudioBlockSamples;
    for (uint32_t n = 0; n < 2 * kAudioBlockSamples; ++n) {
      trace.push_back(heard ? std::bit_cast<uint32_t>(heard[n]) : 0u);
    }
    for (uint32_t g = 0; g < 4; ++g) trace.push_back(std::bit_cast<uint32_t>(mc_state_current(mix)[g]));
  }
  mc_state_destroy(mix);
  return trace;
}

TEST(SilentInputs, MixLikeTheirZerosAndAMixOfOnlyThemIsSilent) {
  const Input silent{true, 0.0f, 1.0f, 1.0f};
  const Case cases[] = {
      {"every input silent", {silent, silent}, false, true},
      {"silent inputs gliding, one phase-inverted", {{true, 0.0f, 0.0f, 0.5f}, {true, 0.0f, -1.0f, 0.25f}}, false, true},
      {"a silent input ahead of one of -0.0", {silent, {false, -0.0f, 1.0f, 1.0f}}, false, false},
      {"sound ahead of a silent input", {{false, 0.375f, 0.5f, -0.5f}, silent}, false, false},
      {"a muted input that is not silent", {silent, {false, 0.5f, 0.0f, 0.0f}}, false, true},
      {"a silent input at a gain past finite sums", {{true, 0.0f, 1e38f, -3e38f}, silent}, false, false},
      {"hold released while silent", {silent, {false, 0.25f, 1.0f, 1.0f}}, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(RunMix(c, true), RunMix(c, false));
  }
}

}  // namespace silent_inputs

}  // namespace
}  // namespace title

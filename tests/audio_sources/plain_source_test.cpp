// The plain sources (57 stereo, 56 mono): layout, the resample decision, the once-per-tick
// refresh of rate and gain, starts, stops, value ports, the end of the data and the bindings
// of their destinations.
#include <gtest/gtest.h>

#include <cmath>

#include "audio/sources/sample_source_op.h"
#include "audio/sources/source_ramp.h"
#include "tests/audio/audio_hooks.h"
#include "tests/audio_sources/source_fixture.h"
#include "tests/support/log_capture.h"

namespace prismora::test {
namespace {

using title::PlainSampleSourceOp;
using title::kNoIndex;

class PlainSource : public SourceFixture {
 protected:
  // Builds probe (op 0) and one source (op 1) of the opcode over `entry`.
  PlainSampleSourceOp* BuildSource(uint32_t opcode, const std::string& entry,
                                   const PlainInputs& in = {}, uint32_t done = kNoIndex,
                                   std::vector<uint32_t> destinations = {},
                                   bool with_destination = false) {
    ImageBuilder b("g");
    ProbeOp(b);
    Plain(b, opcode, entry, in, done, destinations);
    if (with_destination) DestinationOp(b, 2);
    if (!Build(b)) return nullptr;
    return op<PlainSampleSourceOp>(1);
  }
  Probe* probe() { return op<Probe>(0); }
  title::RampState* ramp() { return op<PlainSampleSourceOp>(1)->ramp(instance_); }
  title::SourceReader* reader() { return op<PlainSampleSourceOp>(1)->reader(instance_); }
  void Play() { graph_->op(1)->command(instance_, title::kSourcePortPlay); }
  void Stop() { graph_->op(1)->command(instance_, title::kSourcePortStop); }
  float Port(uint32_t port) { return graph_->op(1)->value(instance_, port); }
};

TEST_F(PlainSource, LayoutIsTheReaderThenTheRampSizedForTheDestinations) {
  for (uint32_t opcode : {title::kOpcodeSource2, title::kOpcodeSource1}) {
    SCOPED_TRACE(opcode);
    const std::string entry = opcode == title::kOpcodeSource2 ? "stereo" : "mono";
    PlainSampleSourceOp* source = BuildSource(opcode, entry, {}, kNoIndex, {});
    ASSERT_NE(source, nullptr);
    const uint32_t start = source->reader_offset();
    // No destination: a ramp state for zero inputs, 80 bytes, behind the reader.
    EXPECT_EQ(source->state_offset(), start + title::source_reader_size(title::kSourceKindPcm));
    EXPECT_EQ(graph_->state_area_size(), source->state_offset() + 80);
    EXPECT_EQ(source->binding_kind(), title::kBindingState);
    Reset();
  }
}

TEST_F(PlainSource, AMissingSampleLeavesAnInertOpThatOnlyHasItsRamp) {
  PlainSampleSourceOp* source = BuildSource(title::kOpcodeSource1, "absent");
  ASSERT_NE(source, nullptr) << "the build goes on without the sample";
  EXPECT_EQ(source->state_offset(), source->reader_offset());
  EXPECT_EQ(source->reader(instance_), nullptr);
  EXPECT_EQ(ramp()->input_kind, -1) << "the ramp takes no reader as its input";
  Play();
  Tick(2);
  EXPECT_EQ(Port(1), 0.0f);
  EXPECT_EQ(Output(1)[100], 0.0f);
}

// A data set cut short on disk fails every sound of it that loads: its first failure is said,
// the rest are counted (a line each flooded the log, a hundred in a minute of play).
TEST_F(PlainSource, MissingSamplesOfOneDataSetAreSaidOnce) {
  ScopedLogCapture log;
  for (int build = 0; build < 3; ++build) {
    ASSERT_NE(BuildSource(title::kOpcodeSource1, "absent"), nullptr);
    Reset();
  }
  EXPECT_EQ(log.Matching({"audio fatal", "no sample absent"}).size(), 1u) << log.All();
}

TEST_F(PlainSource, ResampleFlagIsClearOnlyForANeutral48kHzSample) {
  struct Case {
    const char* what;
    std::string entry;
    PlainInputs in;
    uint8_t flag;
  };
  PlainInputs connected_rate, connected_pitch, pitch_half, rate_two;
  connected_rate.rate = From(0);
  connected_pitch.pitch = From(0);
  pitch_half.pitch = K(0.5f);
  rate_two.rate = K(2.0f);
  const Case cases[] = {
      {"48 kHz, rate 1, pitch 0", "mono", {}, 0},
      {"rate from an op", "mono", connected_rate, 1},
      {"pitch from an op", "mono", connected_pitch, 1},
      {"44.1 kHz sample", "slow", {}, 1},
      {"pitch constant 0.5", "mono", pitch_half, 1},
      {"rate constant 2", "mono", rate_two, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NE(BuildSource(title::kOpcodeSource1, c.entry, c.in), nullptr);
    ASSERT_NE(reader(), nullptr);
    EXPECT_EQ(reader()->resample, c.flag);
    Reset();
  }
}

TEST_F(PlainSource, RefreshSendsRateTimesPitchAndGainTimesLevelOncePerTick) {
  PlainInputs in;
  in.pitch = From(0, 0);
  in.rate = From(0, 1);
  in.level = From(0, 2);
  in.gain = From(0, 3);
  PlainSampleSourceOp* source = BuildSource(title::kOpcodeSource1, "long", in);
  ASSERT_NE(source, nullptr);
  probe()->values[0] = 1.0f;    // one octave up
  probe()->values[1] = 0.75f;
  probe()->values[2] = -6.0f;   // decibels
  probe()->values[3] = 2.0f;
  Tick();
  EXPECT_FLOAT_EQ(ramp()->input_value, 0.75f * 2.0f);
  EXPECT_NEAR(ramp()->target_gain, 2.0f * std::pow(10.0f, -6.0f / 20.0f), 1e-6);

  // A second update in the same tick reads nothing; the next tick reads all four once.
  const int reads = probe()->reads;
  source->update(instance_);
  EXPECT_EQ(probe()->reads, reads);
  // Only the rate changes: pitch still applies; gain keeps its target.
  probe()->values[1] = 0.5f;
  ramp()->target_gain = 0.125f;
  Tick();
  EXPECT_EQ(probe()->reads, reads + 4);
  EXPECT_FLOAT_EQ(ramp()->input_value, 0.5f * 2.0f);
  EXPECT_EQ(ramp()->target_gain, 0.125f) << "an unchanged gain is not sent again";
  // A NaN level never matches its cache: the gain is sent on every tick.
  probe()->values[2] = kNaN;
  AudioPrintCapture capture;
  Tick();
  ramp()->target_gain = 0.125f;
  Tick();
  EXPECT_NE(ramp()->target_gain, 0.125f);
}

TEST_F(PlainSource, ConstantInputsAreSentOnceAndAConnectedInputOnEveryChange) {
  // After the first tick the ramp's gain and rate are overwritten: a refresh that sends them
  // again shows in the values, one that does not leaves the overwrites.
  struct Case {
    const char* what;
    PlainInputs in;
    float moved_gain;  // the probe's port 0 before the third tick
    float third_gain;  // the target the third tick leaves
  };
  PlainInputs constants;
  constants.pitch = K(1.0f);
  constants.rate = K(0.75f);
  constants.level = K(-6.0f);
  constants.gain = K(2.0f);
  const float level = std::pow(10.0f, -6.0f / 20.0f);
  PlainInputs gain_connected = constants;
  gain_connected.gain = From(0, 0);
  PlainInputs pitch_connected = constants;
  pitch_connected.pitch = From(0, 1);
  const Case cases[] = {
      {"four constants: sent once, whatever the probe does", constants, 4.0f, 0.125f},
      {"a connected gain beside three constants: its move is sent", gain_connected, 4.0f,
       4.0f * level},
      {"a connected gain that stays: nothing is sent", gain_connected, 2.0f, 0.125f},
      {"a connected pitch beside three constants: the gain is not sent", pitch_connected, 4.0f,
       0.125f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NE(BuildSource(title::kOpcodeSource1, "long", c.in), nullptr);
    probe()->values[0] = 2.0f;
    probe()->values[1] = 1.0f;  // one octave up
    Tick();
    EXPECT_NEAR(ramp()->input_value, 0.75f * 2.0f, 1e-6);
    EXPECT_NEAR(ramp()->target_gain, 2.0f * level, 1e-6);
    ramp()->target_gain = 0.125f;
    ramp()->input_value = 0.5f;
    Tick();
    EXPECT_EQ(ramp()->target_gain, 0.125f) << "no input moved";
    EXPECT_EQ(ramp()->input_value, 0.5f) << "no input moved";
    probe()->values[0] = c.moved_gain;
    Tick();
    EXPECT_NEAR(ramp()->target_gain, c.third_gain, 1e-6);
    EXPECT_EQ(ramp()->input_value, 0.5f) << "the rate's inputs did not move";
    Reset();
  }
}

TEST_F(PlainSource, StartFrameOfAnOffset) {
  struct Case {
    float offset;
    uint32_t frames;
    uint32_t frame;
  };
  const Case cases[] = {
      {0.0f, 1000, 0},   {0.5f, 1000, 500},  {1.0f, 1000, 1000}, {kNaN, 1000, 0},
      {0.999f, 3, 2},    {-0.5f, 100, 0xFFFFFFCEu},  // -50, low 32 bits
      {1.0e30f, 100, 0xFFFFFFFFu},                   // the largest 64-bit value's low bits
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset);
    EXPECT_EQ(title::source_start_frame(c.offset, c.frames), c.frame);
  }
}

TEST_F(PlainSource, PlayStartsAtTheOffsetAndAnOffsetAtTheEndPlaysNothing) {
  struct Case {
    float offset;
    bool plays;
    float progress;
  };
  const Case cases[] = {{0.0f, true, 0.0f}, {0.5f, true, 0.5f}, {1.0f, false, 0.0f},
                        {kNaN, true, 0.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset);
    PlainInputs in;
    in.start = From(0);  // an image holds no NaN constant: the offset comes from an op
    ASSERT_NE(BuildSource(title::kOpcodeSource1, "long", in, 0), nullptr);
    probe()->values[0] = c.offset;
    Play();
    // A start at the end is an end of data at once: the completion target fires all the same.
    EXPECT_EQ(probe()->events, c.plays ? 0 : 1);
    EXPECT_EQ(Port(1), c.plays ? 1.0f : 0.0f);
    EXPECT_EQ(title::source_ramp_is_running(ramp(), instance_), c.plays ? 1 : 0);
    EXPECT_FLOAT_EQ(title::source_reader_progress(reader()), c.progress);
    Reset();
  }
}

TEST_F(PlainSource, PlaysTheSampleDataAtUnitGainAfterTheFirstTick) {
  ASSERT_NE(BuildSource(title::kOpcodeSource1, "mono"), nullptr);
  Play();
  Tick();  // the gain glides up from silence over the first tick
  EXPECT_EQ(Output(1)[0], 0.0f);
  Tick();
  // Mono runs one sample behind: the second tick starts with frame 256 (value 256).
  for (uint32_t i : {0u, 1u, 100u, 255u}) {
    EXPECT_FLOAT_EQ(Output(1)[i], static_cast<float>(256 + i) / 32768.0f) << i;
  }
}

// A start k samples into its tick (a cue's place in its frame): silence before it, then the
// sound with its de-click glide rising from silence at the sound's first sample to the gain at
// the tick's end, and the sound at unit gain from the next tick on, k samples behind.
TEST_F(PlainSource, AStartInsideATickGlidesUpFromItsFirstSample) {
  for (const uint32_t k : {0u, 1u, 128u, 255u}) {
    SCOPED_TRACE(k);
    ASSERT_NE(BuildSource(title::kOpcodeSource2, "stereo"), nullptr);
    instance_->tick.start_offset = static_cast<uint16_t>(k);
    Play();
    instance_->tick.start_offset = 0;
    Tick();
    // The left channel's frame i is i + 1.
    for (const uint32_t n : {0u, k ? k - 1 : 0u, k, k + (256 - k) / 2, 255u}) {
      const float sound = n < k ? 0.0f : static_cast<float>(n - k + 1) / 32768.0f;
      const float gain = n < k ? 0.0f : static_cast<float>(n - k) / static_cast<float>(256 - k);
      EXPECT_NEAR(Output(1, 0)[n], sound * gain, 1e-8f) << "sample " << n;
    }
    Tick();
    EXPECT_FLOAT_EQ(Output(1, 0)[0], static_cast<float>(256 - k + 1) / 32768.0f);
    Reset();
  }
}

TEST_F(PlainSource, StereoPlaysBothChannels) {
  ASSERT_NE(BuildSource(title::kOpcodeSource2, "stereo"), nullptr);
  Play();
  Tick(2);
  EXPECT_FLOAT_EQ(Output(1, 0)[10], static_cast<float>(256 + 11) / 32768.0f);
  EXPECT_FLOAT_EQ(Output(1, 1)[10], static_cast<float>(2 * (256 + 11)) / 32768.0f);
}

TEST_F(PlainSource, AChannelMismatchBuildsNoReader) {
  AudioPrintCapture capture;
  ASSERT_NE(BuildSource(title::kOpcodeSource2, "mono"), nullptr);
  EXPECT_EQ(reader(), nullptr);
  EXPECT_GE(capture.null_errors(), 1) << "the channel check is reported";
  Play();
  Tick(2);
  EXPECT_EQ(Port(1), 0.0f);
}

TEST_F(PlainSource, PlayingFlagRestartAndStop) {
  ASSERT_NE(BuildSource(title::kOpcodeSource1, "long"), nullptr);
  EXPECT_EQ(Port(0), title::kFloorValue);
  EXPECT_EQ(Port(1), 0.0f);
  Play();
  Tick(4);
  EXPECT_EQ(Port(1), 1.0f);
  EXPECT_GT(Port(0), 0.0f);
  // A play while playing starts again from the offset; the flag stays.
  Play();
  EXPECT_EQ(title::source_reader_progress(reader()), 0.0f);
  EXPECT_EQ(Port(1), 1.0f);
  Stop();
  EXPECT_EQ(Port(1), 0.0f);
  Tick();
  for (uint32_t i = 0; i < 256; i += 51) EXPECT_EQ(Heard(1)[i], 0.0f);
}

TEST_F(PlainSource, EndOfDataTriggersTheCompletionTargetOnceAndClearsTheFlag) {
  for (uint32_t opcode : {title::kOpcodeSource2, title::kOpcodeSource1}) {
    SCOPED_TRACE(opcode);
    ASSERT_NE(BuildSource(opcode, opcode == title::kOpcodeSource2 ? "stereo" : "mono", {}, 0),
              nullptr);
    Play();
    Tick(6);  // 600 frames end in the third tick
    EXPECT_EQ(probe()->events, 1);
    EXPECT_EQ(Port(1), 0.0f);
    EXPECT_FALSE(title::source_ramp_is_running(ramp(), instance_));
    // A later play starts again.
    Play();
    EXPECT_EQ(Port(1), 1.0f);
    Reset();
  }
}

TEST_F(PlainSource, ACompletionTargetThatTakesNoTriggersIsReportedNotTriggered) {
  struct Case {
    uint32_t opcode;
    bool assertion;  // the mono source asserts, the stereo one prints a debug line
  };
  for (const Case& c : {Case{title::kOpcodeSource2, false}, Case{title::kOpcodeSource1, true}}) {
    SCOPED_TRACE(c.opcode);
    ImageBuilder b("g");
    ProbeOp(b);
    Plain(b, c.opcode, c.opcode == title::kOpcodeSource2 ? "stereo" : "mono", {}, 2);
    DestinationOp(b, 1);  // flags 0: takes no triggers
    ASSERT_NE(Build(b), nullptr);
    AudioPrintCapture capture;
    Play();
    Tick(6);
    EXPECT_EQ(capture.null_errors(), c.assertion ? 1 : 0);
    EXPECT_EQ(capture.debug().size(), c.assertion ? 0u : 1u);
    EXPECT_EQ(Port(1), 0.0f) << "the flag drops all the same";
    Reset();
  }
}

TEST_F(PlainSource, NoCompletionTargetStillDropsTheFlag) {
  ASSERT_NE(BuildSource(title::kOpcodeSource1, "mono"), nullptr);
  Play();
  Tick(6);
  EXPECT_EQ(probe()->events, 0);
  EXPECT_EQ(Port(1), 0.0f);
}

TEST_F(PlainSource, ALoopingSampleNeverEnds) {
  ASSERT_NE(BuildSource(title::kOpcodeSource1, "loop", {}, 0), nullptr);
  Play();
  Tick(10);  // 2,560 frames of a 600-frame loop
  EXPECT_EQ(probe()->events, 0);
  EXPECT_EQ(Port(1), 1.0f);
  EXPECT_NE(Output(1)[128], 0.0f);
}

TEST_F(PlainSource, PitchOfOneOctavePlaysTwiceAsFast) {
  PlainInputs in;
  in.pitch = K(1.0f);
  ASSERT_NE(BuildSource(title::kOpcodeSource1, "long", in), nullptr);
  Play();
  Tick(10);
  // The play refreshes the rate before it starts: 10 ticks of 512 frames from the first.
  EXPECT_NEAR(title::source_reader_progress(reader()), 5120.0f / kLongFrames, 2.0f / kLongFrames);
}

TEST_F(PlainSource, BadPortsAreReported) {
  ASSERT_NE(BuildSource(title::kOpcodeSource1, "mono"), nullptr);
  AudioPrintCapture capture;
  EXPECT_EQ(Port(2), title::kFloorValue);
  graph_->op(1)->command(instance_, 2);
  EXPECT_EQ(capture.null_errors(), 2);
  EXPECT_EQ(Port(1), 0.0f) << "port 2 changes nothing";
}

TEST_F(PlainSource, DestinationsBindTheRampInputs) {
  // Op 2 is the destination; ops past the count are reported and skipped.
  struct Case {
    const char* what;
    uint32_t opcode;
    std::vector<uint32_t> destinations;
    std::vector<int32_t> slots;  // kernel type bound to each ramp input
  };
  const int32_t k = static_cast<int32_t>(kDestinationKernel);
  const Case cases[] = {
      {"stereo {-1, d}: input 1 only", title::kOpcodeSource2, {kNoIndex, 2}, {-1, k}},
      {"mono {-1, d}: from input 0, one per channel", title::kOpcodeSource1, {kNoIndex, 2},
       {k, k}},
      {"mono, more channels than inputs: bounded", title::kOpcodeSource1, {2}, {k}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AudioPrintCapture capture;
    ASSERT_NE(BuildSource(c.opcode, c.opcode == title::kOpcodeSource2 ? "stereo" : "mono", {},
                          kNoIndex, c.destinations, true),
              nullptr);
    const title::KernelSlot* slots = title::op_state_kernel_slots(&ramp()->base);
    ASSERT_EQ(ramp()->base.kernel_slot_count, c.slots.size());
    for (size_t i = 0; i < c.slots.size(); ++i) EXPECT_EQ(slots[i].type, c.slots[i]) << i;
    Reset();
  }
}

TEST_F(PlainSource, StoppingTheInstanceStopsItsSources) {
  ASSERT_NE(BuildSource(title::kOpcodeSource1, "long"), nullptr);
  graph_->graph_start_instance(instance_);
  Render();
  Play();
  EXPECT_EQ(Port(1), 1.0f);
  graph_->graph_stop_instance(instance_);
  Render();
  EXPECT_EQ(Port(1), 0.0f);
  EXPECT_FALSE(title::source_ramp_is_running(ramp(), instance_));
  instance_ = nullptr;  // the manager collects it
}

}  // namespace
}  // namespace prismora::test

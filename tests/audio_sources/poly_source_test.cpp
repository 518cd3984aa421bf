// The polyphonic sources (53 stereo, 52 mono): layout, voices started in turn, the active-voice
// count, the completion trigger per voice, the output object and the refused records.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <string>
#include <vector>

#include "audio/cues/cue_engine.h"
#include "audio/graph/interface_ops.h"
#include "audio/graph/mc_state.h"
#include "audio/nodes/script_op.h"
#include "audio/sources/source_ramp.h"
#include "tests/audio/audio_hooks.h"
#include "tests/audio_sources/source_fixture.h"

namespace prismora::test {
namespace {

using title::kNoIndex;
using title::PolySampleSourceOp;

class PolySource : public SourceFixture {
 protected:
  // Probe (op 0), then the poly source (op 1): voices, entry, completion target, destinations.
  PolySampleSourceOp* BuildPoly(uint32_t opcode, const std::string& entry, uint32_t voices,
                                uint32_t done = kNoIndex, std::vector<uint32_t> destinations = {}) {
    ImageBuilder b("g");
    ProbeOp(b);
    std::vector<uint32_t> words =
        Cat({{b.text("src"), b.text(entry), voices}, K(0.0f), K(1.0f), K(0.0f), K(1.0f),
             {done, static_cast<uint32_t>(destinations.size())}});
    words.insert(words.end(), destinations.begin(), destinations.end());
    b.named(opcode, "poly", words);
    if (!Build(b)) return nullptr;
    return op<PolySampleSourceOp>(1);
  }
  PolySampleSourceOp* poly() { return op<PolySampleSourceOp>(1); }
  void Play() { poly()->command(instance_, title::kSourcePortPlay); }
  void Stop() { poly()->command(instance_, title::kSourcePortStop); }
  float Count() { return poly()->value(instance_, 1); }
  // The voices whose ramp runs, as a bit set.
  uint32_t Running() {
    uint32_t bits = 0;
    for (uint32_t v = 0; v < poly()->voices(); ++v) {
      if (title::source_ramp_is_running(poly()->ramp(instance_, v), instance_)) bits |= 1u << v;
    }
    return bits;
  }
};

TEST_F(PolySource, LayoutOfVoicesMixerAndRamps) {
  const uint32_t reader = title::source_reader_size(title::kSourceKindPcm);
  struct Case {
    const char* what;
    uint32_t opcode, voices, destinations, bytes;
    bool mixer;
  };
  const Case cases[] = {
      // 4 readers, a mixing state of 4 inputs of 2 x 2 gains and 2 outputs (240), 4 ramps.
      {"four stereo voices, two destinations", title::kOpcodePolySource2, 4, 2,
       4 * reader + 240 + 4 * 96, true},
      {"one voice: no mixing state", title::kOpcodePolySource2, 1, 2, reader + 96, false},
      {"two mono voices, no destination", title::kOpcodePolySource1, 2, 0,
       2 * reader + title::op_state_size(2, 1, 1, 0) + 2 * 80, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string entry = c.opcode == title::kOpcodePolySource2 ? "stereo" : "mono";
    std::vector<uint32_t> destinations(c.destinations, kNoIndex);
    ASSERT_NE(BuildPoly(c.opcode, entry, c.voices, kNoIndex, destinations), nullptr);
    EXPECT_EQ(graph_->state_area_size() - poly()->reader_offset(), c.bytes);
    EXPECT_EQ(poly()->mixer(instance_) != nullptr, c.mixer);
    const uint32_t output = poly()->state_offset();
    EXPECT_EQ(title::op_state_at(&instance_->tick, output)->kind,
              c.mixer ? title::kStateKindMultiChannel : title::kStateKindRamp);
    Reset();
  }
}

TEST_F(PolySource, StereoVoicesPassStraightThroughTheMixer) {
  ASSERT_NE(BuildPoly(title::kOpcodePolySource2, "stereo", 4), nullptr);
  title::MultiChannelOpState* mc = poly()->mixer(instance_);
  ASSERT_NE(mc, nullptr);
  ASSERT_EQ(mc->input_count, 4);
  const float* target = title::mc_state_target(mc);
  for (uint32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(title::mc_state_inputs(mc)[i].offset,
              reinterpret_cast<uint8_t*>(poly()->ramp(instance_, i)) - instance_->state_area);
    const float* g = target + 4 * i;
    EXPECT_EQ(g[0], 1.0f);
    EXPECT_EQ(g[1], 0.0f);
    EXPECT_EQ(g[2], 0.0f);
    EXPECT_EQ(g[3], 1.0f);
  }
}

TEST_F(PolySource, PlaysTakeTheVoicesInTurnAndCountTheIdleOnesTheyStart) {
  struct Step {
    char event;  // p play, s stop
    uint32_t running;
    float count;
  };
  struct Case {
    const char* what;
    std::vector<Step> steps;
  };
  const Case cases[] = {
      {"five plays: 0, 1, 2, 3, then 0 again",
       {{'p', 0b0001, 1}, {'p', 0b0011, 2}, {'p', 0b0111, 3}, {'p', 0b1111, 4}, {'p', 0b1111, 4}}},
      {"a stop after two plays, then a play takes voice 2",
       {{'p', 0b0001, 1}, {'p', 0b0011, 2}, {'s', 0, 0}, {'p', 0b0100, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NE(BuildPoly(title::kOpcodePolySource1, "long", 4), nullptr);
    for (const Step& s : c.steps) {
      if (s.event == 'p') Play();
      if (s.event == 's') Stop();
      Tick();
      EXPECT_EQ(Running(), s.running);
      EXPECT_EQ(Count(), s.count);
    }
    Reset();
  }
}

TEST_F(PolySource, TheFifthPlayRestartsVoiceZeroFromItsStart) {
  ASSERT_NE(BuildPoly(title::kOpcodePolySource1, "long", 4), nullptr);
  for (int i = 0; i < 4; ++i) {
    Play();
    Tick();
  }
  EXPECT_GT(title::source_reader_progress(poly()->reader(instance_, 0)), 0.0f);
  Play();
  EXPECT_EQ(title::source_reader_progress(poly()->reader(instance_, 0)), 0.0f);
  EXPECT_GT(title::source_reader_progress(poly()->reader(instance_, 1)), 0.0f);
}

TEST_F(PolySource, EveryVoiceThatEndsTriggersTheTargetAndLeavesTheCount) {
  ASSERT_NE(BuildPoly(title::kOpcodePolySource1, "mono", 4, 0), nullptr);
  Play();
  Tick();
  Play();
  EXPECT_EQ(Count(), 2.0f);
  Tick(6);
  EXPECT_EQ(op<Probe>(0)->events, 2);
  EXPECT_EQ(Count(), 0.0f);
  EXPECT_EQ(Running(), 0u);
}

TEST_F(PolySource, TheCountNeverWrapsBelowZero) {
  ASSERT_NE(BuildPoly(title::kOpcodePolySource1, "mono", 2), nullptr);
  Play();
  Stop();
  // An end reported after the stop reset the count (the voice had already reached its end).
  poly()->source_end_of_data(instance_);
  EXPECT_EQ(Count(), 0.0f);
}

TEST_F(PolySource, ProgressFollowsTheLatestVoiceAndFallsBackAtItsEnd) {
  ASSERT_NE(BuildPoly(title::kOpcodePolySource1, "mono", 2), nullptr);
  EXPECT_EQ(poly()->value(instance_, 0), title::kFloorValue);
  Play();
  Tick();
  Tick();
  const float p = poly()->value(instance_, 0);
  EXPECT_GT(p, 0.0f);
  EXPECT_LT(p, 1.0f);
  Tick(4);
  EXPECT_EQ(poly()->value(instance_, 0), title::kFloorValue);
}

TEST_F(PolySource, OverlappingVoicesSum) {
  ASSERT_NE(BuildPoly(title::kOpcodePolySource1, "long", 2), nullptr);
  Play();
  Tick(3);  // voice 0 one frame behind 512..767, at unit gain in the mixer from the second frame
  const float one = Output(1)[100];
  Play();
  Tick(2);  // voice 1 at frames 256..511 while voice 0 plays 1024..1279
  EXPECT_FLOAT_EQ(Output(1)[100], (1024.0f + 100.0f + 256.0f + 100.0f) / 32768.0f);
  EXPECT_FLOAT_EQ(one, (512.0f + 100.0f) / 32768.0f);
}

// A voice started k samples into a tick (a cue's place in its frame) renders k samples of
// silence, then exactly what a start at 0 renders, k samples later: across every tick boundary
// and through its end (600 frames), after which it stops.
TEST_F(PolySource, AVoiceStartedInsideATickIsTheStartAtZeroDelayedToTheSample) {
  constexpr int kTicks = 5;  // 600 frames plus the largest offset fit in four ticks
  constexpr uint32_t kSamples = kTicks * title::kAudioBlockSamples;
  struct Entry {
    const char* entry;
    uint32_t opcode, channels;
  };
  const Entry entries[] = {{"mono", title::kOpcodePolySource1, 1},
                           {"stereo", title::kOpcodePolySource2, 2}};
  // Each channel's samples over kTicks ticks, the voice started at `offset`.
  auto play = [&](const Entry& e, uint32_t offset) {
    std::vector<std::vector<float>> heard(e.channels);
    if (!BuildPoly(e.opcode, e.entry, 1)) return heard;
    Tick();  // the gain settles at its target: every tick after plays at unit gain
    instance_->tick.start_offset = static_cast<uint16_t>(offset);
    Play();
    instance_->tick.start_offset = 0;
    for (int t = 0; t < kTicks; ++t) {
      Tick();
      for (uint32_t c = 0; c < e.channels; ++c) {
        heard[c].insert(heard[c].end(), Heard(1, c), Heard(1, c) + title::kAudioBlockSamples);
      }
    }
    EXPECT_EQ(Running(), 0u) << "the voice stops once its last samples are out";
    Reset();
    return heard;
  };
  for (const Entry& e : entries) {
    const std::vector<std::vector<float>> at_zero = play(e, 0);
    ASSERT_EQ(at_zero.size(), e.channels);
    ASSERT_TRUE(std::any_of(at_zero[0].begin(), at_zero[0].begin() + title::kAudioBlockSamples,
                            [](float v) { return v != 0.0f; }))
        << e.entry << ": a start at 0 sounds in its tick";
    for (const uint32_t offset : {0u, 1u, 128u, 255u}) {
      SCOPED_TRACE(std::string(e.entry) + " at " + std::to_string(offset));
      const std::vector<std::vector<float>> late = play(e, offset);
      ASSERT_EQ(late.size(), e.channels);
      for (uint32_t c = 0; c < e.channels; ++c) {
        uint32_t wrong = 0, first_wrong = kSamples;
        for (uint32_t n = 0; n < kSamples; ++n) {
          const float expected = n < offset ? 0.0f : at_zero[c][n - offset];
          if (late[c][n] != expected && wrong++ == 0) first_wrong = n;
        }
        EXPECT_EQ(wrong, 0u) << "channel " << c << ", first at sample " << first_wrong;
      }
    }
  }
}

// A player's voices at rest are passed over as a whole until a play, a stop, a changed rate or
// gain or a hold's edge wakes them. The same plays heard with the rest forgotten before every
// tick (the mix then runs in full) must give the same sound, gains, counts and progress, bit
// for bit.
TEST_F(PolySource, VoicesAtRestSoundAsTheFullMixBitForBit) {
  enum What { kPlay, kStop, kGain, kPitch, kHoldReleased };
  struct Event {
    int tick;
    What what;
    float value = 0.0f;
    uint16_t offset = 0;  // a play's first sample inside its tick
  };
  struct Case {
    const char* what;
    const char* entry;
    uint32_t voices;
    std::vector<Event> events;
  };
  constexpr int kTicks = 24;
  const Case cases[] = {
      {"silence throughout", "stereo", 4, {}},
      {"a play after long rest, at its tick's first sample", "mono", 3, {{20, kPlay}}},
      {"a play inside its tick after rest", "stereo", 2, {{12, kPlay, 0.0f, 77}}},
      {"a gain moved while at rest, then a play", "mono", 4, {{5, kGain, 0.25f}, {9, kPlay}}},
      {"a gain moved to -0.0 while at rest", "mono", 2, {{4, kGain, -0.0f}, {8, kPlay}}},
      {"a rate moved while at rest, then a play", "long", 2, {{4, kPitch, 0.5f}, {8, kPlay}}},
      {"a tail into rest, then a play", "mono", 2, {{1, kPlay}, {16, kPlay, 0.0f, 255}}},
      {"a stop and a hold let go while at rest, then a play", "stereo", 3,
       {{3, kStop}, {5, kHoldReleased}, {7, kPlay}}},
      {"voices of which one wakes while the others end", "mono", 4,
       {{1, kPlay}, {2, kPlay}, {11, kPlay, 0.0f, 30}, {12, kGain, 0.5f}}},
  };
  // Every tick: the samples heard, the count and progress, every voice's gains and bytes, the
  // mix's gains; and whether the voices were at rest before any tick.
  auto run = [&](const Case& c, bool forget_rest, bool* rested) {
    std::vector<uint32_t> trace;
    const bool stereo = std::string(c.entry) == "stereo";
    ImageBuilder b("g");
    ProbeOp(b);
    // Pitch from the probe's port 0, gain from its port 1.
    b.named(stereo ? title::kOpcodePolySource2 : title::kOpcodePolySource1, "poly",
            Cat({{b.text("src"), b.text(c.entry), c.voices}, From(0, 0), K(1.0f), K(0.0f),
                 From(0, 1), {kNoIndex, 0}}));
    if (!Build(b)) return trace;
    Probe* probe = op<Probe>(0);
    probe->values[1] = 1.0f;
    for (int t = 0; t < kTicks; ++t) {
      if (poly()->block(instance_)->at_rest) *rested = true;
      if (forget_rest) poly()->block(instance_)->at_rest = 0;
      for (const Event& e : c.events) {
        if (e.tick != t) continue;
        switch (e.what) {
          case kPlay:
            instance_->tick.start_offset = e.offset;
            Play();
            instance_->tick.start_offset = 0;
            break;
          case kStop: Stop(); break;
          case kGain: probe->values[1] = e.value; break;
          case kPitch: probe->values[0] = e.value; break;
          case kHoldReleased: instance_->tick.hold_released = 1; break;
        }
      }
      Tick();
      instance_->tick.hold_released = 0;
      for (uint32_t k = 0; k < (stereo ? 2u : 1u); ++k) {
        for (uint32_t n = 0; n < title::kAudioBlockSamples; ++n) {
          trace.push_back(std::bit_cast<uint32_t>(Heard(1, k)[n]));
        }
      }
      trace.push_back(std::bit_cast<uint32_t>(Count()));
      trace.push_back(std::bit_cast<uint32_t>(poly()->value(instance_, 0)));
      for (uint32_t v = 0; v < c.voices; ++v) {
        const title::RampState* r = poly()->ramp(instance_, v);
        for (const float g : {r->last_gain, r->current_gain, r->target_gain, r->input_value}) {
          trace.push_back(std::bit_cast<uint32_t>(g));
        }
        trace.push_back(r->base.active | r->input_active << 8 | r->start_offset << 16);
      }
      title::MultiChannelOpState* mc = poly()->mixer(instance_);
      const uint32_t gains = uint32_t{mc->input_count} * mc->channels * mc->outputs;
      for (uint32_t g = 0; g < gains; ++g) {
        trace.push_back(std::bit_cast<uint32_t>(title::mc_state_current(mc)[g]));
        trace.push_back(std::bit_cast<uint32_t>(title::mc_state_target(mc)[g]));
      }
    }
    Reset();
    return trace;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bool rested = false, never = false;
    const std::vector<uint32_t> skipping = run(c, false, &rested);
    const std::vector<uint32_t> full = run(c, true, &never);
    ASSERT_FALSE(full.empty());
    EXPECT_TRUE(rested) << "the voices came to rest at some tick";
    EXPECT_TRUE(skipping == full);
  }
}

// A bank's cue: cue -> script -> source, the control frames every second tick. A cue whose
// request arrives on either tick starts its voice in that tick, at its first sample without a
// real-time output, rather than on the off tick waiting for the next control frame.
TEST_F(PolySource, ACueStartsItsVoiceInTheTickItsRequestArrives) {
  ImageBuilder b("g");
  ProbeOp(b);
  b.named(title::kOpcodePolySource1, "poly",
          Cat({{b.text("src"), b.text("long"), 1}, K(0.0f), K(1.0f), K(0.0f), K(1.0f),
               {kNoIndex, 0}}));
  b.named(title::kOpcodeScript, "play",
          {0, 4, title::kScriptSendCommand, 1, title::kSourcePortPlay, title::kScriptStop});
  b.named(title::kOpcodeCue, "shot", {2});
  const std::vector<uint8_t> bytes = b.bytes();
  graph_ = manager_->graph_manager_load_image(bytes.data(), static_cast<uint32_t>(bytes.size()),
                                              "bank", &table_, title::kBankTickDivider);
  ASSERT_NE(graph_, nullptr);
  instance_ = graph_->graph_create_instance();
  ASSERT_EQ(manager_->graph_manager_start_instance(instance_), 1u);
  Render();
  for (const bool control_tick : {true, false}) {
    SCOPED_TRACE(control_tick ? "on a control tick" : "between control ticks");
    if ((engine_->tick_counter() % title::kBankTickDivider == 0) != control_tick) Render();
    ASSERT_EQ(title::engine_post_trigger(op<title::CueOp>(3), instance_), 1u);
    Render();
    EXPECT_TRUE(title::source_ramp_is_running(poly()->ramp(instance_, 0), instance_));
    EXPECT_FLOAT_EQ(title::source_reader_progress(poly()->reader(instance_, 0)),
                    256.0f / kLongFrames)
        << "the voice played the whole tick";
    Stop();
  }
  ASSERT_EQ(manager_->graph_manager_stop_instance(instance_), 1u);
  Render();
  engine_->audio_engine_update();
  instance_ = nullptr;
}

TEST_F(PolySource, RecordsWithoutVoicesOrWithMoreThanEightDestinationsAreRefused) {
  AudioPrintCapture capture;
  EXPECT_EQ(BuildPoly(title::kOpcodePolySource1, "mono", 0), nullptr);
  Reset();
  EXPECT_EQ(BuildPoly(title::kOpcodePolySource1, "mono", 2, kNoIndex,
                      std::vector<uint32_t>(9, kNoIndex)),
            nullptr);
}

TEST_F(PolySource, DestinationsBindTheOutputObject) {
  for (uint32_t voices : {1u, 3u}) {
    SCOPED_TRACE(voices);
    ImageBuilder b("g");
    ProbeOp(b);
    b.named(title::kOpcodePolySource1, "poly",
            Cat({{b.text("src"), b.text("mono"), voices}, K(0.0f), K(1.0f), K(0.0f), K(1.0f),
                 {kNoIndex, 2, kNoIndex, 2}}));
    DestinationOp(b, 1);
    ASSERT_NE(Build(b), nullptr);
    const title::OpStateBase* output = title::op_state_at(&instance_->tick, poly()->state_offset());
    ASSERT_EQ(output->kernel_slot_count, 2);
    const title::KernelSlot* slots =
        title::op_state_kernel_slots(const_cast<title::OpStateBase*>(output));
    EXPECT_EQ(slots[0].type, -1);
    EXPECT_EQ(slots[1].type, static_cast<int32_t>(kDestinationKernel));
    Reset();
  }
}

}  // namespace
}  // namespace prismora::test

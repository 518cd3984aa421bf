// The sample-set source (54): layout with its reader and ramp tables, the selection, voices in
// turn per play, plays that wait for the next update, stops, value ports, completion and the
// refused records.
#include <gtest/gtest.h>

#include <cmath>

#include "audio/graph/mc_state.h"
#include "audio/sources/source_ramp.h"
#include "tests/audio/audio_hooks.h"
#include "tests/audio_sources/source_fixture.h"
#include "tools/samplec/samplec.h"

namespace prismora::test {
namespace {

using title::kNoIndex;
using title::SampleSetSourceOp;

// Builds a graph of a probe and a sample-set source, then drives the source by hand. A test sets
// the selection through the probe, sends a play or stop command, and ticks the instance, since a
// play takes effect in the next update. Results are read from the ramp of each sample and voice
// pair, the value ports, the output blocks and the probe's event count. The accessors go through
// the fixture's current graph, so BuildSet must succeed before they are used.
class SampleSet : public SourceFixture {
 protected:
  // Probe (op 0), then the set (op 1) over entries of `set`; the selection is probe port 0.
  SampleSetSourceOp* BuildSet(const std::vector<std::string>& entries, uint32_t voices,
                              uint32_t destinations = 0, uint32_t done = kNoIndex,
                              const std::string& set = "src") {
    // The word order is the record's layout: voices, set name and entry count, then the input
    // triples, the completion target and destination count, the destination indices, and the entry
    // names last.
    ImageBuilder b("g");
    ProbeOp(b);
    std::vector<uint32_t> words =
        Cat({{voices, b.text(set), static_cast<uint32_t>(entries.size())}, From(0, 0), K(0.0f),
             K(1.0f), K(0.0f), K(1.0f), {done, destinations}});
    // Unconnected destinations still count, so a test can size the tables without building
    // destination ops.
    words.insert(words.end(), destinations, kNoIndex);
    for (const std::string& e : entries) words.push_back(b.text(e));
    b.named(title::kOpcodeSampleSet, "set", words);
    if (!Build(b)) return nullptr;
    return op<SampleSetSourceOp>(1);
  }
  SampleSetSourceOp* set() { return op<SampleSetSourceOp>(1); }
  // Changes only the probe's output; nothing starts until Play is sent.
  void Select(float x) { op<Probe>(0)->values[0] = x; }
  void Play() { set()->command(instance_, title::kSourcePortPlay); }
  void Stop() { set()->command(instance_, title::kSourcePortStop); }
  float Count() { return set()->value(instance_, 1); }
  bool Running(uint32_t sample, uint32_t voice) {
    return title::source_ramp_is_running(set()->ramp(instance_, sample, voice), instance_) != 0;
  }
};

TEST_F(SampleSet, SelectionTruncatesSaturatesAndWrapsModuloTheCount) {
  struct Case {
    float x;
    uint32_t n, sample;
  };
  // Negative values wrap as unsigned 32-bit numbers: -1 becomes 4294967295, which leaves 3 modulo
  // 4 but 0 modulo 3. NaN and -1e10 both give 2 modulo 3, matching 2^31.
  const Case cases[] = {
      {0.0f, 3, 0},  {2.9f, 3, 2}, {5.0f, 3, 2},  {-1.0f, 4, 3}, {-1.0f, 3, 0},
      {-3.0f, 4, 1}, {kNaN, 3, 2}, {1e10f, 3, 1},  // 2^31 - 1 modulo 3
      {-1e10f, 3, 2}, {0.0f, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << " of " << c.n);
    EXPECT_EQ(title::sample_set_selection(c.x, c.n), c.sample);
  }
}

TEST_F(SampleSet, LayoutHoldsTheTablesReadersMixerAndRamps) {
  const uint32_t pcm = title::source_reader_size(title::kSourceKindPcm);
  // Two PCM samples, four voices, two destinations: tables of 16 bytes, eight readers, a mixing
  // state of eight 1 x 1 inputs and two outputs (208), eight ramps for two inputs (96 each).
  ASSERT_NE(BuildSet({"mono", "long"}, 4, 2), nullptr);
  EXPECT_EQ(title::op_state_size(8, 1, 1, 2), 208u);
  // Everything from the reader table to the end of the state area is summed, so a change in any
  // part's size or padding shows up here.
  EXPECT_EQ(graph_->state_area_size() - set()->reader_table_offset(),
            16 + 8 * pcm + 208 + 16 + 8 * 96);
  title::MultiChannelOpState* mc = set()->mixer(instance_);
  ASSERT_NE(mc, nullptr);
  EXPECT_EQ(mc->input_count, 8);
  EXPECT_EQ(title::mc_state_target(mc)[5], 1.0f);
  // The op's state offset must point at the mixer, not at the reader table that precedes it.
  EXPECT_EQ(set()->state_offset(), static_cast<uint32_t>(reinterpret_cast<uint8_t*>(mc) -
                                                        instance_->state_area));
}

TEST_F(SampleSet, SamplesOfEveryKindGetTheirOwnReaders) {
  WriteFile(dir_ / "kinds.txt",
            "set kinds\n"
            "entry pcm pcm synth \"sine 440 0.1\"\n"
            "entry adpcm adpcm synth \"sine 440 0.1\"\n"
            "entry opus opus synth \"sine 440 0.1\" bitrate 64k\n");
  std::string error;
  ASSERT_TRUE(samplec::CompileSets({(dir_ / "kinds.txt").string()}, dir_.path().string(), &error))
      << error;
  ASSERT_NE(BuildSet({"pcm", "adpcm", "opus"}, 1, 1, 0, "kinds"), nullptr);
  const uint32_t readers = title::source_reader_size(title::kSourceKindPcm) +
                           title::source_reader_size(title::kSourceKindCursor) +
                           title::source_reader_size(title::kSourceKindFilter);
  // Three samples with one voice need 24 bytes per table, three readers and three ramps; with one
  // destination a ramp takes 80 bytes.
  EXPECT_EQ(graph_->state_area_size() - set()->reader_table_offset(),
            24 + readers + title::op_state_size(3, 1, 1, 1) + 24 + 3 * 80);
  for (uint32_t k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    ASSERT_NE(set()->reader(instance_, k, 0), nullptr);
    Select(static_cast<float>(k));
    Play();
    Tick(2);
    EXPECT_TRUE(Running(k, 0));
    float energy = 0.0f;
    for (uint32_t i = 0; i < 256; ++i) energy += Output(1)[i] * Output(1)[i];
    EXPECT_GT(energy, 0.01f) << "the selected sample sounds";
    Tick(30);  // 0.1 s ends within 19 ticks
    // The probe is op 0, the completion target, and its count is never cleared, so it reads 1, 2
    // and 3 over the loop.
    EXPECT_EQ(op<Probe>(0)->events, static_cast<int>(k + 1)) << "every kind reports its end";
    EXPECT_FALSE(Running(k, 0));
  }
}

TEST_F(SampleSet, PlaysTakeTheNextVoiceOfTheSelectedSample) {
  ASSERT_NE(BuildSet({"long", "long", "long"}, 2), nullptr);
  struct Step {
    float selection;
    uint32_t sample, voice;
  };
  // The voice counter is the op's: it moves on whichever sample a play selects.
  const Step steps[] = {{0.0f, 0, 0}, {2.0f, 2, 1}, {5.0f, 2, 0}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.selection);
    Select(s.selection);
    Play();
    EXPECT_FALSE(Running(s.sample, s.voice)) << "a play waits for the next update";
    Tick();
    EXPECT_TRUE(Running(s.sample, s.voice));
  }
  // The count covers the whole set, so it can exceed the two voices per sample; the long entries
  // are all still playing.
  EXPECT_EQ(Count(), 3.0f);
}

TEST_F(SampleSet, PendingPlaysAndStops) {
  struct Case {
    const char* what;
    const char* events;  // between two updates, with one voice already playing
    float count;         // voices playing after the second update
  };
  const Case cases[] = {
      {"two plays before an update start one voice", "pp", 2.0f},
      {"a play then a stop: the stop silences, the pending play still starts one", "ps", 1.0f},
      {"a stop alone", "s", 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The probe's value stays 0, so every play here picks sample 0. A new graph per case also
    // restarts the voice counter.
    ASSERT_NE(BuildSet({"long", "long"}, 2), nullptr);
    Play();
    Tick();
    for (const char* e = c.events; *e; ++e) {
      if (*e == 'p') Play();
      if (*e == 's') Stop();
    }
    Tick();
    EXPECT_EQ(Count(), c.count);
    Reset();
  }
}

TEST_F(SampleSet, ValuePortsAndAOneSampleSet) {
  ASSERT_NE(BuildSet({"mono", "long", "mono"}, 1), nullptr);
  // Port 0 gives the number of samples, port 1 the voices playing; port 2 returns the floor value
  // and reports one error.
  EXPECT_EQ(set()->value(instance_, 0), 3.0f);
  EXPECT_EQ(Count(), 0.0f);
  AudioPrintCapture capture;
  EXPECT_EQ(set()->value(instance_, 2), title::kFloorValue);
  EXPECT_EQ(capture.null_errors(), 1);
  Reset();
  // One sample still plays: the selection is always 0.
  ASSERT_NE(BuildSet({"long"}, 1), nullptr);
  EXPECT_EQ(set()->value(instance_, 0), 1.0f);
  Play();
  Tick();
  EXPECT_TRUE(Running(0, 0));
}

TEST_F(SampleSet, EveryEndTriggersTheTargetAndTheCountFalls) {
  ASSERT_NE(BuildSet({"mono", "mono"}, 2, 0, 0), nullptr);
  Select(0.0f);
  Play();
  Tick();
  Select(1.0f);
  Play();
  Tick();
  // Checked one tick after the second play, because 600 frames last under three blocks of 256 and
  // the first voice would soon end.
  EXPECT_EQ(Count(), 2.0f);
  Tick(6);
  EXPECT_EQ(op<Probe>(0)->events, 2);
  EXPECT_EQ(Count(), 0.0f);
}

TEST_F(SampleSet, RecordsWithoutSamplesOrVoicesOrWithMoreThanEightDestinationsAreRefused) {
  AudioPrintCapture capture;
  // Each record breaks one rule only: no samples, no voices, then nine destinations. Reset comes
  // between them because Build overwrites the graph pointer without dropping the old graph.
  EXPECT_EQ(BuildSet({}, 2), nullptr);
  Reset();
  EXPECT_EQ(BuildSet({"mono"}, 0), nullptr);
  Reset();
  EXPECT_EQ(BuildSet({"mono"}, 1, 9), nullptr);
}

}  // namespace
}  // namespace prismora::test

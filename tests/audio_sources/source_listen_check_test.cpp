// The sources' listen check: content/audio/graphs/demo_sources.txt over the demo set, rendered
// offline the way `audio_render --image=... --dataset=...` renders it. Each class sounds when
// its cue asks, the plain chord's end starts the polyphonic source through its completion
// target, plays overlap, the sample set plays the kind the control picks, pitch moves by
// octaves, a stop silences, and two runs give the same samples. A compressed bed, in memory or
// streamed, follows its pitch input while it plays. Also: the assembler's text form of the
// source records round-trips, and its faults name the record.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "tests/audio/support/demo_image.h"
#include "tests/audio/support/player_support.h"
#include "tests/support/e2e.h"
#include "tools/aobjc/aobjc.h"
#include "tools/audio_render/audio_render.h"
#include "tools/samplec/samplec.h"

namespace prismora::audio_render {
namespace {

using prismora::test::Crossings;
using prismora::test::Rms;
using prismora::test::SnrDb;

// The left channel of a stretch.
std::vector<float> Left(const std::vector<float>& frames, double from, double seconds) {
  return prismora::test::StereoChannel(frames, 0, from, seconds);
}

TEST(SourceListenCheck, EveryClassPlaysItsCuesOverTheDemoSet) {
  test::TempDir dir;
  ASSERT_EQ(BuildDemoImage(dir.path(), "demo.txt", "demo_sources.txt", "sources.aobj"), "");
  std::string error;

  const std::string image_arg = "--image=" + (dir / "sources.aobj").string();
  const std::string data_arg = "--dataset=" + (dir / "data").string();
  std::vector<std::string> args = {image_arg,           data_arg,          "--out=x.wav",
                                   "--seconds=15",      "--cue=plain@0.2", "--cue=poly@4",
                                   "--cue=poly@4.256",  "--cue=poly@4.5",  "--control=pick=1@7",
                                   "--cue=set@7.2",     "--control=pitch=1@10",
                                   "--cue=plain@10.2",  "--cue=hush@10.8", "--control=pitch=0@11",
                                   "--cue=plain@12.2"};
  // The second burst's cue falls on a control frame (tick 798): the three bursts' chords then
  // meet in phase. A cue heard a tick sooner, where they all but cancel, would test the chord.
  Options options;
  const std::vector<float> frames = RenderArgs(args, &options, &error);
  ASSERT_FALSE(frames.empty()) << error;

  const double chord = Rms(Left(frames, 0.4, 1.0));
  EXPECT_GT(chord, 0.02) << "the plain source plays its chord";
  EXPECT_GT(Rms(Left(frames, 2.0, 0.8)), 0.01)
      << "the chord's end starts the polyphonic source through its completion target";
  EXPECT_LT(Rms(Left(frames, 3.6, 0.3)), 1e-4) << "silence once both have ended";
  EXPECT_GT(Rms(Left(frames, 4.6, 0.3)), 1.8 * Rms(Left(frames, 4.05, 0.15)))
      << "three overlapping voices play louder than one";
  EXPECT_GT(Rms(Left(frames, 7.4, 1.0)), 0.01) << "the sample set plays the picked ADPCM chord";
  EXPECT_GE(SnrDb(Left(frames, 12.25, 1.2), Left(frames, 0.25, 1.2)), 60.0)
      << "a later play of the plain source is the same chord";
  const int low = Crossings(Left(frames, 0.4, 0.3)), high = Crossings(Left(frames, 10.3, 0.3));
  EXPECT_NEAR(static_cast<double>(high) / low, 2.0, 0.1) << "pitch 1 plays an octave up";
  EXPECT_LT(Rms(Left(frames, 10.85, 0.2)), 1e-4) << "the stop silences within a tick";
  EXPECT_EQ(RenderOffline(options), frames) << "two runs give the same samples";
}

// A looping compressed bed whose pitch input follows a control: the same path a music bed of
// the title's banks would take. An octave up while it plays doubles its tone (its two-second
// loop then passes in one), an octave down halves it; a streamed bed keeps up at twice its rate.
TEST(SourceListenCheck, ACompressedBedFollowsItsPitchInputWhilePlaying) {
  const std::string graph =
      "graph bed\n"
      "control pitch default 0\n"
      "source1 bed set beds entry bed pitch pitch rate 1 level 0 gain 1 start 0 done -\n"
      "mix1 out source bed\n"
      "script run program send_command bed 0; stop\n"
      "cue play target run\n";
  const aobjc::Result assembled = aobjc::Assemble({{"bed.txt", graph}});
  ASSERT_TRUE(assembled.errors.empty()) << assembled.errors.front();
  for (const char* set : {"set beds", "set beds streamed"}) {
    SCOPED_TRACE(set);
    test::TempDir dir;
    test::WriteFile(dir / "beds.txt", std::string(set) +
                                          "\nentry bed opus synth \"gain 0.3; sine 500 2\" "
                                          "bitrate 64k loop 0 end\n");
    test::WriteFile(dir / "bed.aobj",
                    std::string(assembled.image.begin(), assembled.image.end()));
    std::string error;
    ASSERT_TRUE(samplec::CompileSets({(dir / "beds.txt").string()}, (dir / "data").string(),
                                     &error))
        << error;
    const std::vector<std::string> args = {
        "--image=" + (dir / "bed.aobj").string(), "--dataset=" + (dir / "data").string(),
        "--out=x.wav", "--seconds=3", "--cue=play@0", "--control=pitch=1@1",
        "--control=pitch=-1@2"};
    Options options;
    const std::vector<float> frames = RenderArgs(args, &options, &error);
    ASSERT_FALSE(frames.empty()) << error;
    struct Window {
      double from, hz;
    } windows[] = {{0.3, 500.0}, {1.3, 1000.0}, {2.3, 250.0}};
    for (const Window& w : windows) {
      EXPECT_NEAR(test::ZeroCrossingHz(Left(frames, w.from, 0.5)), w.hz, w.hz * 0.01)
          << "at " << w.from << " s";
    }
  }
}

TEST(SourceListenCheck, SourceRecordsRoundTripThroughTheirTextForm) {
  const aobjc::Result first =
      aobjc::Assemble({{"demo_sources.txt", DemoGraphText("demo_sources.txt")}});
  ASSERT_TRUE(first.errors.empty()) << first.errors.front();
  const aobjc::Listing listing = aobjc::Disassemble(first.image, "demo_sources.aobj");
  ASSERT_TRUE(listing.error.empty()) << listing.error;
  const aobjc::Result second = aobjc::Assemble({{"listing", listing.text}});
  ASSERT_TRUE(second.errors.empty()) << second.errors.front();
  EXPECT_EQ(second.image, first.image);
}

TEST(SourceListenCheck, FaultsInSourceRecordsNameTheRecord) {
  ExpectRecordFaults({
      {"source1 s set demo entry a pitch 0 rate 1 level 0 gain 1 start 0 done - dest nowhere",
       "unknown reference 'nowhere'"},
      {"source1 s set demo entry a pitch 0 rate 1 level 0 gain 1 start 0 done c", "no event kind"},
      {"source1 s set demo entry a pitch 0 rate 1 level 0 gain 1 done -", "missing field 'start'"},
      {"sampleset s voices 2 set demo select 0 pitch 0 rate 1 level 0 gain 1 done -",
       "missing field 'entry'"},
      {"poly1 s set demo entry a voices 2 pitch 0 rate nan level 0 gain 1 done -", "non-finite"},
  });
}

}  // namespace
}  // namespace prismora::audio_render

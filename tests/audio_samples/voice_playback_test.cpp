// Compressed voices: construction and the small operations, the double buffer's start,
// starvation and switches, positions, stereo layout, the end of the data, the rate ramp and
// resampling, the stream limit and the voice that only advances.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "audio/base/engine_core.h"
#include "audio/base/sample_globals.h"
#include "audio/base/stream_access.h"
#include "audio/engine/audio_output.h"
#include "audio/engine/engine_statistics.h"
#include "runtime/audio/decoder_stream.h"
#include "tests/audio/audio_hooks.h"
#include "tests/audio/support/player_support.h"
#include "tests/audio_samples/voice_fixture.h"
#include "tests/support/log_capture.h"

namespace prismora::test {
namespace {

using title::XmaBlockParams;
using title::XmaVoice;
namespace za = zev::audio;

class VoicePlayback : public ::testing::Test {
 protected:
  void SetUp() override {
    title::xma_deferred_releases().start();  // as the engine's start does
    title::g_output_period_counter = 0;
  }
};

// Takes every decoded frame the voice's stream holds, so the next service finds none.
void DrainDecoder(XmaVoice* v) {
  za::decoder_stream_disable(v->context);
  const int16_t* at = nullptr;
  while (za::decoder_stream_consume_output(v->context, 0, 4096, &at) > 0) {
  }
}

int g_end_operations = 0;
void CountEnd(XmaVoice*) { ++g_end_operations; }

TEST_F(VoicePlayback, ConstructionStartsStarvedWithTwoThousandFrameBuffers) {
  for (uint32_t channels : {1u, 2u}) {
    SCOPED_TRACE(channels);
    const Entry e = Encode(RecipePcm(ChordRecipe(0.2), channels), true);
    const uint32_t voices = title::xma_voice_count.load();
    {
      VoiceRig rig(DescOf(e));
      const XmaVoice& v = rig.voice;
      EXPECT_EQ(v.starved, 1);
      EXPECT_EQ(v.buffer_blocks, 8u);
      EXPECT_EQ(v.buffer_length, 1024u);
      EXPECT_EQ(v.rate_from, 1.0f);
      EXPECT_EQ(v.rate_to, 1.0f);
      EXPECT_EQ(v.hold_at_end, 1) << "a looping entry holds at its end";
      EXPECT_EQ(v.context, nullptr);
      EXPECT_EQ(v.channels, channels);
      EXPECT_EQ(title::xma_voice_count.load(), voices + 1);
    }
    EXPECT_EQ(title::xma_voice_count.load(), voices);
  }
  // A voice over memory without data is reported once, by name, and plays nothing.
  ScopedLogCapture log;
  title::XmaSampleDesc empty;
  XmaVoice v;
  v.name = "theme";
  title::xma_voice_construct(&v, nullptr, 0, empty);
  EXPECT_EQ(log.Matching({"audio fatal", "no data"}).size(), 1u) << log.All();
  title::xma_voice_destruct(&v);
}

TEST_F(VoicePlayback, SmallOperations) {
  const Entry e = Encode(RecipePcm(ChordRecipe(0.2)), false);
  VoiceRig rig(DescOf(e));
  XmaVoice& v = rig.voice;
  struct Switch {
    uint8_t read, write, result, read_after;
  } switches[] = {{0, 1, 0, 0}, {0, 0, 1, 1}, {1, 1, 1, 0}, {1, 0, 0, 1}};
  for (const Switch& s : switches) {
    v.read_buffer = s.read;
    v.write_buffer = s.write;
    EXPECT_EQ(title::xma_voice_switch_read_buffer(&v), s.result);
    EXPECT_EQ(v.read_buffer, s.read_after);
  }
  v.read_buffer = v.write_buffer = 0;
  struct Rate {
    float ratio, rate;
  } rates[] = {{0.0f, title::kXmaRateMin}, {1.0f, 1.0f}, {0.5f, 0.5f}, {10.0f, title::kXmaRateMax},
               {std::nanf(""), title::kXmaRateMin}};
  for (const Rate& r : rates) {
    EXPECT_EQ(title::xma_voice_set_rate(&v, r.ratio), r.rate) << r.ratio;
    EXPECT_EQ(v.rate_to, r.rate);
  }
  v.rate_to = 1.0f;
  EXPECT_EQ(title::xma_voice_length(&v), v.frame_count * 512);
  EXPECT_GE(title::xma_voice_length(&v), e.length());
  v.channels = 0;
  EXPECT_EQ(title::xma_voice_progress(&v), title::kXmaInitialCutoff);
  v.channels = 1;
}

TEST_F(VoicePlayback, TheFilterMovesOnlyWithTheRateOrAtARampStart) {
  const Entry e = Encode(RecipePcm(ChordRecipe(0.2)), false);
  struct Case {
    const char* what;
    uint8_t resample;
    float from, to;
    uint16_t ramp_position;
    bool changes;
  } cases[] = {
      {"not resampled", 0, 1.0f, 1.0f, 0, false},
      {"steady rate inside a ramp", 1, 1.0f, 1.0f, 3, false},
      {"steady rate at a ramp start", 1, 1.0f, 1.0f, 0, true},
      {"moving rate inside a ramp", 1, 1.0f, 2.0f, 3, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VoiceRig rig(DescOf(e), c.resample);
    XmaVoice& v = rig.voice;
    v.rate_from = c.from;
    v.rate_to = c.to;
    const float gain = v.filter_gain, feedback = v.filter_feedback;
    XmaBlockParams p;
    p.ramp_position = c.ramp_position;
    title::xma_voice_filter_update(&v, p, 2.0f);
    EXPECT_EQ(v.filter_gain != gain || v.filter_feedback != feedback, c.changes);
    EXPECT_EQ(v.gain_vector[3], v.filter_gain);
    EXPECT_EQ(v.feedback_vector[0], v.filter_feedback);
  }
}

// At rate 1 a voice plays the full decode sample for sample, from its first block on: the first
// render fills one whole PCM buffer before it reads.
TEST_F(VoicePlayback, TheFirstBlockComesAfterOneFullBufferAndPlaysTheFullDecode) {
  const Entry e = Encode(RecipePcm(ChordRecipe(0.5)), false);
  const std::vector<float> full = FullDecode(e, 40);
  VoiceRig rig(DescOf(e));
  float block[256];
  ASSERT_EQ(rig.Render(block), 1u);
  EXPECT_GE(rig.voice.decoded_total, 1024u);
  EXPECT_EQ(rig.voice.read_buffer, 1) << "the render reads the buffer the service filled first";
  EXPECT_TRUE(std::equal(block, block + 256, full.begin()));
  const std::vector<float> rest = rig.Collect(30);
  EXPECT_TRUE(std::equal(rest.begin(), rest.end(), full.begin() + 256));
  EXPECT_EQ(rig.voice.position, 31u * 256);
}

TEST_F(VoicePlayback, APositionStartsAtItsSubframe) {
  const Entry e = Encode(RecipePcm(ChordRecipe(0.5)), false);
  const std::vector<float> full = FullDecode(e, 40);
  VoiceRig rig(DescOf(e));
  title::xma_voice_restart_at(&rig.voice, 1300);  // frame 2, subframe 2
  const std::vector<float> out = rig.Collect(8);
  EXPECT_TRUE(std::equal(out.begin(), out.end(), full.begin() + 1280));
}

// The read buffer runs out while the write side still owns the other one: the block completes
// (with zeros where it had to) and the voice starves until the other buffer is full.
TEST_F(VoicePlayback, ARunOutReadBufferStarvesUntilTheOtherIsFull) {
  const Entry e = Encode(RecipePcm(ChordRecipe(0.5)), true);
  struct Case {
    uint32_t read_pos;
    uint32_t real;  // frames of the block that come from the buffer
  } cases[] = {{768, 256}, {900, 124}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.read_pos);
    VoiceRig rig(DescOf(e));
    XmaVoice& v = rig.voice;
    float block[256];
    ASSERT_EQ(rig.Render(block), 1u);
    // Buffer 1 is read; the service owns buffer 0 and the decoder has nothing for it.
    v.read_pos = c.read_pos;
    v.write_buffer = 0;
    v.write_fill = 0;
    DrainDecoder(&v);
    std::fill(block, block + 256, 7.0f);
    // The service runs first and finds nothing to move; its enable decodes more for later.
    EXPECT_EQ(rig.Render(block), 1u);
    EXPECT_EQ(v.starved, 1);
    EXPECT_EQ(block[c.real - 1] == 0.0f && c.real < 256, false) << "real frames were read";
    for (uint32_t i = c.real; i < 256; ++i) ASSERT_EQ(block[i], 0.0f) << i;
    // Starved: the next block leaves the output as it was.
    DrainDecoder(&v);
    std::fill(block, block + 256, 7.0f);
    EXPECT_EQ(rig.Render(block), 0u);
    EXPECT_TRUE(std::all_of(block, block + 256, [](float x) { return x == 7.0f; }));
    // Once the service has filled the other buffer the voice plays again.
    EXPECT_EQ(rig.Render(block), 1u);
    EXPECT_EQ(v.starved, 0);
  }
}

TEST_F(VoicePlayback, AStereoVoiceWritesItsSecondChannelBehindTheFirst) {
  const Entry e = Encode(RecipePcm(ChordRecipe(0.3), 2), false);
  VoiceRig rig(DescOf(e));
  float out[512];
  ASSERT_EQ(rig.Render(out), 1u);
  const std::vector<float> left = FullDecode(e, 1, 0), right = FullDecode(e, 1, 1);
  EXPECT_TRUE(std::equal(out, out + 256, left.begin()));
  EXPECT_TRUE(std::equal(out + 256, out + 512, right.begin()));
  EXPECT_FALSE(std::equal(left.begin(), left.end(), right.begin())) << "two different channels";
  // Starved, a stereo voice still zeroes its second block, and only that.
  DrainDecoder(&rig.voice);
  rig.voice.starved = 1;
  rig.voice.read_buffer = static_cast<uint8_t>(1 - rig.voice.write_buffer);
  std::fill(out, out + 512, 7.0f);
  EXPECT_EQ(rig.Render(out), 0u);
  EXPECT_TRUE(std::all_of(out, out + 256, [](float x) { return x == 7.0f; }));
  EXPECT_TRUE(std::all_of(out + 256, out + 512, [](float x) { return x == 0.0f; }));
}

// The end of the data: every frame of the entry is played (the last, partly filled buffer too),
// then the source is told; the end operation runs unless the voice holds at its end.
TEST_F(VoicePlayback, TheEndOfTheDataNotifiesAndHoldsOrEnds) {
  const Entry e = Encode(RecipePcm(ChordRecipe(0.25)), false);
  const std::vector<float> full = FullDecode(e, 60);
  for (uint8_t hold : {0, 1}) {
    SCOPED_TRACE(static_cast<int>(hold));
    VoiceRig rig(DescOf(e));
    rig.voice.hold_at_end = hold;
    rig.voice.end_operation = &CountEnd;
    NotifiedOp owner(nullptr, 52);
    rig.voice.notify = title::PlayerOwner{52, &owner, nullptr};
    g_end_operations = 0;
    std::vector<float> heard;
    int blocks = 0;
    for (; blocks < 200 && owner.notices == 0; ++blocks) {
      float block[256];
      if (rig.Render(block) == 1) heard.insert(heard.end(), block, block + 256);
    }
    EXPECT_EQ(owner.notices, 1);
    EXPECT_EQ(g_end_operations, hold ? 0 : 1);
    ASSERT_GE(heard.size(), e.length()) << "the last frames are heard, not dropped";
    EXPECT_TRUE(std::equal(heard.begin(), heard.begin() + e.length(), full.begin()));
    EXPECT_EQ(rig.voice.decoding, 0);
  }
}

// Over six output periods rate_from follows rate_to once, at the period whose counter is 5
// modulo 6; a resampled block moves between the two rates by the ramp weight.
TEST_F(VoicePlayback, TheRampSnapsAtTheSixthPeriod) {
  const Entry e = Encode(RecipePcm("gain 0.5; sine 1000 1.0"), true);
  VoiceRig rig(DescOf(e), 1);
  rig.voice.rate_to = 2.0f;
  for (uint32_t counter = 0; counter < 12; ++counter) {
    title::g_output_period_counter = counter;
    rig.voice.rate_to = counter < 6 ? 2.0f : 0.5f;
    const float before = rig.voice.rate_from;
    float block[256];
    rig.Render(block, static_cast<float>(counter % 6 + 1) / 6.0f);
    if (counter % 6 == 5) {
      EXPECT_EQ(rig.voice.rate_from, rig.voice.rate_to) << counter;
    } else {
      EXPECT_EQ(rig.voice.rate_from, before) << counter;
    }
  }
}

// A stereo voice resamples both channels alike: its second channel, written behind the first,
// moves with the rate too. Rates past the bounds (which no setter hands a voice) are tried on a
// mono voice only.
TEST_F(VoicePlayback, ResamplingMovesAToneByItsRate) {
  struct Case {
    uint32_t channels;
    float rate;
    double hz;
  } cases[] = {{1, 0.5f, 500.0}, {1, 1.0f, 1000.0}, {1, 2.0f, 2000.0}, {1, 4.0f, 4000.0},
               // Past the rate bounds a block takes what the work buffer holds: 1027 frames.
               {1, 10.0f, 1000.0 * 1027 / 256},
               {2, 0.5f, 500.0}, {2, 1.0f, 1000.0}, {2, 2.0f, 2000.0}, {2, 4.0f, 4000.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.channels << " channels at rate " << c.rate);
    const Entry e = Encode(RecipePcm("gain 0.5; sine 1000 2.0", c.channels), true);
    VoiceRig rig(DescOf(e), 1);
    rig.voice.rate_from = rig.voice.rate_to = c.rate;
    rig.Collect(10);
    const std::vector<float> out = rig.Collect(60, c.channels - 1);
    EXPECT_NEAR(ZeroCrossingHz(out), c.hz, c.hz * 0.01);
  }
}

// A looping voice crosses its loop point without a step larger than the tone's own.
TEST_F(VoicePlayback, ALoopingVoiceIsSeamlessAtItsLoopPoint) {
  const Entry e = Encode(RecipePcm("gain 0.3; sine 375 0.5; sine 750 0.5"), true);
  VoiceRig rig(DescOf(e));
  const uint32_t loop_end = e.length() / 128 * 128;
  const std::vector<float> out = rig.Collect(static_cast<int>(3 * loop_end / 256 + 4));
  float largest = 0.0f;
  for (size_t i = 2000; i + 1 < loop_end; ++i) largest = std::max(largest, std::fabs(out[i + 1] - out[i]));
  for (uint32_t k = 1; k <= 2; ++k) {
    const size_t seam = size_t{k} * loop_end;
    EXPECT_LE(std::fabs(out[seam] - out[seam - 1]), 1.5f * largest) << "seam " << k;
  }
  EXPECT_EQ(rig.voice.decoding, 1) << "a looping voice never runs out of input";
}

// At most 316 voices hold decoder streams: the 317th renders silence; stopped voices give
// their streams back at the end of the frame.
TEST_F(VoicePlayback, The317thVoiceIsSilentAndStopsGiveEveryStreamBack) {
  const Entry e = Encode(RecipePcm(ChordRecipe(0.1)), false);
  const title::XmaSampleDesc desc = DescOf(e);
  const uint32_t streams = title::xma_stream_count.load();
  ASSERT_EQ(streams, 0u);
  std::vector<std::unique_ptr<VoiceRig>> rigs;
  float block[256];
  for (uint32_t i = 0; i < title::kXmaMaxStreams; ++i) {
    rigs.push_back(std::make_unique<VoiceRig>(desc));
    ASSERT_EQ(rigs.back()->Render(block), 1u) << i;
  }
  EXPECT_EQ(title::xma_stream_count.load(), title::kXmaMaxStreams);
  VoiceRig extra(desc);
  std::fill(block, block + 256, 7.0f);
  EXPECT_EQ(extra.Render(block), 0u);
  EXPECT_EQ(extra.voice.context, nullptr);
  EXPECT_TRUE(std::all_of(block, block + 256, [](float x) { return x == 0.0f; }));
  title::AudioEngineStatistics stats;
  title::AudioImageList none;
  title::engine_statistics_fill(&stats, none);
  EXPECT_EQ(stats.xma_streams, title::kXmaMaxStreams);
  EXPECT_EQ(stats.xma_voices, title::kXmaMaxStreams + 1);
  for (auto& rig : rigs) title::xma_voice_stop(&rig->voice);
  EXPECT_EQ(title::xma_stream_count.load(), title::kXmaMaxStreams) << "released at the flush";
  title::xma_deferred_releases().xma_flush_deferred_releases();
  EXPECT_EQ(title::xma_stream_count.load(), 0u);
  EXPECT_EQ(extra.Render(block), 1u) << "a stream is free again";
}

// Set up twice: the first stream and its memory go to the deferred list; the voice keeps one
// stream, one memory block and two pages.
TEST_F(VoicePlayback, ASecondSetUpHandsTheFirstStreamOn) {
  const Entry e = Encode(RecipePcm(ChordRecipe(0.1)), false);
  VoiceRig rig(DescOf(e));
  title::xma_voice_setup(&rig.voice);
  za::DecoderStream* first = rig.voice.context;
  ASSERT_NE(first, nullptr);
  const uint32_t queued = title::xma_deferred_releases().count();
  title::xma_voice_setup(&rig.voice);
  EXPECT_EQ(title::xma_deferred_releases().count(), queued + 1);
  EXPECT_NE(rig.voice.context, nullptr);
  EXPECT_NE(rig.voice.pcm_page[0], -1);
  EXPECT_NE(rig.voice.pcm_page[1], -1);
  EXPECT_EQ(title::xma_stream_count.load(), 2u) << "the first is counted until the flush";
  title::xma_deferred_releases().xma_flush_deferred_releases();
  EXPECT_EQ(title::xma_stream_count.load(), 1u);
}

// Destroyed while it plays, a voice hands its stream to the release list: the memory goes back to
// the cache only with the stream, at the frame's end.
TEST_F(VoicePlayback, AVoiceDestroyedWhilePlayingGivesItsStreamBackAtTheFrameEnd) {
  const Entry e = Encode(RecipePcm(ChordRecipe(0.1)), false);
  XmaVoice v;
  title::xma_voice_construct(&v, nullptr, 0, DescOf(e));
  float block[256];
  title::xma_voice_render(&v, block, XmaBlockParams{});
  ASSERT_NE(v.context, nullptr);
  const uint32_t streams = title::xma_stream_count.load();
  const uint32_t queued = title::xma_deferred_releases().count();
  title::xma_voice_destruct(&v);
  EXPECT_EQ(title::xma_deferred_releases().count(), queued + 1);
  EXPECT_EQ(title::xma_stream_count.load(), streams);
  title::xma_deferred_releases().xma_flush_deferred_releases();
  EXPECT_EQ(title::xma_stream_count.load(), streams - 1);
}

// A voice that is not heard gives up its decoder and only moves its position: a looping one
// wraps, one that does not loop tells its source and ends.
TEST_F(VoicePlayback, AVoiceThatOnlyAdvancesWrapsOrEnds) {
  const Entry e = Encode(RecipePcm(ChordRecipe(0.1)), false);
  for (uint8_t looping : {0, 1}) {
    SCOPED_TRACE(static_cast<int>(looping));
    VoiceRig rig(DescOf(e));
    float block[256];
    rig.Render(block);
    ASSERT_NE(rig.voice.context, nullptr);
    rig.voice.hold_at_end = looping;
    rig.voice.end_operation = &CountEnd;
    NotifiedOp owner(nullptr, 52);
    rig.voice.notify = title::PlayerOwner{52, &owner, nullptr};
    g_end_operations = 0;
    rig.voice.rate_from = rig.voice.rate_to = 1.5f;
    const uint32_t length = title::xma_voice_length(&rig.voice);
    XmaBlockParams p;
    uint32_t steps = 0;
    while (owner.notices == 0 && steps < 1000) {
      title::xma_voice_advance_silent(&rig.voice, p);
      ++steps;
      EXPECT_EQ(rig.voice.context, nullptr);
    }
    EXPECT_EQ(owner.notices, 1);
    EXPECT_EQ(g_end_operations, looping ? 0 : 1);
    if (looping) {
      EXPECT_EQ(rig.voice.position, 256 + steps * 384 - length);
    }
  }
}

// A start without a decoder stream is reported and goes no further.
TEST_F(VoicePlayback, AStartWithoutAStreamIsReportedAndReturns) {
  const Entry e = Encode(RecipePcm(ChordRecipe(0.1)), false);
  VoiceRig rig(DescOf(e));
  ScopedLogCapture log;
  title::xma_voice_start(&rig.voice);
  EXPECT_EQ(log.Matching({"audio fatal", "without a decoder stream"}).size(), 1u) << log.All();
  EXPECT_EQ(rig.voice.started, 0);
}

// A stream of an entry's records that has `limit` bytes in so far: it hands out only what it
// holds (silence past it, as an underrun does) and, not looping, is drained once all is out.
class FakeStream final : public title::SampleStreamAccess {
 public:
  explicit FakeStream(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}
  const uint8_t* stream_fetch(int32_t, uint32_t count) override {
    out_.assign(count, 0);
    const uint32_t held = stream_buffered(0);
    has_data_ = held > 0;
    if (!has_data_) {
      drained_ = pos_ == bytes_.size();
      return out_.data();
    }
    const uint32_t take = std::min(count, held);
    std::copy(bytes_.begin() + pos_, bytes_.begin() + pos_ + take, out_.begin());
    pos_ += take;
    return out_.data();
  }
  const uint8_t* stream_fetch_whole(int32_t stream, uint32_t bytes) override {
    return stream_fetch(stream, bytes);
  }
  bool stream_reset_pending(int32_t) override { return false; }
  bool stream_has_data(int32_t) override { return has_data_; }
  bool stream_is_drained(int32_t) override { return drained_; }
  void stream_request_reset(int32_t) override { ++resets; }
  void stream_request_seek(int32_t, uint32_t) override { ++resets; }
  uint32_t stream_buffered(int32_t) override {
    return static_cast<uint32_t>(std::min(limit, bytes_.size()) - pos_);
  }
  size_t limit = 0;
  int resets = 0;

 private:
  const std::vector<uint8_t>& bytes_;
  std::vector<uint8_t> out_;
  size_t pos_ = 0;
  bool has_data_ = false;
  bool drained_ = false;
};

// A streamed voice starts once its stream holds the threshold, plays the full decode, waits
// when its stream runs low and goes on where it was (never started again), and ends when its
// stream is drained.
TEST_F(VoicePlayback, AStreamedVoiceWaitsForItsStreamAndGoesOnWhereItWas) {
  const Entry e = Encode(RecipePcm(ChordRecipe(1.0)), false);
  const std::vector<float> full = FullDecode(e, 200);
  FakeStream stream(e.opus.data);
  title::SampleStreamAccess* before = title::sample_stream_access();
  title::sample_stream_access_set(&stream);
  title::XmaSampleDesc desc = DescOf(e);
  desc.data = nullptr;
  desc.stream = 0;
  {
    VoiceRig rig(desc);
    NotifiedOp owner(nullptr, 52);
    rig.voice.notify = title::PlayerOwner{52, &owner, nullptr};
    AudioPrintCapture prints;
    title::xma_trace.value = 1;
    stream.limit = 1000;  // below the 2048-byte threshold
    float block[256];
    EXPECT_EQ(rig.Render(block), 0u);
    EXPECT_NE(rig.voice.context, nullptr);
    EXPECT_EQ(rig.voice.started, 0) << "the stream holds less than the threshold";
    ASSERT_FALSE(prints.debug().empty());
    EXPECT_NE(prints.debug().back().find("below the threshold"), std::string::npos);
    title::xma_trace.value = 0;
    // Plenty in: the voice starts and plays the full decode.
    stream.limit = 6000;
    std::vector<float> heard;
    for (int b = 0; b < 8; ++b) {
      if (rig.Render(block) == 1) heard.insert(heard.end(), block, block + 256);
    }
    EXPECT_EQ(rig.voice.started, 1);
    ASSERT_GE(heard.size(), 1024u);
    EXPECT_TRUE(std::equal(heard.begin(), heard.end(), full.begin()));
    // Then the stream comes in more slowly than it plays: the voice starves now and then, but
    // it is never started again and its decoder takes every frame once.
    uint32_t decoded = rig.voice.decoded_total;
    int starved_blocks = 0;
    for (int b = 0; b < 2000 && owner.notices == 0; ++b) {
      stream.limit += 40;
      if (rig.Render(block) == 0) ++starved_blocks;
      ASSERT_GE(rig.voice.decoded_total, decoded) << "a restart would begin the count again";
      decoded = rig.voice.decoded_total;
    }
    EXPECT_GT(starved_blocks, 0);
    EXPECT_EQ(owner.notices, 1) << "the drained stream ends the voice";
    EXPECT_EQ(rig.voice.decoded_total, e.length());
    EXPECT_EQ(rig.voice.decoding, 0);
  }
  title::sample_stream_access_set(before);
}

}  // namespace
}  // namespace prismora::test

// The readers of the sources: PCM frame and sample counts, and reader blocks of every kind that
// stay inside the size their op reserves for them through a whole play.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "audio/base/adpcm_format.h"
#include "audio/engine/audio_output.h"
#include "audio/graph/adpcm_cursor.h"
#include "audio/graph/op_state_kinds.h"
#include "audio/sources/source_reader.h"
#include "tests/audio/support/block_stream.h"
#include "tests/audio/support/player_support.h"
#include "tests/audio_sources/source_fixture.h"
#include "tools/samplec/samplec.h"

namespace prismora::test {
namespace {

TEST(SourceReaderCounts, PcmFramesAndSamples) {
  struct Case {
    uint32_t channels, bytes, frames, samples;
  };
  const Case cases[] = {{0, 4000, 0, 2000}, {2, 4000, 1000, 2000}, {1, 4000, 2000, 2000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.channels);
    title::SampleReader reader;
    title::sample_reader_construct(&reader, c.channels, 48000, nullptr, c.bytes, -1, false);
    EXPECT_EQ(title::sample_reader_frames(&reader), c.frames);
    EXPECT_EQ(title::pcm_reader_samples(&reader), c.samples);
    title::sample_reader_destroy(&reader);
  }
}

// A seek of a streamed ADPCM reader lands on the block that holds the frame, as one in memory
// does: the stream starts over at that block's bytes (its header is not read again) and the
// first sound is that block's, from a clear history.
TEST(SourceReaderSeek, AStreamedCursorPlaysFromTheBlockOfTheFrame) {
  constexpr uint32_t kBlocks = 12;
  std::vector<uint8_t> bytes = {8, 0, 0, 0};
  for (int shift = 0; shift < 32; shift += 8) {
    bytes.push_back(static_cast<uint8_t>((kBlocks * title::kAdpcmBlockSamples) >> shift));
  }
  for (uint32_t b = 0; b < kBlocks; ++b) {
    bytes.push_back(0x23);  // predictor 2 leans on the history: a wrong one shows at once
    for (uint32_t k = 0; k < title::kAdpcmBlockBytes - 1; ++k) {
      bytes.push_back(static_cast<uint8_t>(b * 37 + k * 11 + 5));
    }
  }
  title::source_reader_register();
  struct Case {
    uint32_t frame;
    uint32_t block;
  } cases[] = {{3 * title::kAdpcmBlockSamples + 10, 3}, {title::kAdpcmBlockSamples - 1, 0},
               {7 * title::kAdpcmBlockSamples, 7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frame);
    BlockStream stream(bytes);
    title::SampleSource source;
    source.channels = 1;
    source.rate = 48000;
    source.frames = kBlocks * title::kAdpcmBlockSamples;
    source.stream = 3;
    std::vector<uint8_t> block(title::source_reader_size(title::kSourceKindCursor) + 16);
    auto* at = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(block.data()) + 15) & ~uintptr_t{15});
    ASSERT_TRUE(title::source_reader_construct(at, title::kSourceKindCursor, 1, 1, 0, source));
    auto* reader = reinterpret_cast<title::SourceReader*>(at);
    title::source_reader_seek(reader, c.frame);
    title::source_reader_start(reader);
    EXPECT_TRUE(stream.reset_pending) << "the stream starts over";
    EXPECT_EQ(stream.seek_to, 8 + c.block * title::kAdpcmBlockBytes);
    stream.Serve();
    const title::SourceStateOps* ops = title::op_state_source_ops(title::kStateKindSourceReader);
    const title::TickContext tick = TickAt(0);
    std::vector<float> out(256, 9.0f);
    EXPECT_EQ(ops->render(&reader->base, out.data(), &tick), 1u);
    float history[2] = {}, reference[title::kAdpcmBlockSamples];
    title::adpcm_decode_block(bytes.data() + 8 + c.block * title::kAdpcmBlockBytes, history,
                              reference);
    for (uint32_t i = 0; i < title::kAdpcmBlockSamples; ++i) {
      ASSERT_EQ(out[i], reference[i]) << "sample " << i;
    }
    // A stop and a new start play from the beginning again: the header is read afresh.
    title::source_reader_stop(reader);
    title::source_reader_start(reader);
    EXPECT_EQ(stream.seek_to, 0u);
    title::source_reader_destroy(reader);
  }
}

class SourceReaderBlock : public SourceFixture {};

TEST_F(SourceReaderBlock, EveryKindStaysInsideItsReservedBlock) {
  WriteFile(dir_ / "kinds.txt",
            "set kinds\n"
            "entry pcm pcm synth \"sine 440 0.05\"\n"
            "entry adpcm adpcm synth \"sine 440 0.05\"\n"
            "entry opus opus synth \"sine 440 0.05\" bitrate 64k\n");
  std::string error;
  ASSERT_TRUE(samplec::CompileSets({(dir_ / "kinds.txt").string()}, dir_.path().string(), &error))
      << error;
  title::source_reader_register();
  struct Case {
    const char* set;
    const char* entry;
    uint32_t kind, channels;
  };
  const Case cases[] = {{"kinds", "pcm", title::kSourceKindPcm, 1},
                        {"src", "stereo", title::kSourceKindPcm, 2},
                        {"kinds", "adpcm", title::kSourceKindCursor, 1},
                        {"kinds", "opus", title::kSourceKindFilter, 1}};
  constexpr uint8_t kCanary = 0xA5;
  constexpr uint32_t kCanaryBytes = 64;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    title::SampleSource source;
    uint32_t handle = 0;
    ASSERT_EQ(table_.resource_table_acquire(c.set, c.entry, &handle, nullptr), title::kResourceOk);
    ASSERT_EQ(table_.resolve_by_handle(handle, &source), title::kResourceOk);
    const uint32_t size = title::source_reader_size(c.kind);
    ASSERT_GT(size, 0u);
    std::vector<uint8_t> block(size + kCanaryBytes + 16, kCanary);
    auto* at = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(block.data()) + 15) & ~uintptr_t{15});
    ASSERT_TRUE(title::source_reader_construct(at, c.kind, c.channels, 0, 1, source));
    auto* reader = reinterpret_cast<title::SourceReader*>(at);
    title::source_reader_start(reader);
    const title::SourceStateOps* ops = title::op_state_source_ops(title::kStateKindSourceReader);
    ASSERT_NE(ops, nullptr);
    title::TickContext tick;
    float out[2 * 256];
    for (int t = 0; t < 12; ++t) {
      tick.tick_stamp = t;
      ops->set_input_value(&reader->base, &tick, 1.5f);
      ops->render(&reader->base, out, &tick);
    }
    EXPECT_FALSE(ops->is_active(&reader->base)) << "0.05 s ends within 12 ticks at rate 1.5";
    title::source_reader_stop(reader);
    title::source_reader_destroy(reader);
    EXPECT_TRUE(std::all_of(at + size, at + size + kCanaryBytes,
                            [](uint8_t b) { return b == kCanary; }));
    table_.audio_resource_release(handle);
  }
}

TEST_F(SourceReaderBlock, AVoiceNobodyHearsSkipsItsCursorAndRendersTheOtherKinds) {
  WriteFile(dir_ / "kinds.txt",
            "set kinds\n"
            "entry pcm pcm synth \"sine 440 0.05\"\n"
            "entry adpcm adpcm synth \"sine 440 0.05\"\n");
  std::string error;
  ASSERT_TRUE(samplec::CompileSets({(dir_ / "kinds.txt").string()}, dir_.path().string(), &error))
      << error;
  title::source_reader_register();
  struct Case {
    const char* entry;
    uint32_t kind;
    bool skipped;  // the output left alone: the cursor only keeps its place
  } cases[] = {{"adpcm", title::kSourceKindCursor, true}, {"pcm", title::kSourceKindPcm, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    title::SampleSource source;
    uint32_t handle = 0;
    ASSERT_EQ(table_.resource_table_acquire("kinds", c.entry, &handle, nullptr), title::kResourceOk);
    ASSERT_EQ(table_.resolve_by_handle(handle, &source), title::kResourceOk);
    std::vector<uint8_t> block(title::source_reader_size(c.kind) + 16);
    auto* at = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(block.data()) + 15) & ~uintptr_t{15});
    ASSERT_TRUE(title::source_reader_construct(at, c.kind, 1, 0, 1, source));
    auto* reader = reinterpret_cast<title::SourceReader*>(at);
    title::source_reader_start(reader);
    const title::SourceStateOps* ops = title::op_state_source_ops(title::kStateKindSourceReader);
    title::TickContext tick;
    int ticks = 0;
    for (; ticks < 40 && ops->is_active(&reader->base); ++ticks) {
      tick.tick_stamp = ticks;
      std::vector<float> out(256, 9.0f);
      const uint32_t sounded = ops->skip(&reader->base, out.data(), &tick);
      EXPECT_EQ(sounded, c.skipped ? 0u : 1u) << "tick " << ticks;
      if (c.skipped) {
        ASSERT_EQ(out[100], 9.0f) << "a skip writes nothing";
      }
    }
    EXPECT_EQ(ticks, 10) << "2400 frames end in the tenth tick, skipped or made";
    title::source_reader_destroy(reader);
    table_.audio_resource_release(handle);
  }
}


// A compressed entry plays the rate its ramp hands it every tick (the rate times the pitch
// factor): from the first tick or from the middle of a play, the tone moves with it once the
// voice's rate ramp has run. Only a copied entry (48 kHz with neutral constant rate and pitch)
// keeps rate 1, whatever it is handed: a bed whose pitch should move needs a pitch input.
TEST_F(SourceReaderBlock, ACompressedReaderPlaysTheRateItIsHanded) {
  WriteFile(dir_ / "tones.txt",
            "set tones\n"
            "entry tone opus synth \"gain 0.5; sine 1000 1\" bitrate 64k loop 0 end\n");
  std::string error;
  ASSERT_TRUE(samplec::CompileSets({(dir_ / "tones.txt").string()}, dir_.path().string(), &error))
      << error;
  title::source_reader_register();
  const title::SourceStateOps* ops = title::op_state_source_ops(title::kStateKindSourceReader);
  ASSERT_NE(ops, nullptr);
  struct Case {
    const char* what;
    uint8_t resample;
    float rate;
    int from_tick;  // the rate is handed from this tick on (rate 1 before it)
    double hz;
  } cases[] = {
      {"an octave up from the start", 1, 2.0f, 0, 2000.0},
      {"an octave down from the start", 1, 0.5f, 0, 500.0},
      {"an octave up from the middle of the play", 1, 2.0f, 30, 2000.0},
      {"a copied entry keeps its rate", 0, 2.0f, 0, 1000.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    title::SampleSource source;
    uint32_t handle = 0;
    ASSERT_EQ(table_.resource_table_acquire("tones", "tone", &handle, nullptr), title::kResourceOk);
    ASSERT_EQ(table_.resolve_by_handle(handle, &source), title::kResourceOk);
    std::vector<uint8_t> block(title::source_reader_size(title::kSourceKindFilter) + 16);
    auto* at = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(block.data()) + 15) & ~uintptr_t{15});
    ASSERT_TRUE(title::source_reader_construct(at, title::kSourceKindFilter, 1, 1, c.resample,
                                               source));
    auto* reader = reinterpret_cast<title::SourceReader*>(at);
    title::source_reader_start(reader);
    title::TickContext tick;
    std::vector<float> heard;
    constexpr int kTicks = 90, kHeardTicks = 30;
    for (int t = 0; t < kTicks; ++t) {
      // One output period per tick, as the output thread counts them: the voice's rate ramp
      // runs over six of them.
      title::g_output_period_counter = static_cast<uint32_t>(t);
      tick.tick_stamp = t;
      ops->set_input_value(&reader->base, &tick, t >= c.from_tick ? c.rate : 1.0f);
      float out[256] = {};
      const uint32_t sounded = ops->render(&reader->base, out, &tick);
      if (t < kTicks - kHeardTicks) continue;
      ASSERT_EQ(sounded, 1u) << "tick " << t;
      heard.insert(heard.end(), out, out + 256);
    }
    EXPECT_NEAR(ZeroCrossingHz(heard), c.hz, c.hz * 0.01);
    title::source_reader_destroy(reader);
    table_.audio_resource_release(handle);
  }
  title::g_output_period_counter = 0;
}

}  // namespace
}  // namespace prismora::test

// Compressed entries: the encoder's records and seek table, playback through the decoder stream,
// positions by seek frame and subframe, loops and damaged data.
#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

#include "audio/engine/audio_memory.h"
#include "audio/engine/opus_format.h"
#include "audio/engine/sample_file.h"
#include "audio/engine/streamer.h"
#include "audio/graph/opus_player.h"
#include "runtime/audio/decoder_stream.h"
#include "runtime/kernel/files.h"
#include "tests/audio/audio_hooks.h"
#include "tests/audio/support/player_support.h"
#include "tests/support/e2e.h"
#include "tools/samplec/opus_encoder.h"
#include "tools/samplec/sample_recipe.h"

namespace title {
namespace {

using prismora::samplec::OpusEntry;
using prismora::samplec::Pcm;

Pcm Chord(double seconds, uint32_t channels = 1) {
  Pcm pcm;
  std::string error;
  EXPECT_TRUE(prismora::samplec::RenderRecipe(
      "gain 0.25; sine 261.63 " + std::to_string(seconds) + "; sine 329.63 " +
          std::to_string(seconds) + "; sine 392 " + std::to_string(seconds),
      48000, &pcm, &error));
  if (channels == 2) {
    std::vector<float> stereo;
    for (float s : pcm.samples) {
      stereo.push_back(s);
      stereo.push_back(-0.5f * s);
    }
    pcm.samples = stereo;
    pcm.channels = 2;
  }
  return pcm;
}

SampleSource Source(const OpusEntry& e, uint32_t channels) {
  SampleSource s;
  s.type = kSampleTypeOpus;
  s.channels = channels;
  s.rate = 48000;
  s.data = e.data.data();
  s.data_size = static_cast<uint32_t>(e.data.size());
  s.format = e.format.data();
  s.format_bytes = static_cast<uint32_t>(e.format.size());
  return s;
}

// `blocks` blocks of channel 0.
std::vector<float> Render(OpusPlayer* p, int blocks) {
  std::vector<float> out;
  for (int b = 0; b < blocks; ++b) {
    float block[512];
    opus_player_render(p, block);
    out.insert(out.end(), block, block + 256);
  }
  return out;
}

uint32_t Be32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

TEST(OpusEntry, RecordsCarryTheirFirstSampleAndTheirPreroll) {
  OpusEntry e;
  std::string error;
  ASSERT_TRUE(prismora::samplec::EncodeOpus(Chord(0.5), 64000, false, &e, &error)) << error;
  std::vector<uint32_t> offsets;
  for (uint32_t at = 0; at < e.data.size();) {
    offsets.push_back(at);
    const uint32_t k = static_cast<uint32_t>(offsets.size() - 1);
    EXPECT_EQ(Be32(&e.data[at]), k * kOpusPacketFrames);
    const uint32_t back = (e.data[at + 4] << 8) | e.data[at + 5];
    EXPECT_EQ(at - back, offsets[k >= 8 ? k - 8 : 0]) << "record " << k;
    at += 8 + ((e.data[at + 6] << 8) | e.data[at + 7]);
  }
  EXPECT_EQ(Be32(&e.format[kOpusFormatRecords]), offsets.size());
  const uint32_t frames = Be32(&e.format[kOpusFormatFrames]);
  EXPECT_EQ(e.format.size(), kOpusFormatSeekTable + 4 * ((frames + 511) / 512));
}

TEST(OpusEntry, SixtyFourKilobitsKeepTwentyFiveDecibels) {
  for (uint32_t channels : {1u, 2u}) {
    SCOPED_TRACE(channels);
    const Pcm pcm = Chord(2.0, channels);
    OpusEntry e;
    std::string error;
    ASSERT_TRUE(prismora::samplec::EncodeOpus(pcm, 64000, false, &e, &error)) << error;
    OpusPlayer player;
    ASSERT_TRUE(opus_player_init(&player, Source(e, channels)));
    const std::vector<float> out = Render(&player, 360);
    std::vector<float> left;
    for (size_t i = 0; i < pcm.frames(); ++i) left.push_back(pcm.samples[i * channels]);
    EXPECT_GE(prismora::test::SnrDb(left, out, 4800), 25.0);
    opus_player_release(&player);
  }
}

TEST(OpusEntry, ASeekStartsAtItsSubframeLikeAContinuousDecode) {
  OpusEntry e;
  std::string error;
  ASSERT_TRUE(prismora::samplec::EncodeOpus(Chord(1.0), 64000, false, &e, &error)) << error;
  OpusPlayer whole, sought;
  ASSERT_TRUE(opus_player_init(&whole, Source(e, 1)));
  ASSERT_TRUE(opus_player_init(&sought, Source(e, 1)));
  const std::vector<float> reference = Render(&whole, 40);
  ASSERT_TRUE(opus_player_seek(&sought, 1300));
  EXPECT_EQ(sought.position, 1280u) << "seek frame 2, subframe 2";
  const std::vector<float> out = Render(&sought, 20);
  double error_energy = 0.0, energy = 0.0;
  for (size_t i = 0; i < out.size(); ++i) {
    const double d = out[i] - reference[1280 + i];
    error_energy += d * d;
    energy += double{reference[1280 + i]} * reference[1280 + i];
  }
  EXPECT_LE(10.0 * std::log10(error_energy / energy + 1e-30), -40.0);
  EXPECT_FALSE(opus_player_seek(&sought, 48000)) << "past the end";
  opus_player_release(&whole);
  opus_player_release(&sought);
}

TEST(OpusEntry, ALoopSeamStepsNoMoreThanTheSourceDoes) {
  Pcm pcm;
  std::string error;
  ASSERT_TRUE(prismora::samplec::RenderRecipe("gain 0.3; sine 220 1; sine 330 1", 48000, &pcm,
                                              &error));
  OpusEntry e;
  ASSERT_TRUE(prismora::samplec::EncodeOpus(pcm, 96000, true, &e, &error)) << error;
  OpusPlayer player;
  SampleSource source = Source(e, 1);
  source.looping = true;
  ASSERT_TRUE(opus_player_init(&player, source));
  const std::vector<float> out = Render(&player, 600);  // over three seams
  EXPECT_FALSE(player.ended);
  EXPECT_LE(prismora::test::LargestStep(out, 4800), 1.5f * prismora::test::LargestStep(pcm.samples));
  opus_player_release(&player);
}

TEST(OpusEntry, DamagedDataAreRefusedOrSilent) {
  prismora::test::AudioPrintCapture prints;
  OpusEntry e;
  std::string error;
  ASSERT_TRUE(prismora::samplec::EncodeOpus(Chord(0.3), 64000, false, &e, &error)) << error;
  SampleResourceEntry entry;
  entry.type = kSampleTypeOpus;
  entry.format = e.format.data();
  entry.format_bytes = static_cast<uint32_t>(e.format.size());
  entry.samples = e.data.data();
  entry.data_size = static_cast<uint32_t>(e.data.size());
  EXPECT_STREQ(sample_data_fault(entry), "");
  entry.data_size -= 3;
  EXPECT_STREQ(sample_data_fault(entry), "a compressed record past its entry");
  entry.data_size += 3;
  entry.format_bytes -= 4;
  EXPECT_STREQ(sample_data_fault(entry), "short seek table");
  entry.format = nullptr;
  entry.format_bytes = 0;
  entry.samples = nullptr;

  // A damaged packet costs at most its own stretch: the packets after it decode again.
  std::vector<uint8_t> broken = e.data;
  const uint32_t second = 8 + ((broken[6] << 8) | broken[7]);
  for (uint32_t i = second + 8; i < second + 12; ++i) broken[i] = 0xFF;
  OpusEntry damaged = e;
  damaged.data = broken;
  OpusPlayer player;
  ASSERT_TRUE(opus_player_init(&player, Source(damaged, 1)));
  const std::vector<float> out = Render(&player, 40);
  double late = 0.0;
  for (size_t i = 4800; i < out.size(); ++i) late += double{out[i]} * out[i];
  EXPECT_GT(late, 1.0) << "sound after the damaged packet";
  opus_player_release(&player);
}

TEST(DecoderStream, ShortMemoryIsRefusedWithItsCode) {
  const uint32_t bytes = zev::audio::decoder_stream_size_query(2);
  ASSERT_GT(bytes, 0u);
  std::vector<uint8_t> memory(bytes);
  zev::audio::DecoderStream* stream = nullptr;
  EXPECT_EQ(zev::audio::decoder_stream_init(2, memory.data(), bytes - 1, &stream),
            zev::audio::kDecoderOutOfMemory);
  EXPECT_EQ(stream, nullptr);
  EXPECT_NE(zev::audio::decoder_stream_init(3, memory.data(), bytes, &stream), 0u);
  ASSERT_EQ(zev::audio::decoder_stream_init(2, memory.data(), bytes, &stream), 0u);
  const uint8_t garbage[4] = {0xFF, 0xFF, 0xFF, 0xFF};
  int16_t out[2 * 480];
  out[5] = 99;
  EXPECT_EQ(zev::audio::decoder_stream_decode(stream, garbage, 4, out), 480u);
  EXPECT_EQ(out[5], 0);
  EXPECT_EQ(zev::audio::decoder_stream_corrupt_packets(stream), 1u);
  zev::audio::decoder_stream_release(stream);
}

// Frames a player makes, channel by channel, as a listener hears them: only what it produced.
struct Heard {
  std::vector<float> channels[2];
  uint32_t blocks = 0;
  uint32_t starved_blocks = 0;

  uint32_t Add(OpusPlayer* p) {
    float block[512];
    const uint32_t n = opus_player_render(p, block);
    for (uint32_t c = 0; c < p->channels; ++c) {
      channels[c].insert(channels[c].end(), block + 256 * c, block + 256 * c + n);
    }
    ++blocks;
    if (p->starved) ++starved_blocks;
    return n;
  }
};

// An entry whose records lie in a file of the game data root, read by a streamer with its worker.
class StreamedEntry : public ::testing::Test {
 protected:
  static constexpr uint32_t kLead = 100;  // bytes before the records, as a set's other entries

  void SetUp() override {
    zev::kernel::SetGameDataRoot(dir_.path());
    StreamObject::set_streaming_enabled(true);
    ASSERT_TRUE(streamer_.worker_start());
    sample_stream_access_set(&streamer_);
  }
  void TearDown() override {
    sample_stream_access_set(nullptr);
    StreamObject::set_streaming_enabled(true);
  }
  SampleSource Streamed(const OpusEntry& e, uint32_t channels, bool looping) {
    std::string file(kLead, '\x55');
    file.append(e.data.begin(), e.data.end());
    file.append(64, '\x66');  // what follows the entry is never read as records
    prismora::test::WriteFile(dir_ / "o.smp", file);
    const int32_t request = streamer_.stream_request_open("game:\\o.smp");
    EXPECT_GE(request, 0);
    SampleSource s = Source(e, channels);
    s.data = nullptr;
    s.looping = looping;
    const uint32_t end = kLead + static_cast<uint32_t>(e.data.size());
    s.stream = streamer_.stream_open(request, kLead, kLead, end, looping, kStreamBlockOpus);
    EXPECT_GE(s.stream, 0);
    return s;
  }
  // A tick of the output thread: the streamer's service, the worker's reads, a block.
  uint32_t Tick(OpusPlayer* p, Heard* heard) {
    streamer_.stream_service();
    EXPECT_TRUE(streamer_.wait_idle(2000));
    return heard->Add(p);
  }
  static Heard InMemory(const SampleSource& source, uint32_t blocks) {
    OpusPlayer p;
    EXPECT_TRUE(opus_player_init(&p, source));
    Heard heard;
    for (uint32_t b = 0; b < blocks && !p.ended; ++b) heard.Add(&p);
    opus_player_release(&p);
    return heard;
  }

  prismora::test::TempDir dir_;
  prismora::test::AudioPrintCapture prints_;
  StreamObject streamer_;
};

TEST_F(StreamedEntry, PlaysTheSamplesOfTheSameEntryInMemory) {
  for (const uint32_t channels : {1u, 2u}) {
    SCOPED_TRACE(channels);
    OpusEntry e;
    std::string error;
    ASSERT_TRUE(prismora::samplec::EncodeOpus(Chord(1.5, channels), 64000, false, &e, &error));
    const Heard reference = InMemory(Source(e, channels), 1000);
    OpusPlayer p;
    ASSERT_TRUE(opus_player_init(&p, Streamed(e, channels, false)));
    Heard heard;
    while (!p.ended && heard.blocks < 1000) Tick(&p, &heard);
    ASSERT_TRUE(p.ended);
    for (uint32_t c = 0; c < channels; ++c) {
      EXPECT_EQ(heard.channels[c], reference.channels[c]) << "channel " << c;
    }
    EXPECT_LE(heard.starved_blocks, 2u) << "only while the first reads arrive";
    opus_player_release(&p);
  }
}

TEST_F(StreamedEntry, LoopsDecodeTheSeamAsInMemory) {
  struct Case {
    const char* what;
    uint32_t loop_start, loop_end;  // on the 128-sample grid
  } cases[] = {{"the whole entry", 0, 19200},
               {"a region inside the entry: records before and after it", 8192, 16384}};
  Pcm pcm;
  std::string error;
  ASSERT_TRUE(prismora::samplec::RenderRecipe("gain 0.3; sine 220 0.4; sine 330 0.4", 48000, &pcm,
                                              &error));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OpusEntry e;
    ASSERT_TRUE(prismora::samplec::EncodeOpus(pcm, 96000, true, &e, &error)) << error;
    for (int i = 0; i < 4; ++i) {
      e.format[kOpusFormatLoopStart + i] = static_cast<uint8_t>(c.loop_start >> (24 - 8 * i));
      e.format[kOpusFormatLoopEnd + i] = static_cast<uint8_t>(c.loop_end >> (24 - 8 * i));
    }
    SampleSource memory = Source(e, 1);
    memory.looping = true;
    const Heard reference = InMemory(memory, 300);  // over three seams
    OpusPlayer p;
    ASSERT_TRUE(opus_player_init(&p, Streamed(e, 1, true)));
    Heard heard;
    while (heard.channels[0].size() < reference.channels[0].size() && heard.blocks < 600) {
      Tick(&p, &heard);
    }
    heard.channels[0].resize(reference.channels[0].size());
    EXPECT_EQ(heard.channels[0], reference.channels[0]);
    EXPECT_FALSE(p.ended);
    opus_player_release(&p);
  }
}

TEST_F(StreamedEntry, AStarvedStreamIsReportedAndLosesNothing) {
  OpusEntry e;
  std::string error;
  ASSERT_TRUE(prismora::samplec::EncodeOpus(Chord(6.0), 64000, false, &e, &error)) << error;
  const Heard reference = InMemory(Source(e, 1), 2000);
  OpusPlayer p;
  const SampleSource source = Streamed(e, 1, false);
  ASSERT_TRUE(opus_player_init(&p, source));
  Heard heard;
  for (int t = 0; t < 20; ++t) Tick(&p, &heard);
  // The worker gets no more reads: the ring runs dry.
  StreamObject::set_streaming_enabled(false);
  uint32_t short_block = 0;
  while (heard.blocks < 2000) {
    if (Tick(&p, &heard) < 256) {
      short_block = heard.blocks;
      break;
    }
  }
  ASSERT_NE(short_block, 0u) << "the stream ran dry";
  EXPECT_TRUE(p.starved);
  EXPECT_FALSE(p.ended);
  EXPECT_TRUE(streamer_.stream_flags(source.stream) & kStreamStarved);
  for (int t = 0; t < 3; ++t) EXPECT_EQ(Tick(&p, &heard), 0u) << "silent while starved";
  StreamObject::set_streaming_enabled(true);
  while (!p.ended && heard.blocks < 4000) Tick(&p, &heard);
  EXPECT_EQ(heard.channels[0], reference.channels[0]) << "the same samples, later";
  opus_player_release(&p);
}

TEST_F(StreamedEntry, TheWorkerReadsAheadWhileTheOutputThreadPlays) {
  // No waiting for the worker: ticks run as fast as the thread goes, the worker's reads land in
  // the rings meanwhile. Starved ticks may come; the samples are the same.
  OpusEntry e;
  std::string error;
  ASSERT_TRUE(prismora::samplec::EncodeOpus(Chord(2.0, 2), 64000, false, &e, &error)) << error;
  const Heard reference = InMemory(Source(e, 2), 2000);
  OpusPlayer p;
  ASSERT_TRUE(opus_player_init(&p, Streamed(e, 2, false)));
  Heard heard;
  std::thread output([&] {
    for (int t = 0; t < 200000 && !p.ended; ++t) {
      streamer_.stream_service();
      heard.Add(&p);
    }
  });
  output.join();
  ASSERT_TRUE(p.ended);
  EXPECT_EQ(heard.channels[0], reference.channels[0]);
  EXPECT_EQ(heard.channels[1], reference.channels[1]);
  opus_player_release(&p);
}

TEST_F(StreamedEntry, ASeekAfterPlaybackStartsTheStreamOver) {
  OpusEntry e;
  std::string error;
  ASSERT_TRUE(prismora::samplec::EncodeOpus(Chord(1.0), 64000, false, &e, &error)) << error;
  SampleSource memory = Source(e, 1);
  OpusPlayer sought_in_memory;
  ASSERT_TRUE(opus_player_init(&sought_in_memory, memory));
  ASSERT_TRUE(opus_player_seek(&sought_in_memory, 9000));
  Heard reference;
  for (int b = 0; b < 40; ++b) reference.Add(&sought_in_memory);
  opus_player_release(&sought_in_memory);

  OpusPlayer p;
  ASSERT_TRUE(opus_player_init(&p, Streamed(e, 1, false)));
  Heard before;
  for (int t = 0; t < 30; ++t) Tick(&p, &before);
  ASSERT_TRUE(opus_player_seek(&p, 9000));
  Heard heard;
  while (heard.channels[0].size() < reference.channels[0].size() && heard.blocks < 200) {
    Tick(&p, &heard);
  }
  heard.channels[0].resize(reference.channels[0].size());
  EXPECT_EQ(heard.channels[0], reference.channels[0]);
  opus_player_release(&p);
}

}  // namespace
}  // namespace title

// Compressed entries: the encoder's records and seek table, playback through a compressed voice,
// positions by seek frame and subframe, loops and damaged data.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "audio/base/audio_memory.h"
#include "audio/sources/opus_format.h"
#include "audio/sources/sample_file.h"
#include "audio/sources/xma_voice.h"
#include "runtime/audio/decoder_stream.h"
#include "tests/audio/audio_hooks.h"
#include "tests/audio/support/player_support.h"
#include "tests/audio_samples/voice_fixture.h"
#include "tools/samplec/opus_encoder.h"
#include "tools/samplec/sample_recipe.h"

namespace title {
namespace {

using prismora::samplec::OpusEntry;
using prismora::samplec::Pcm;

Pcm Chord(double seconds, uint32_t channels = 1) {
  return prismora::test::RecipePcm(prismora::test::ChordRecipe(seconds), channels);
}

// The pointers lead into the entry's own vectors, so the entry must outlive the source and keep
// its vectors unresized while they are read.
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

// `blocks` blocks of channel 0 of a voice over the entry, from `start` on.
std::vector<float> Play(const OpusEntry& e, uint32_t channels, int blocks, uint32_t start = 0) {
  XmaSampleDesc desc;
  EXPECT_TRUE(xma_desc_from_source(Source(e, channels), &desc));
  prismora::test::VoiceRig rig(desc);
  // The restart comes before the first block is collected, so position 0 of the result belongs to
  // the new start. A start of 0 leaves the voice as the rig set it up.
  if (start != 0) xma_voice_restart_at(&rig.voice, start);
  return rig.Collect(blocks);
}

// The top bytes are widened before the shift: a byte promotes to int, and 0x80 << 24 does not fit
// a signed 32-bit value.
uint32_t Be32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

// Walks the entry by its own headers. A record has eight header bytes, big-endian: four for its
// first sample, two for the distance back to where decoding must begin, two for the payload size.
// A wrong size would send the walk to a false header, and the first-sample check would fail there.
TEST(OpusEntry, RecordsCarryTheirFirstSampleAndTheirPreroll) {
  OpusEntry e;
  std::string error;
  ASSERT_TRUE(prismora::samplec::EncodeOpus(Chord(0.5), 64000, false, &e, &error)) << error;
  std::vector<uint32_t> offsets;
  for (uint32_t at = 0; at < e.data.size();) {
    offsets.push_back(at);
    const uint32_t k = static_cast<uint32_t>(offsets.size() - 1);
    EXPECT_EQ(Be32(&e.data[at]), k * kOpusPacketFrames);
    // The distance leads eight records back, or to the first record when there are fewer before
    // it: record 10 points to record 2, records 0 to 8 point to record 0.
    const uint32_t back = (e.data[at + 4] << 8) | e.data[at + 5];
    EXPECT_EQ(at - back, offsets[k >= 8 ? k - 8 : 0]) << "record " << k;
    at += 8 + ((e.data[at + 6] << 8) | e.data[at + 7]);
  }
  EXPECT_EQ(Be32(&e.format[kOpusFormatRecords]), offsets.size());
  const uint32_t frames = Be32(&e.format[kOpusFormatFrames]);
  // The seek table has one four-byte entry for each started stretch of 512 frames: 1024 frames
  // take two entries, 1025 take three.
  EXPECT_EQ(e.format.size(), kOpusFormatSeekTable + 4 * ((frames + 511) / 512));
}

TEST(OpusEntry, SixtyFourKilobitsKeepTwentyFiveDecibels) {
  for (uint32_t channels : {1u, 2u}) {
    SCOPED_TRACE(channels);
    const Pcm pcm = Chord(2.0, channels);
    OpusEntry e;
    std::string error;
    ASSERT_TRUE(prismora::samplec::EncodeOpus(pcm, 64000, false, &e, &error)) << error;
    const std::vector<float> out = Play(e, channels, 360);
    std::vector<float> left;
    // Samples are interleaved, so a step of `channels` picks channel 0, the one Play returns.
    for (size_t i = 0; i < pcm.frames(); ++i) left.push_back(pcm.samples[i * channels]);
    EXPECT_GE(prismora::test::SnrDb(left, out, 4800), 25.0);
  }
}

// A start is rounded down to a 128-sample subframe: 1300 is 2 * 512 + 276, and 276 / 128 gives 2,
// so sound begins at 1024 + 256 = 1280. Comparing with a decode from the beginning shows whether
// the preroll has settled the decoder by then.
TEST(OpusEntry, ASeekStartsAtItsSubframeLikeAContinuousDecode) {
  OpusEntry e;
  std::string error;
  ASSERT_TRUE(prismora::samplec::EncodeOpus(Chord(1.0), 64000, false, &e, &error)) << error;
  const std::vector<float> reference = Play(e, 1, 40);
  // Seek frame 2, subframe 2: the samples from 1280 on.
  const std::vector<float> out = Play(e, 1, 20, 1300);
  double error_energy = 0.0, energy = 0.0;
  for (size_t i = 0; i < out.size(); ++i) {
    const double d = out[i] - reference[1280 + i];
    error_energy += d * d;
    energy += double{reference[1280 + i]} * reference[1280 + i];
  }
  // -40 dB allows the error one ten-thousandth of the signal's energy. The 1e-30 keeps the
  // logarithm finite when both decodes are identical.
  EXPECT_LE(10.0 * std::log10(error_energy / energy + 1e-30), -40.0);
}

TEST(OpusEntry, ALoopSeamStepsNoMoreThanTheSourceDoes) {
  Pcm pcm;
  std::string error;
  ASSERT_TRUE(prismora::samplec::RenderRecipe("gain 0.3; sine 220 1; sine 330 1", 48000, &pcm,
                                              &error));
  OpusEntry e;
  ASSERT_TRUE(prismora::samplec::EncodeOpus(pcm, 96000, true, &e, &error)) << error;
  const std::vector<float> out = Play(e, 1, 600);  // over three seams
  // The bound is taken from the source's own steepest step, so it follows the recipe's level; a
  // click at a seam would stand out as a larger jump.
  EXPECT_LE(prismora::test::LargestStep(out, 4800), 1.5f * prismora::test::LargestStep(pcm.samples));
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
  // Three bytes less cut into the last record's payload while its header still gives the full
  // size. Each fault is undone before the next, so the message belongs to one cause.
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
  // The first record's header and payload size give the offset of the second record.
  const uint32_t second = 8 + ((broken[6] << 8) | broken[7]);
  // Starting eight bytes in leaves the second header whole, so the sizes still lead to the third
  // record and just the payload is spoiled.
  for (uint32_t i = second + 8; i < second + 12; ++i) broken[i] = 0xFF;
  OpusEntry damaged = e;
  damaged.data = broken;
  const std::vector<float> out = Play(damaged, 1, 40);
  double late = 0.0;
  for (size_t i = 4800; i < out.size(); ++i) late += double{out[i]} * out[i];
  EXPECT_GT(late, 1.0) << "sound after the damaged packet";
}

// One byte less than the queried size must be refused with the stream left null, and three
// channels must fail even though the memory is enough for two.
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
  // A mark that has to be overwritten: the undecodable packet still yields a full 480 frames of
  // zeros and is counted, so playback keeps its timing.
  out[5] = 99;
  EXPECT_EQ(zev::audio::decoder_stream_decode(stream, garbage, 4, out), 480u);
  EXPECT_EQ(out[5], 0);
  EXPECT_EQ(zev::audio::decoder_stream_corrupt_packets(stream), 1u);
  zev::audio::decoder_stream_release(stream);
}

}  // namespace
}  // namespace title

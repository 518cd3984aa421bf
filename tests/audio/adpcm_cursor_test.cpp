/*
 * Drives ADPCM cursors tick by tick and compares samples, position bookkeeping and owner notices
 * with values worked out by hand or decoded block by block. The Cursor fixture starts a cursor on
 * generated data in memory; a tick then yields up to 256 frames through the mono or the stereo
 * decoder. The skip tests advance a cursor without decoding and expect the bookkeeping a decoder
 * would have left. The fetch tests take bytes from memory or from a stream that can hold data
 * back. A cursor has to be initialised and started before it is ticked, and the bytes it points to
 * must outlive it.
 */
#include "audio/graph/adpcm_cursor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "audio/base/adpcm_format.h"
#include "tests/audio/audio_hooks.h"
#include "tests/audio/support/block_stream.h"
#include "tests/audio/support/player_support.h"

namespace title {
namespace {

using prismora::test::NotifiedOp;
using prismora::test::TickAt;

// ADPCM data of `blocks` blocks (pairs for stereo) with random codes on predictor 2, which
// leans on the history, so a wrong history shows in the first samples.
std::vector<uint8_t> Data(uint32_t end, uint32_t blocks, uint32_t seed = 3) {
  // Eight header bytes come first: the data start (8, right behind the header) and the end, both
  // 32-bit little-endian. The end counts samples over all channels, so 100 means 100 mono samples
  // but 50 stereo frames, and it need not match the number of blocks that follow.
  std::vector<uint8_t> d = {8, 0, 0, 0};
  for (int shift = 0; shift < 32; shift += 8) d.push_back(static_cast<uint8_t>(end >> shift));
  std::mt19937 random(seed);
  for (uint32_t b = 0; b < blocks; ++b) {
    // A block is this byte, with the predictor in its high nibble, and 32 bytes of two 4-bit codes
    // each: 33 bytes for 64 samples.
    d.push_back(0x23);
    for (uint32_t k = 0; k < 32; ++k) d.push_back(static_cast<uint8_t>(random()));
  }
  return d;
}

// Mono fills out[0..255]; stereo puts the left channel there and the right one in out[256..511].
// The result is 1 while the sound goes on, even if starved, and 0 once it has ended.
struct Played {
  std::vector<float> out;
  uint8_t result;
};

class Cursor : public ::testing::Test {
 protected:
  void Start(const std::vector<uint8_t>& data, uint32_t channels, bool looping,
             bool filtered = false) {
    // The cursor points into these bytes, so the fixture keeps its own copy and callers may pass a
    // temporary.
    data_ = data;
    sample_cursor_init(&cursor_, channels, 48000, data_.data(), static_cast<uint32_t>(data_.size()),
                       -1, looping, filtered);
    cursor_.owner = PlayerOwner{52, &owner_};
    ASSERT_TRUE(adpcm_cursor_start(&cursor_));
  }
  Played Tick(float fill = 0.0f) {
    const TickContext tick = TickAt(0);
    // The fill tells written samples from untouched ones: silence the decoder writes is 0, while a
    // fill of 9 that survives was never written.
    Played p{std::vector<float>(512, fill), 0};
    p.result = cursor_.channel_layout == 2 ? adpcm_block_decode_b(&cursor_, p.out.data(), &tick)
                                           : adpcm_block_decode_a(&cursor_, p.out.data(), &tick);
    return p;
  }
  std::vector<uint8_t> data_;
  SampleCursor cursor_;
  NotifiedOp owner_{nullptr, 52};
};

TEST(AdpcmBlock, DecodesLowNibbleFirstAsCodeTimesScale) {
  // The first byte picks predictor 0 and scale 0. Each later byte gives its low nibble first, read
  // as a signed 4-bit number: 0x21 yields 1 then 2, and 0xF8 yields 8, which is -8, then 15, which
  // is -1.
  uint8_t block[kAdpcmBlockBytes] = {0x00, 0x21, 0xF8};
  float history[2] = {0.7f, -0.3f};
  float out[64];
  adpcm_decode_block(block, history, out);
  EXPECT_EQ(out[0], 1.0f * kAdpcmScaleTable[0]);
  EXPECT_EQ(out[1], 2.0f * kAdpcmScaleTable[0]);
  EXPECT_EQ(out[2], -8.0f * kAdpcmScaleTable[0]) << "predictor 0 ignores the history";
  EXPECT_EQ(out[3], -1.0f * kAdpcmScaleTable[0]);
  EXPECT_EQ(out[4], 0.0f);
  // The history comes back newest sample first, ready to be handed to the next block.
  EXPECT_EQ(history[0], out[63]);
  EXPECT_EQ(history[1], out[62]);
}

// A tick of 256 samples over an end of 100 makes two full passes and 56 samples of a third. The
// first two can only be equal if the history is cleared at the loop, because predictor 2 would
// otherwise carry the tail of one pass into the next.
TEST_F(Cursor, MonoLoopAtAnEndOfHundredRestartsWithZeroHistory) {
  Start(Data(100, 2), 1, true);
  const Played p = Tick();
  EXPECT_EQ(p.result, 1);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(p.out[100 + i], p.out[i]) << i;
  EXPECT_EQ(owner_.notices, 0) << "a loop is no end";
  // Decoding goes by whole blocks, so the position stands at 64 although 56 of those samples have
  // been played.
  EXPECT_EQ(cursor_.position, 64) << "56 samples into the third pass";
}

// An end of 101 samples over two channels rounds up to 51 frames, so frame 50 still sounds. The
// fill of 9 shows that the rest is written as zeros in both halves.
TEST_F(Cursor, StereoEndOfHundredAndOneKeepsFiftyOneFrames) {
  Start(Data(101, 4), 2, false);
  const Played p = Tick(9.0f);
  EXPECT_EQ(p.result, 0);
  EXPECT_NE(p.out[50], 0.0f);
  for (int i = 51; i < 256; ++i) ASSERT_EQ(p.out[i], 0.0f) << "left " << i;
  for (int i = 256 + 51; i < 512; ++i) ASSERT_EQ(p.out[i], 0.0f) << "right " << i;
  EXPECT_EQ(owner_.notices, 1);
}

TEST_F(Cursor, AnEndedSoundIsSilentUntouchedAndToldOnce) {
  Start(Data(100, 2), 1, false);
  const Played first = Tick();
  EXPECT_EQ(first.result, 0);
  for (int i = 100; i < 256; ++i) ASSERT_EQ(first.out[i], 0.0f);
  // Taken after the end has been counted, so a second count-down in the next tick would show.
  const int32_t active = active_sample_cursors.load();
  const Played after = Tick(9.0f);
  EXPECT_EQ(after.result, 0);
  EXPECT_EQ(after.out[0], 9.0f) << "the destination is not touched";
  EXPECT_EQ(owner_.notices, 1);
  EXPECT_EQ(active_sample_cursors.load(), active) << "counted down once, at the end";
}

TEST_F(Cursor, DirectAndFilteredModesRunOnAcrossTicks) {
  Start(Data(64 * 10, 10), 1, false);
  const std::vector<float> a = Tick().out;
  const std::vector<float> b = Tick().out;
  SampleCursor whole;
  sample_cursor_init(&whole, 1, 48000, data_.data(), static_cast<uint32_t>(data_.size()), -1,
                     false, false);
  ASSERT_TRUE(adpcm_cursor_start(&whole));
  float reference[64];
  float history[2] = {};
  // Two ticks of 256 samples span 8 blocks. One history runs through all the reference blocks, so
  // a cursor that lost its history between ticks would differ from sample 256 on.
  for (int blk = 0; blk < 8; ++blk) {
    adpcm_decode_block(data_.data() + 8 + blk * kAdpcmBlockBytes, history, reference);
    for (int i = 0; i < 64; ++i) {
      const int at = blk * 64 + i;
      ASSERT_EQ(at < 256 ? a[at] : b[at - 256], reference[i]) << at;
    }
  }
  adpcm_cursor_stop(&whole);
  // Filtered at rate 1 the block is smoothed and copied: close to the direct samples, one late.
  Start(Data(64 * 10, 10), 1, false, true);
  const std::vector<float> f = Tick().out;
  double diff = 0.0, energy = 0.0;
  // Filtered sample i is set against direct sample i - 1. The bound is relative to the summed size
  // of the direct samples, since smoothing changes the values and an exact match cannot be asked
  // for.
  for (int i = 1; i < 256; ++i) {
    diff += std::fabs(f[i] - a[i - 1]);
    energy += std::fabs(a[i - 1]);
  }
  EXPECT_LT(diff, 0.6 * energy);
}

TEST_F(Cursor, HighRatesStayInsideTheScratch) {
  Start(Data(64 * 40, 40), 1, true, true);
  cursor_.rate_from = cursor_.rate_to = cursor_.rate_next = 1000.0f;
  const Played p = Tick();
  EXPECT_EQ(p.result, 1);
  // At rate 1000 a tick would want some 256000 samples, so the amount has to be capped. 16 blocks
  // give 1024 samples, 3 short of 1027, so a 17th is decoded and the position becomes 17 * 64 =
  // 1088.
  EXPECT_EQ(cursor_.position, 1088) << "1027 samples decoded: 17 blocks";
}

TEST(CursorStart, RefusesHeadersThatCannotPlay) {
  prismora::test::AudioPrintCapture prints;
  struct Case {
    const char* what;
    std::vector<uint8_t> data;
    bool looping;
  } cases[] = {
      {"data start past the data", {200, 0, 0, 0, 64, 0, 0, 0}, false},
      {"data start inside the header", {4, 0, 0, 0, 64, 0, 0, 0}, false},
      {"looping with length 0", Data(0, 1), true},
      {"shorter than the header", {8, 0, 0}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SampleCursor cursor;
    sample_cursor_init(&cursor, 1, 48000, c.data.data(), static_cast<uint32_t>(c.data.size()), -1,
                       c.looping, false);
    EXPECT_FALSE(adpcm_cursor_start(&cursor));
    EXPECT_EQ(cursor.started, 0);
  }
  // One message for each of the four refused cases.
  EXPECT_EQ(prints.errors().size(), 4u);
}

TEST_F(Cursor, DataShorterThanTheirLengthEndWithoutReadingPastThem) {
  std::vector<uint8_t> data = Data(64 * 4, 2);  // says 256 samples, holds 128
  Start(data, 1, false);
  const Played p = Tick();
  EXPECT_EQ(p.result, 0);
  // The two blocks present give 128 samples; the sound ends there instead of at the 256 its header
  // states, and the rest of the tick is silent.
  for (int i = 128; i < 256; ++i) ASSERT_EQ(p.out[i], 0.0f);
}

using FakeStream = prismora::test::BlockStream;

// The block bookkeeping a tick leaves.
struct Place {
  // Position counts the samples up to the end of the block at hand; it returns to 0 when a looping
  // sound takes its last block, and is -1 after the end. Of that block's block_count frames,
  // block_read are used up. Four mono blocks taken put read_offset at 4 * 33 = 132.
  int32_t position;
  uint32_t block_read, block_count, read_offset;
};

Place PlaceOf(const SampleCursor& c) {
  return {c.position, c.block_read, c.block_count, c.read_offset};
}

TEST_F(Cursor, ASkippedTickKeepsTheDecodersBookkeeping) {
  struct Case {
    const char* what;
    uint32_t channels;
    bool looping;
    // In stereo, 300 samples are 150 frames: blocks of 64 and 64, then 22. With 301 the odd sample
    // rounds up to 151 frames, so the last block has 23.
    uint32_t end;
    bool mid_block;  // starts with a fresh block at hand (block_read 0, position 0)
    Place after;
    int notices;
  } cases[] = {
      {"mono from a fresh start: four boundaries", 1, false, 100000, false, {256, 64, 64, 132}, 0},
      {"mono loop at an end of 100", 1, true, 100, true, {0, 28, 36, 0}, 0},
      {"mono end of 100 without a loop", 1, false, 100, true, {-1, 36, 36, 0}, 1},
      {"stereo end of 300", 2, false, 300, false, {-1, 22, 22, 0}, 1},
      {"stereo end of 301", 2, false, 301, false, {-1, 23, 23, 0}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    owner_.notices = 0;
    Start(Data(c.end, 3000), c.channels, c.looping, true);
    // Makes the first block count as wholly unread. The mono loop then uses 64 samples at hand,
    // 64, 36, 64 and 28 of the next 36, which is 256. Without the loop, 64 + 64 + 36 = 164 samples
    // run out within the tick and the cursor ends.
    if (c.mid_block) cursor_.block_read = 0;
    // Decoding or smoothing would overwrite these two values, so finding them unchanged shows that
    // the skip did neither.
    cursor_.history[0] = 0.25f;
    cursor_.smooth.guard = 0.5f;
    const TickContext tick = TickAt(0);
    if (c.channels == 2) {
      stereo_adpcm_cursor_skip(&cursor_, &tick);
    } else {
      mono_adpcm_cursor_skip(&cursor_, &tick);
    }
    const Place p = PlaceOf(cursor_);
    EXPECT_EQ(p.position, c.after.position);
    EXPECT_EQ(p.block_read, c.after.block_read);
    EXPECT_EQ(p.block_count, c.after.block_count);
    EXPECT_EQ(p.read_offset, c.after.read_offset);
    EXPECT_EQ(owner_.notices, c.notices);
    EXPECT_EQ(cursor_.history[0], 0.25f) << "nothing decoded";
    EXPECT_EQ(cursor_.smooth.guard, 0.5f) << "nothing smoothed";
    // An ended cursor stays where it is, and its owner is not told again.
    const int32_t active = active_sample_cursors.load();
    // Both skips run whatever the channel count; their effect is checked only for the cases that
    // have ended.
    mono_adpcm_cursor_skip(&cursor_, &tick);
    stereo_adpcm_cursor_skip(&cursor_, &tick);
    if (c.notices) {
      EXPECT_EQ(PlaceOf(cursor_).block_read, c.after.block_read);
      EXPECT_EQ(owner_.notices, 1);
      EXPECT_EQ(active_sample_cursors.load(), active);
    }
    adpcm_cursor_stop(&cursor_);
  }
}

TEST_F(Cursor, AVoiceThatSkipsResumesWhereADecodingOneIs) {
  // Rate 1.5 filtered (385 frames a tick, rounded) for mono; stereo at rate 1.
  for (const uint32_t channels : {1u, 2u}) {
    SCOPED_TRACE(channels);
    // The 20 ticks cross the loop point in both layouts: mono takes 20 * 385 = 7700 of 5120
    // samples, and stereo 20 * 256 = 5120 of 2560 frames.
    const std::vector<uint8_t> data = Data(64 * 2 * 40, 80);
    SampleCursor decoded;
    sample_cursor_init(&decoded, channels, 72000, data.data(), static_cast<uint32_t>(data.size()),
                       -1, true, channels == 1);
    ASSERT_TRUE(adpcm_cursor_start(&decoded));
    Start(data, channels, true, channels == 1);
    // Start sets the cursor up at 48000, so the rate is changed and the cursor started again to
    // match the decoding one.
    cursor_.sample_rate = 72000;
    ASSERT_TRUE(adpcm_cursor_start(&cursor_));
    std::vector<float> out(512);
    for (uint16_t t = 0; t < 20; ++t) {
      const TickContext tick = TickAt(t % 2);
      if (channels == 2) {
        adpcm_block_decode_b(&decoded, out.data(), &tick);
        stereo_adpcm_cursor_skip(&cursor_, &tick);
      } else {
        adpcm_block_decode_a(&decoded, out.data(), &tick);
        mono_adpcm_cursor_skip(&cursor_, &tick);
      }
      const Place a = PlaceOf(decoded), b = PlaceOf(cursor_);
      ASSERT_EQ(a.position, b.position) << "tick " << t;
      ASSERT_EQ(a.block_read, b.block_read) << "tick " << t;
      ASSERT_EQ(a.block_count, b.block_count) << "tick " << t;
      ASSERT_EQ(a.read_offset, b.read_offset) << "tick " << t;
    }
    adpcm_cursor_stop(&decoded);
  }
}

TEST(CursorFetch, InMemoryDataCountAndComeWhole) {
  const std::vector<uint8_t> data = Data(64, 1);
  SampleCursor c;
  sample_cursor_init(&c, 1, 48000, data.data(), static_cast<uint32_t>(data.size()), -1, false,
                     false);
  // The counter goes up by the bytes handed out, 5 + 33 = 38, and may be null. For data in memory
  // a fetch does not advance the read place itself, hence the same address twice.
  uint32_t counter = 5;
  EXPECT_EQ(sample_cursor_fetch(&c, 33, &counter), data.data());
  EXPECT_EQ(counter, 38u);
  EXPECT_EQ(sample_cursor_fetch(&c, 33, nullptr), data.data());
}

TEST(CursorFetch, AStreamsFirstFetchReadsItsHeader) {
  // An end position set beforehand is kept; 0 lets the header's 5000 take its place.
  for (const uint32_t preset : {0u, 700u}) {
    SCOPED_TRACE(preset);
    std::vector<uint8_t> bytes = Data(5000, 4);
    bytes[0] = 99;  // the data start a stream ignores: its blocks follow the header
    FakeStream stream(bytes);
    SampleCursor c;
    sample_cursor_init(&c, 1, 48000, nullptr, 0, 3, false, false);
    c.end_position = preset;
    ASSERT_TRUE(adpcm_cursor_start(&c));
    const uint8_t* block = sample_cursor_fetch(&c, kAdpcmBlockBytes, nullptr);
    EXPECT_EQ(block[0], 0x23) << "the first block, right after the header";
    EXPECT_EQ(c.end_position, preset ? preset : 5000u);
    EXPECT_EQ(c.data_start, 8u);
    EXPECT_EQ(c.header_read, 1);
    EXPECT_EQ(stream.read, 8u + kAdpcmBlockBytes);
    EXPECT_NE(sample_cursor_fetch(&c, kAdpcmBlockBytes, nullptr), nullptr);
    EXPECT_EQ(stream.read, 8u + 2 * kAdpcmBlockBytes) << "the header is read once";
    adpcm_cursor_stop(&c);
  }
}

TEST(CursorFetch, AStarvedOrResettingStreamPlaysSilenceAndMovesNothing) {
  const std::vector<uint8_t> bytes = Data(64 * 8, 8);
  FakeStream stream(bytes);
  // That is 84 bytes: the 8 of the header, 66 for two blocks and 10 of the third block's 33. The
  // tick therefore gets 128 samples.
  stream.buffered = 8 + 2 * kAdpcmBlockBytes + 10;  // two blocks and some of a third
  SampleCursor c;
  sample_cursor_init(&c, 1, 48000, nullptr, 0, 3, false, false);
  ASSERT_TRUE(adpcm_cursor_start(&c));
  std::vector<float> out(256, 9.0f);
  const TickContext tick = TickAt(0);
  EXPECT_EQ(adpcm_block_decode_a(&c, out.data(), &tick), 1);
  EXPECT_NE(out[127], 0.0f);
  for (int i = 128; i < 256; ++i) ASSERT_EQ(out[i], 0.0f) << "the starved rest is silent";
  EXPECT_EQ(stream.read, 8u + 2 * kAdpcmBlockBytes) << "an incomplete block is not taken";
  const Place starved = PlaceOf(c);
  mono_adpcm_cursor_skip(&c, &tick);
  EXPECT_EQ(PlaceOf(c).position, starved.position) << "a skip waits for data too";
  // The rest arrives: the third block is decoded whole, continuing the first two.
  stream.buffered = bytes.size();
  EXPECT_EQ(adpcm_block_decode_a(&c, out.data(), &tick), 1);
  float history[2] = {}, reference[64];
  // Decoding the blocks in order builds up the history, and the reference is left holding the
  // third one.
  for (int b = 0; b < 3; ++b) adpcm_decode_block(bytes.data() + 8 + b * kAdpcmBlockBytes, history, reference);
  for (int i = 0; i < 64; ++i) ASSERT_EQ(out[i], reference[i]) << i;
  // A stop asks for a reset; until it is carried out the cursor reads nothing.
  adpcm_cursor_stop(&c);
  ASSERT_TRUE(stream.reset_pending);
  EXPECT_EQ(sample_cursor_fetch(&c, kAdpcmBlockBytes, nullptr), nullptr);
  // Starting again succeeds while the reset is pending, but the tick that follows gives silence
  // and takes no bytes from the stream.
  ASSERT_TRUE(adpcm_cursor_start(&c));
  std::fill(out.begin(), out.end(), 9.0f);
  const size_t read = stream.read;
  EXPECT_EQ(adpcm_block_decode_a(&c, out.data(), &tick), 1);
  for (float s : out) ASSERT_EQ(s, 0.0f);
  EXPECT_EQ(stream.read, read);
  adpcm_cursor_stop(&c);
}

}  // namespace
}  // namespace title

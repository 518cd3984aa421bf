#include "audio/graph/adpcm_cursor.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "audio/engine/adpcm_format.h"
#include "tests/audio/audio_hooks.h"
#include "tests/audio/support/player_support.h"

namespace title {
namespace {

using prismora::test::NotifiedOp;
using prismora::test::TickAt;

// ADPCM data of `blocks` blocks (pairs for stereo) with random codes on predictor 2, which
// leans on the history, so a wrong history shows in the first samples.
std::vector<uint8_t> Data(uint32_t end, uint32_t blocks, uint32_t seed = 3) {
  std::vector<uint8_t> d = {8, 0, 0, 0, static_cast<uint8_t>(end), static_cast<uint8_t>(end >> 8),
                            0, 0};
  std::mt19937 random(seed);
  for (uint32_t b = 0; b < blocks; ++b) {
    d.push_back(0x23);
    for (uint32_t k = 0; k < 32; ++k) d.push_back(static_cast<uint8_t>(random()));
  }
  return d;
}

struct Played {
  std::vector<float> out;
  uint8_t result;
};

class Cursor : public ::testing::Test {
 protected:
  void Start(const std::vector<uint8_t>& data, uint32_t channels, bool looping,
             bool filtered = false) {
    data_ = data;
    sample_cursor_init(&cursor_, channels, 48000, data_.data(), static_cast<uint32_t>(data_.size()),
                       -1, looping, filtered);
    cursor_.owner = PlayerOwner{52, &owner_};
    ASSERT_TRUE(adpcm_cursor_start(&cursor_));
  }
  Played Tick(float fill = 0.0f) {
    const TickContext tick = TickAt(0);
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
  uint8_t block[kAdpcmBlockBytes] = {0x00, 0x21, 0xF8};
  float history[2] = {0.7f, -0.3f};
  float out[64];
  adpcm_decode_block(block, history, out);
  EXPECT_EQ(out[0], 1.0f * kAdpcmScaleTable[0]);
  EXPECT_EQ(out[1], 2.0f * kAdpcmScaleTable[0]);
  EXPECT_EQ(out[2], -8.0f * kAdpcmScaleTable[0]) << "predictor 0 ignores the history";
  EXPECT_EQ(out[3], -1.0f * kAdpcmScaleTable[0]);
  EXPECT_EQ(out[4], 0.0f);
  EXPECT_EQ(history[0], out[63]);
  EXPECT_EQ(history[1], out[62]);
}

TEST_F(Cursor, MonoLoopAtAnEndOfHundredRestartsWithZeroHistory) {
  Start(Data(100, 2), 1, true);
  const Played p = Tick();
  EXPECT_EQ(p.result, 1);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(p.out[100 + i], p.out[i]) << i;
  EXPECT_EQ(owner_.notices, 0) << "a loop is no end";
  EXPECT_EQ(cursor_.position, 64) << "56 samples into the third pass";
}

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
  EXPECT_EQ(prints.errors().size(), 4u);
}

TEST_F(Cursor, DataShorterThanTheirLengthEndWithoutReadingPastThem) {
  std::vector<uint8_t> data = Data(64 * 4, 2);  // says 256 samples, holds 128
  Start(data, 1, false);
  const Played p = Tick();
  EXPECT_EQ(p.result, 0);
  for (int i = 128; i < 256; ++i) ASSERT_EQ(p.out[i], 0.0f);
}

}  // namespace
}  // namespace title

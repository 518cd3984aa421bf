/*
 * Renders big-endian 16-bit PCM through a sample reader in ticks of 256 output samples and checks
 * the samples, the read position and the notices its owner gets. A fixture builds one reader over
 * bytes it keeps, sets its rates and smoothing, and then plays ticks. Ramps make each source frame
 * recognisable by value, while sines show pitch and seams. The reader has to be destroyed before
 * it is built again, and the fixture destroys the last one.
 */
#include "audio/graph/pcm_reader.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/audio/support/player_support.h"
#include "tests/audio/support/sample_set_bytes.h"

namespace title {
namespace {

using prismora::test::BigEndianPcm;
using prismora::test::NotifiedOp;
using prismora::test::Sine;
using prismora::test::TickAt;
using prismora::test::ZeroCrossingHz;

// The reader points into data_ without owning it, and TearDown destroys reader_ whatever the test
// did, so a test must end with a constructed reader.
class Reader : public ::testing::Test {
 protected:
  void Make(std::vector<uint8_t> data, uint32_t channels, bool looping, bool filtered,
            float rate = 1.0f) {
    data_ = std::move(data);
    sample_reader_construct(&reader_, channels, 48000, data_.data(),
                            static_cast<uint32_t>(data_.size()), -1, looping);
    reader_.filtered = filtered ? 1 : 0;
    // All three rates are set alike, so the reader has no other rate to move from or towards.
    reader_.rate_from = reader_.rate_to = reader_.rate_next = rate;
    sample_reader_set_owner(&reader_, PlayerOwner{52, &owner_});
    if (channels == 2) {
      sample_reader_reset_pair_smoothing(&reader_);
    } else {
      sample_reader_reset_smoothing(&reader_);
    }
  }
  void TearDown() override { sample_reader_destroy(&reader_); }
  // `ticks` ticks of mono output (stereo: the left channel), and the last result.
  std::vector<float> Play(uint32_t ticks, uint8_t* result = nullptr) {
    // Stereo output is planar, left in 0 to 255 and right in 256 to 511, so the first 256 floats
    // serve both layouts. The tick parity starts again at 0 on each call.
    std::vector<float> all;
    for (uint32_t t = 0; t < ticks; ++t) {
      const TickContext tick = TickAt(static_cast<uint16_t>(t % 2));
      float out[512];
      const uint8_t r = reader_.channels == 2 ? pcm_reader_render_stereo(&reader_, out, &tick)
                                              : pcm_reader_render_mono(&reader_, out, &tick);
      if (result) *result = r;
      all.insert(all.end(), out, out + 256);
    }
    return all;
  }
  std::vector<uint8_t> data_;
  SampleReader reader_;
  NotifiedOp owner_{nullptr, 52};
};

TEST_F(Reader, DirectMonoRunsOneSampleBehindAndWrapsWithoutAGap) {
  Make(prismora::test::RampPcm(300), 1, true, false);
  const std::vector<float> out = Play(3);
  EXPECT_EQ(out[0], 0.0f);
  for (size_t k = 1; k < out.size(); ++k) {
    const float expected = static_cast<float>((k - 1) % 300 + 1) / 32768.0f;
    ASSERT_EQ(out[k], expected) << k;
  }
  // Three ticks pass 768 frames, over the end at 300 and at 600, which leaves position 168 and
  // gives two notices.
  EXPECT_EQ(reader_.position, 768u - 600u);
  EXPECT_EQ(owner_.notices, 2) << "each pass over the end tells the owner";
}

TEST_F(Reader, NonLoopingDataEndInsideABlockThenStaySilent) {
  Make(prismora::test::RampPcm(300), 1, false, false);
  uint8_t result = 9;
  const std::vector<float> out = Play(2, &result);
  EXPECT_EQ(result, 1);
  // With the one-sample delay the last frame, value 300, comes out at index 300. The second tick,
  // 256 to 511, therefore still has sound and returns 1.
  EXPECT_EQ(out[300], 300.0f / 32768.0f);
  for (size_t k = 301; k < out.size(); ++k) ASSERT_EQ(out[k], 0.0f) << k;
  EXPECT_EQ(owner_.notices, 1);
  Play(1, &result);
  EXPECT_EQ(result, 0) << "at the end: silent and 0";
  EXPECT_EQ(owner_.notices, 1);
  EXPECT_EQ(reader_.started, 0) << "stopped at the end";
}

TEST_F(Reader, RatesMoveTheFrequency) {
  const std::vector<uint8_t> tone = BigEndianPcm(Sine(1000.0, 48000, 48000));
  struct Case {
    float rate;
    double hz;
  } cases[] = {{1.0f, 1000.0}, {0.5f, 500.0}, {2.0f, 2000.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rate);
    Make(tone, 1, true, true, c.rate);
    const std::vector<float> out = Play(40);
    EXPECT_NEAR(ZeroCrossingHz(out), c.hz, c.hz * 0.01);
    sample_reader_destroy(&reader_);
  }
  Make(tone, 1, true, true);
  sample_reader_set_pitch(&reader_, 100.0f);
  EXPECT_EQ(reader_.rate_next, kPlayerMaxRate) << "too high a pitch clamps";
  // Written straight into the fields, past the clamp of the pitch call: 256 outputs at rate 50
  // would need 12800 frames. The cap of 1024 stays within the 48000 frames, so the position does
  // not wrap and the difference holds.
  reader_.rate_from = reader_.rate_to = 50.0f;
  uint32_t before = reader_.position;
  Play(1);
  EXPECT_EQ(reader_.position - before, kPlayerMaxFetch) << "a tick fetches at most 1024";
}

TEST_F(Reader, AHundredFrameLoopIsSeamless) {
  // A 480 Hz sine: exactly one period in 100 frames.
  const std::vector<float> period = Sine(480.0, 48000, 100);
  Make(BigEndianPcm(period), 1, true, true, 0.75f);
  const std::vector<float> out = Play(30);
  // At rate 0.75 neighbouring outputs lie three quarters of a source frame apart, so the steepest
  // step shrinks alike and 480 Hz becomes 360 Hz. The 30 ticks read 5760 frames, 57 times round
  // the loop.
  const float source_step = prismora::test::LargestStep(period) * 0.75f;
  EXPECT_LE(prismora::test::LargestStep(out, 512), source_step * 1.5f);
  EXPECT_NEAR(ZeroCrossingHz(std::vector<float>(out.begin() + 512, out.end())), 360.0, 4.0);
}

TEST_F(Reader, StereoSplitsChannelsAndWaitsForItsStream) {
  std::vector<uint8_t> frames;
  for (uint8_t i = 1; i <= 20; ++i) {
    // Two big-endian samples a frame: left is i, right is 0xFF00 + 256 - i, which reads as -i.
    for (uint8_t v : {uint8_t{0}, i, uint8_t{0xFF}, static_cast<uint8_t>(256 - i)}) frames.push_back(v);
  }
  Make(frames, 2, true, false);
  const TickContext tick = TickAt(0);
  float out[512];
  ASSERT_EQ(pcm_reader_render_stereo(&reader_, out, &tick), 1);
  EXPECT_EQ(out[0], 1.0f / 32768.0f);
  EXPECT_EQ(out[256], -1.0f / 32768.0f);
  EXPECT_EQ(out[20], 1.0f / 32768.0f) << "a 20-frame loop wraps many times in one block";
  sample_reader_destroy(&reader_);
  sample_reader_construct(&reader_, 2, 48000, nullptr, 4096, 12, false);  // streamed, no streamer
  reader_.filtered = 0;
  // A mark that tells written silence from an untouched buffer. While waiting the reader returns
  // 1, not the 0 of an ended one, and keeps its position.
  out[3] = 5.0f;
  EXPECT_EQ(pcm_reader_render_stereo(&reader_, out, &tick), 1);
  EXPECT_EQ(out[3], 0.0f) << "no data yet: silence";
  EXPECT_EQ(reader_.position, 0u);
}

TEST_F(Reader, SmallOperationsGuardTheirArithmetic) {
  Make(prismora::test::RampPcm(100), 1, false, true);
  sample_reader_restart_at(&reader_, 5000);
  EXPECT_EQ(reader_.position, 99u) << "restart clamps to the last frame";
  sample_reader_seek(&reader_, 100);
  EXPECT_EQ(reader_.position, 99u) << "a seek to the end does nothing";
  EXPECT_FLOAT_EQ(sample_reader_progress(&reader_), 0.99f);
  // Zero channels leave no frame size to count by: progress must give 0 and the reader must count
  // as ended. Play then takes the mono path.
  reader_.channels = 0;
  EXPECT_EQ(sample_reader_progress(&reader_), 0.0f);
  EXPECT_TRUE(sample_reader_at_end(&reader_));
  uint8_t result = 9;
  Play(1, &result);
  EXPECT_EQ(result, 0) << "no frames: nothing rendered";
}

TEST_F(Reader, ControlRateReaderHoldsTheLastSamplePassed) {
  Make(prismora::test::RampPcm(512), 1, true, true);
  const TickContext tick = TickAt(0);
  // Each call passes 256 frames and keeps the value of the last: frame 255 holds 256, and frame
  // 511 holds 512 although the position has already wrapped.
  pcm_reader_sample_mono(&reader_, &tick);
  EXPECT_EQ(reader_.smooth.guard, 256.0f / 32768.0f);
  pcm_reader_sample_mono(&reader_, &tick);
  EXPECT_EQ(reader_.position, 0u);
  EXPECT_EQ(reader_.smooth.guard, 512.0f / 32768.0f) << "wrapped to 0: the last sample";
}

}  // namespace
}  // namespace title

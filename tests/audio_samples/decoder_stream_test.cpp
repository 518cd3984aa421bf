// The decoder stream's call set: creation in the caller's memory, input in two buffers,
// positions by seek entry and subframe, loops pre-rolled at their start, and what it refuses.
#include "runtime/audio/decoder_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "tests/audio_samples/voice_fixture.h"

namespace prismora::test {
namespace {

namespace za = zev::audio;

// Samples after a jump by which the decoder's history has settled (the 80 ms pre-roll leaves
// about -23 dB at the target; it settles below -40 dB within about 55 ms more).
constexpr size_t kSettled = 3072;

uint32_t Be32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

za::DecoderStreamDesc DescFor(const Entry& e) {
  za::DecoderStreamDesc d;
  d.channels = e.channels;
  d.preskip = Be32(&e.opus.format[title::kOpusFormatPreskip]);
  d.frames = e.length();
  return d;
}

uint32_t SeekEntry(const Entry& e, uint32_t frame) {
  return Be32(&e.opus.format[title::kOpusFormatSeekTable + 4 * frame]);
}

// A stream in memory of its own that the test owns.
struct Stream {
  std::vector<uint8_t> memory;
  za::DecoderStream* s = nullptr;
  explicit Stream(const za::DecoderStreamDesc& d) {
    memory.resize(za::decoder_stream_size_query(1, &d));
    EXPECT_EQ(za::decoder_stream_init(1, &d, memory.data(), static_cast<uint32_t>(memory.size()), &s),
              0u);
  }
  ~Stream() { za::decoder_stream_release(s); }

  // Takes every frame there is (channel `channel` as floats), enabling the stream to decode
  // more until it has nothing left or `limit` frames came out; `feed` tops up input first.
  template <typename Feed>
  std::vector<float> Drain(uint32_t channel, uint32_t channels, size_t limit, Feed&& feed) {
    std::vector<float> out;
    for (int guard = 0; guard < 100000 && out.size() < limit; ++guard) {
      za::decoder_stream_disable(s);
      feed();
      za::decoder_stream_enable(s);
      const uint32_t available = za::decoder_stream_output_available(s, 0);
      if (available == 0 && za::decoder_stream_input_exhausted(s, 0)) break;
      uint32_t left = available;
      while (left > 0) {
        const int16_t* at = nullptr;
        const uint32_t n = za::decoder_stream_consume_output(s, 0, left, &at);
        const auto* bytes = reinterpret_cast<const uint8_t*>(at);
        for (uint32_t i = 0; i < n; ++i) {
          const uint8_t* b = bytes + 2 * (i * channels + channel);
          out.push_back(static_cast<float>(static_cast<int16_t>((b[0] << 8) | b[1])) / 32768.0f);
        }
        left -= n;
      }
    }
    return out;
  }
  std::vector<float> Drain(uint32_t channel, uint32_t channels, size_t limit = SIZE_MAX) {
    return Drain(channel, channels, limit, [] {});
  }
};

TEST(DecoderStream, CreationTakesTheMemoryTheSizeQueryNamesAndNoLess) {
  za::DecoderStreamDesc mono;
  za::DecoderStreamDesc stereo;
  stereo.channels = 2;
  za::DecoderStreamDesc three;
  three.channels = 3;
  za::DecoderStreamDesc slow;
  slow.sample_rate = 44100;
  struct Case {
    const char* what;
    za::DecoderStreamDesc desc;
    uint32_t count;
    int32_t bytes_delta;  // against the size query
    uint32_t result;
  } cases[] = {
      {"mono, exact size", mono, 1, 0, 0},
      {"stereo, exact size", stereo, 1, 0, 0},
      {"one byte short", stereo, 1, -1, za::kDecoderOutOfMemory},
      {"three channels", three, 1, 0, za::kDecoderBadDescriptor},
      {"another rate", slow, 1, 0, za::kDecoderBadDescriptor},
      {"two descriptors", mono, 2, 0, za::kDecoderBadDescriptor},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    za::DecoderStreamDesc d[2] = {c.desc, c.desc};
    const uint32_t size = za::decoder_stream_size_query(1, d);
    std::vector<uint8_t> memory(size + 64);
    za::DecoderStream* s = nullptr;
    const uint32_t result = za::decoder_stream_init(
        c.count, d, memory.data(), static_cast<uint32_t>(int64_t{size} + c.bytes_delta), &s);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(s != nullptr, c.result == 0);
    if (s) {
      EXPECT_EQ(za::decoder_stream_ready(s), 1u);
      za::decoder_stream_release(s);
    }
  }
  // The ring grows with the caller's buffer: a larger output buffer needs a larger block.
  za::DecoderStreamDesc big = stereo;
  big.output_bytes = 4096;
  EXPECT_EQ(za::decoder_stream_size_query(1, &big) - za::decoder_stream_size_query(1, &stereo),
            2u * 2048u * 2u);
}

TEST(DecoderStream, ChangesWhileEnabledAreRefused) {
  const Entry e = Encode(RecipePcm(ChordRecipe(0.2)), false);
  Stream st(DescFor(e));
  ASSERT_EQ(za::decoder_stream_submit_input(st.s, 0, e.opus.data.data(),
                                            static_cast<uint32_t>(e.opus.data.size())),
            0u);
  za::decoder_stream_enable(st.s);
  EXPECT_EQ(za::decoder_stream_poll_stopped(st.s), 0u);
  za::DecoderLoop loop;
  loop.count = 1;
  EXPECT_EQ(za::decoder_stream_set_loop(st.s, 0, loop), za::kDecoderNotDisabled);
  EXPECT_EQ(za::decoder_stream_reset_output(st.s, 0), za::kDecoderNotDisabled);
  EXPECT_EQ(za::decoder_stream_set_position(st.s, 0, 0, 1), za::kDecoderNotDisabled);
  za::decoder_stream_disable(st.s);
  EXPECT_EQ(za::decoder_stream_stop_wait(st.s), 0u);
  EXPECT_NE(za::decoder_stream_poll_stopped(st.s), 0u);
  EXPECT_EQ(za::decoder_stream_set_position(st.s, 0, 0, 4), za::kDecoderBadPosition);
}

// From memory, the stream hands out exactly the entry's samples, as a full decode gives them.
TEST(DecoderStream, AWholeEntryComesOutAsAFullDecodeAndEndsAtItsLength) {
  for (uint32_t channels : {1u, 2u}) {
    SCOPED_TRACE(channels);
    const Entry e = Encode(RecipePcm(ChordRecipe(0.5), channels), false);
    Stream st(DescFor(e));
    ASSERT_EQ(za::decoder_stream_submit_input(st.s, 0, e.opus.data.data(),
                                              static_cast<uint32_t>(e.opus.data.size())),
              0u);
    for (uint32_t ch = 0; ch < channels; ++ch) {
      if (ch > 0) {
        za::decoder_stream_disable(st.s);
        za::decoder_stream_reset_output(st.s, 0);
        za::decoder_stream_submit_input(st.s, 0, e.opus.data.data(),
                                        static_cast<uint32_t>(e.opus.data.size()));
      }
      const std::vector<float> out = st.Drain(ch, channels);
      ASSERT_EQ(out.size(), e.length());
      const std::vector<float> full = FullDecode(e, static_cast<int>(e.length() / 256 + 1), ch);
      EXPECT_TRUE(std::equal(out.begin(), out.end(), full.begin())) << "channel " << ch;
    }
    EXPECT_EQ(za::decoder_stream_input_exhausted(st.s, 0), 1u);
    EXPECT_EQ(za::decoder_stream_corrupt_packets(st.s), 0u);
  }
}

// Input in 2048-byte buffers, two at a time, with records split across them, decodes to the
// same samples as the whole entry at once.
TEST(DecoderStream, TwoSmallInputBuffersGiveTheSameSamplesAsOneLargeOne) {
  const Entry e = Encode(RecipePcm(ChordRecipe(0.6), 2), false);
  Stream whole(DescFor(e));
  za::decoder_stream_submit_input(whole.s, 0, e.opus.data.data(),
                                  static_cast<uint32_t>(e.opus.data.size()));
  const std::vector<float> reference = whole.Drain(1, 2);

  Stream chunked(DescFor(e));
  const uint32_t chunk = 2048;
  size_t next = 0;
  int busy = 0;
  const std::vector<float> out = chunked.Drain(1, 2, SIZE_MAX, [&] {
    while (next < e.opus.data.size() && za::decoder_stream_input_free(chunked.s, 0)) {
      const uint32_t n = static_cast<uint32_t>(std::min<size_t>(chunk, e.opus.data.size() - next));
      ASSERT_EQ(za::decoder_stream_submit_input(chunked.s, 0, &e.opus.data[next], n), 0u);
      next += n;
    }
    if (next < e.opus.data.size() &&
        za::decoder_stream_submit_input(chunked.s, 0, &e.opus.data[next], chunk) ==
            za::kDecoderInputBusy) {
      ++busy;
    }
  });
  EXPECT_GT(busy, 0) << "a third buffer is refused while two are held";
  ASSERT_EQ(out.size(), reference.size());
  EXPECT_TRUE(std::equal(out.begin(), out.end(), reference.begin()));
}

// A position starts at its subframe, pre-rolled from 80 ms before it. Within the entry's first
// 80 ms the pre-roll reaches the first record and the samples are those of a full decode; further
// in, the decoder's history has to settle: the samples line up with the full decode (one sample
// either way is clearly worse) and are within -40 dB of it once the history has settled.
TEST(DecoderStream, APositionLandsOnItsSubframeAgainstAFullDecode) {
  const Entry e = Encode(RecipePcm(ChordRecipe(1.0)), false);
  const std::vector<float> full = FullDecode(e, 200);
  const uint32_t last_frame = (e.length() - 1) / 512;
  struct Case {
    uint32_t frame, subframe, sample;
    bool exact;
  } cases[] = {{2, 2, 1280, true}, {0, 3, 384, true}, {9, 0, 4608, false},
               {60, 1, 30848, false}, {last_frame, 0, last_frame * 512, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sample);
    Stream st(DescFor(e));
    za::decoder_stream_submit_input(st.s, 0, e.opus.data.data(),
                                    static_cast<uint32_t>(e.opus.data.size()));
    ASSERT_EQ(za::decoder_stream_set_position(st.s, 0, SeekEntry(e, c.frame), c.subframe), 0u);
    const std::vector<float> out = st.Drain(0, 1);
    ASSERT_EQ(out.size(), e.length() - c.sample);
    const float* at = full.data() + c.sample;
    if (c.exact) {
      EXPECT_TRUE(std::equal(out.begin(), out.end(), at));
      continue;
    }
    // The last frame is too short to settle; its samples still come out, one each.
    if (out.size() < kSettled + 1025) continue;
    const float* mine = out.data() + kSettled;
    EXPECT_LT(ErrorDb(mine, at + kSettled, 1024), -40.0);
    EXPECT_GT(ErrorDb(mine + 1, at + kSettled, 1024), -35.0) << "one sample early";
    EXPECT_GT(ErrorDb(mine, at + kSettled + 1, 1024), -35.0) << "one sample late";
  }
}

// A loop for ever: after its end the output goes on at its start, without a step larger than
// the signal's own.
TEST(DecoderStream, ALoopReturnsToItsStartSeamlessly) {
  const Entry e = Encode(RecipePcm("gain 0.5; sine 375 1.0"), true);
  const uint32_t loop_start = 4608, loop_end = 36864;  // 128-sample grid, whole periods of 375 Hz
  Stream st(DescFor(e));
  za::DecoderLoop loop;
  loop.start_entry = SeekEntry(e, loop_start / 512);
  loop.skip_subframe = (loop_start / 128) % 4;
  loop.end_entry = SeekEntry(e, (loop_end - 1) / 512);
  loop.end_subframe = ((loop_end - 1) / 128) % 4;
  loop.count = za::kDecoderLoopForever;
  ASSERT_EQ(za::decoder_stream_set_loop(st.s, 0, loop), 0u);
  za::decoder_stream_submit_input(st.s, 0, e.opus.data.data(),
                                  static_cast<uint32_t>(e.opus.data.size()));
  const uint32_t span = loop_end - loop_start;
  const std::vector<float> out = st.Drain(0, 1, loop_end + 4 * span);
  ASSERT_GE(out.size(), size_t{loop_end + 4 * span}) << "a loop for ever does not end";
  float largest = 0.0f;
  for (size_t i = 1000; i < loop_end; ++i) largest = std::max(largest, std::fabs(out[i] - out[i - 1]));
  for (uint32_t k = 0; k < 3; ++k) {
    const size_t seam = loop_end + size_t{k} * span;
    EXPECT_LE(std::fabs(out[seam] - out[seam - 1]), 1.5f * largest) << "seam " << k;
    // After the seam the loop's start plays again: aligned with it, the same at every seam,
    // and within -40 dB of it once the history has settled.
    EXPECT_TRUE(std::equal(&out[seam], &out[seam] + span, &out[loop_end])) << "seam " << k;
    EXPECT_LT(ErrorDb(&out[seam + kSettled], &out[loop_start + kSettled], 2048), -40.0);
    EXPECT_GT(ErrorDb(&out[seam + kSettled + 1], &out[loop_start + kSettled], 2048), -35.0);
  }
  EXPECT_EQ(za::decoder_stream_input_exhausted(st.s, 0), 0u);
}

// Input that loops by itself (a looping stream hands out the records again from the first one):
// the stream plays up to the loop's end, passes over the rest, and goes on from the loop's start
// when the records come round, pre-rolled by the stream's own first records.
TEST(DecoderStream, InputThatLoopsByItselfLoopsAtTheLoopsEnd) {
  const Entry e = Encode(RecipePcm("gain 0.5; sine 375 0.5"), true);
  const uint32_t loop_end = e.length() / 128 * 128;
  Stream st(DescFor(e));
  za::DecoderLoop loop;
  loop.start_entry = SeekEntry(e, 0);
  loop.end_entry = SeekEntry(e, (loop_end - 1) / 512);
  loop.end_subframe = ((loop_end - 1) / 128) % 4;
  loop.count = za::kDecoderLoopForever;
  ASSERT_EQ(za::decoder_stream_set_loop(st.s, 0, loop), 0u);
  size_t next = 0;
  const uint32_t chunk = 2048;
  const std::vector<float> out = st.Drain(0, 1, 3 * size_t{loop_end}, [&] {
    while (za::decoder_stream_input_free(st.s, 0)) {
      const uint32_t n = static_cast<uint32_t>(std::min<size_t>(chunk, e.opus.data.size() - next));
      ASSERT_EQ(za::decoder_stream_submit_input(st.s, 0, &e.opus.data[next], n), 0u);
      next = (next + n) % e.opus.data.size();
    }
  });
  ASSERT_GE(out.size(), 3 * size_t{loop_end}) << "the loop goes on";
  float largest = 0.0f;
  for (size_t i = 1000; i < loop_end; ++i) largest = std::max(largest, std::fabs(out[i] - out[i - 1]));
  for (uint32_t k = 1; k <= 2; ++k) {
    const size_t seam = size_t{k} * loop_end;
    EXPECT_LE(std::fabs(out[seam] - out[seam - 1]), 1.5f * largest) << "seam " << k;
    // From its first record on the stream's history is a full decode's: the loop's start again.
    EXPECT_TRUE(std::equal(&out[seam], &out[seam] + 4096, out.begin())) << "seam " << k;
  }
}

// A record whose packet is longer than any packet can be is skipped as counted silence; the
// records after it decode as before.
TEST(DecoderStream, ACorruptRecordIsCountedSilence) {
  Entry e = Encode(RecipePcm(ChordRecipe(0.3)), false);
  const std::vector<float> clean = FullDecode(e, 60);
  // Record 10's length becomes 0xFFFF: the stream cannot tell where record 11 starts, so it
  // passes over that many bytes; everything before record 10 is untouched.
  uint32_t at = 0;
  for (int k = 0; k < 10; ++k) at += 8 + ((e.opus.data[at + 6] << 8) | e.opus.data[at + 7]);
  e.opus.data[at + 6] = 0xFF;
  e.opus.data[at + 7] = 0xFF;
  Stream st(DescFor(e));
  za::decoder_stream_submit_input(st.s, 0, e.opus.data.data(),
                                  static_cast<uint32_t>(e.opus.data.size()));
  const std::vector<float> out = st.Drain(0, 1);
  EXPECT_EQ(za::decoder_stream_corrupt_packets(st.s), 1u);
  const uint32_t preskip = Be32(&e.opus.format[title::kOpusFormatPreskip]);
  const size_t before = 10 * 480 - preskip;
  ASSERT_GE(out.size(), before + 480);
  EXPECT_TRUE(std::equal(out.begin(), out.begin() + static_cast<long>(before), clean.begin()));
  EXPECT_TRUE(std::all_of(out.begin() + static_cast<long>(before),
                          out.begin() + static_cast<long>(before + 480),
                          [](float v) { return v == 0.0f; }));
  EXPECT_EQ(za::decoder_stream_input_exhausted(st.s, 0), 1u);
}

}  // namespace
}  // namespace prismora::test

// The delay kernels: block delay (paths, ring clearing, positions, echoes), resampling delay
// (lag, clamps, wraps) and modulated delay (fractional delay, phase wrap, bounds, feedback).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "audio/kernels/dsp_kernel.h"
#include "audio/kernels/kernel_support.h"
#include "tests/audio_kernels/kernel_fixture.h"

namespace title::kernels::test {
namespace {

constexpr float kGuard = 1234.5f;

// Kernel memory with guard words on both sides of the ring area.
struct DelayMemory {
  static constexpr uint32_t kGuardWords = 64;
  std::vector<float> words;
  uint32_t ring_words;
  explicit DelayMemory(uint32_t ring) : words(ring + 2 * kGuardWords, kGuard), ring_words(ring) {}
  KernelContext context() {
    KernelContext c = Context();
    c.kernel_memory = words.data() + kGuardWords;
    c.kernel_memory_words = ring_words;
    return c;
  }
  bool guards_intact() const {
    for (uint32_t i = 0; i < kGuardWords; ++i) {
      if (words[i] != kGuard || words[words.size() - 1 - i] != kGuard) return false;
    }
    return true;
  }
  float* ring() { return words.data() + kGuardWords; }
};

struct BlockDelayCase {
  const char* name;
  uint32_t delay;
  float send, wet, dry;
};

TEST(BlockDelay, PathsFollowTheGains) {
  constexpr uint32_t kRing = 4;
  const BlockDelayCase cases[] = {
      {"d 0: dry x gain, ring untouched", 0, 1.0f, 1.0f, 0.5f},
      {"send 0 keeps the ring", 2, 0.0f, 1.0f, 1.0f},
      {"dry 0 zeroes the direct signal", 2, 1.0f, 1.0f, 0.0f},
      {"unset delay: no delay, ring untouched", 0xFFFFFFFFu, 1.0f, 1.0f, 0.5f},
      {"delay past N + 1: no delay", kRing + 2, 1.0f, 1.0f, 0.5f},
  };
  for (const BlockDelayCase& c : cases) {
    DelayMemory memory((kRing + 1) * kN);
    for (uint32_t i = 0; i < memory.ring_words; ++i) memory.ring()[i] = 0.25f;
    KernelStorage s;
    BlockDelayKernel* k = dsp_kernel_init_18(s.get(), 0, 1, kRing);
    k->delay_blocks = k->applied_delay = c.delay;  // no clearing pass
    k->send_gain = c.send;
    k->wet_gain = c.wet;
    k->dry_gain = c.dry;
    std::vector<float> block = Block(1, 0.8f);
    const std::vector<float> ring_before = memory.words;
    dsp_kernel_update_18(k, block.data(), memory.context(), 0);
    EXPECT_EQ(k->write_block, 1u) << c.name;
    EXPECT_TRUE(memory.guards_intact()) << c.name;
    const bool delayed = c.delay != 0 && c.delay <= kRing + 1;
    if (!delayed) {
      EXPECT_EQ(memory.words, ring_before) << c.name;
      EXPECT_EQ(block[0], 0.8f * c.dry) << c.name;
    } else if (c.send == 0.0f) {
      EXPECT_EQ(memory.words, ring_before) << c.name;
      EXPECT_EQ(block[0], 0.8f + 0.25f) << c.name;
    } else {
      EXPECT_EQ(block[0], 0.25f) << c.name;  // only what left the ring
    }
  }
}

TEST(BlockDelay, AnImpulseEchoesAtTheDelayAndAgainThroughTheSend) {
  constexpr uint32_t kRing = 8, kDelay = 3;
  DelayMemory memory(2 * (kRing + 1) * kN);
  KernelStorage s;
  BlockDelayKernel* k = dsp_kernel_init_18(s.get(), 0, 2, kRing);
  k->delay_blocks = kDelay;
  k->send_gain = 0.5f;
  k->wet_gain = 0.8f;
  k->dry_gain = 0.0f;
  for (uint32_t pass = 0; pass < 10; ++pass) {
    std::vector<float> block = Block(2);
    if (pass == 0) block[kN + 7] = 1.0f;  // channel 1 only
    dsp_kernel_update_18(k, block.data(), memory.context(), 0);
    // Echoes at d, 2d, 3d: wet x send, then one more send per trip round the ring.
    const float expected =
        pass > 0 && pass % kDelay == 0 ? 0.8f * std::pow(0.5f, static_cast<float>(pass / kDelay)) : 0.0f;
    EXPECT_FLOAT_EQ(block[kN + 7], expected) << "pass " << pass;
    EXPECT_EQ(block[7], 0.0f);
  }
  // Channel 1's ring starts (N + 1) x 1024 bytes after channel 0's.
  float channel0 = 0, channel1 = 0;
  for (uint32_t i = 0; i < (kRing + 1) * kN; ++i) {
    channel0 += std::fabs(memory.ring()[i]);
    channel1 += std::fabs(memory.ring()[(kRing + 1) * kN + i]);
  }
  EXPECT_EQ(channel0, 0.0f);
  EXPECT_GT(channel1, 0.0f);
  EXPECT_TRUE(memory.guards_intact());
}

TEST(BlockDelay, ADelayChangeClearsTheRingsAndTheWritePositionWraps) {
  constexpr uint32_t kRing = 5;
  DelayMemory memory(2 * (kRing + 1) * kN);
  KernelStorage s;
  BlockDelayKernel* k = dsp_kernel_init_18(s.get(), 0, 2, kRing);
  k->delay_blocks = 3;
  k->send_gain = 1.0f;
  k->dry_gain = 0.0f;
  for (int pass = 0; pass < 2; ++pass) {
    std::vector<float> block = Block(2, 1.0f);
    dsp_kernel_update_18(k, block.data(), memory.context(), 0);
  }
  k->delay_blocks = 4;
  for (int pass = 0; pass < 4; ++pass) {
    std::vector<float> block = Block(2);
    dsp_kernel_update_18(k, block.data(), memory.context(), 0);
    for (float v : block) ASSERT_EQ(v, 0.0f) << "pass " << pass;
  }
  k->write_block = kRing - 1;
  std::vector<float> block = Block(2);
  dsp_kernel_update_18(k, block.data(), memory.context(), 0);
  EXPECT_EQ(k->write_block, 0u);
}

TEST(BlockDelay, ARingOutsideTheKernelMemoryIsNeverTouched) {
  kernel_faults_reset();
  DelayMemory memory(3 * kN);
  KernelStorage s;
  BlockDelayKernel* k = dsp_kernel_init_18(s.get(), 0, 1, 4);  // needs 5 blocks
  k->delay_blocks = 2;
  k->send_gain = 1.0f;
  std::vector<float> block = Block(1, 0.5f);
  dsp_kernel_update_18(k, block.data(), memory.context(), 0);
  EXPECT_TRUE(memory.guards_intact());
  EXPECT_EQ(block[0], 0.5f);
  EXPECT_EQ(kernel_fault_count(KernelFault::kRingOutside), 1u);
}

struct Resampler {
  DelayMemory memory{97 * kN};
  KernelStorage storage;
  ResamplingDelayKernel* k = dsp_kernel_init_11(storage.get(), 0, 1, 96);
  uint64_t next = 0;
  // One run over the next 256 samples of the ramp 1, 2, 3, ...
  std::vector<float> run() {
    std::vector<float> block = Block(1);
    for (float& v : block) v = static_cast<float>(++next);
    dsp_kernel_process_11(k, block.data(), memory.context());
    return block;
  }
};

TEST(ResamplingDelay, AtItsOwnRateTheRampComesBackLagSamplesLater) {
  Resampler r;
  r.k->target_lag = 1000;
  while (r.k->lag != r.k->target_lag) r.run();
  for (int pass = 0; pass < 6; ++pass) r.run();  // until the stretched start has been read out
  for (int pass = 0; pass < 200; ++pass) {  // long enough for both positions to wrap
    const uint64_t first = r.next + 1;
    const std::vector<float> out = r.run();
    // The resampler starts each run at the previous run's last sample: one sample of its own.
    for (uint32_t i = 0; i < kN; ++i) {
      ASSERT_EQ(out[i], static_cast<float>(first + i) - 1000.0f - 1.0f) << pass << ":" << i;
    }
  }
  EXPECT_TRUE(r.memory.guards_intact());
}

TEST(ResamplingDelay, TheRunLengthFollowsTheTargetWithinItsClamps) {
  struct Case {
    const char* name;
    int32_t from, to, expected_lag;
  } cases[] = {
      {"+5000 writes 4096", 0, 5000, 3840},
      {"-1000 writes 64", 2000, 1000, 1808},
      {"past the ring: clamped to T - 4352", 0, 1 << 30, 3840},
      {"negative target: clamped to 0", 100, -50, 0},
  };
  for (const Case& c : cases) {
    Resampler r;
    r.k->target_lag = c.from;
    while (r.k->lag != c.from) r.run();
    r.k->target_lag = c.to;
    const uint32_t write = r.k->write_pos;
    r.run();
    EXPECT_EQ(r.k->lag, c.expected_lag) << c.name;
    EXPECT_EQ((r.k->write_pos + 97 * kN - write) % (97 * kN),
              static_cast<uint32_t>(kN + c.expected_lag - c.from)) << c.name;
  }
  Resampler r;
  r.k->target_lag = 1 << 30;
  for (int i = 0; i < 20; ++i) r.run();
  EXPECT_EQ(r.k->lag, static_cast<int32_t>(97 * kN - 4352));
  EXPECT_TRUE(r.memory.guards_intact());
}

TEST(ResamplingDelay, PositionsWrapExactlyAtTheRingEnd) {
  Resampler r;
  const uint32_t t = 97 * kN;
  r.k->write_pos = t - 256;  // write + m = T: all of it at the end, the new position 0
  r.k->read_pos = t - 256;
  r.run();
  EXPECT_EQ(r.k->write_pos, 0u);
  EXPECT_EQ(r.k->read_pos, 0u);
  EXPECT_TRUE(r.memory.guards_intact());
}

TEST(ResamplingDelay, TheResamplerNeverReadsPastTheRun) {
  float source[kN + 1];
  for (uint32_t i = 0; i < kN; ++i) source[i] = static_cast<float>(i);
  source[kN] = std::numeric_limits<float>::quiet_NaN();
  float out[4096];
  for (uint32_t m : {64u, 100u, 255u, 256u, 257u, 999u, 3333u, 4095u, 4096u}) {
    resample_linear(out, source, m, -1.0f);
    EXPECT_EQ(out[0], -1.0f) << m;
    for (uint32_t j = 0; j < m; ++j) ASSERT_TRUE(std::isfinite(out[j])) << m << ":" << j;
    for (uint32_t j = 1; j < m; ++j) ASSERT_GE(out[j], out[j - 1]) << m << ":" << j;
  }
}

struct Chorus {
  KernelStorage storage;
  ModulatedDelayKernel* k = dsp_kernel_init_15(storage.get(), 0, 1);
};

TEST(ModulatedDelay, RateZeroIsAFractionalDelayOfDPlusTwo) {
  Chorus c;
  c.k->lfo_rate = 0.0f;
  c.k->lfo_phase = 0.7f;
  c.k->depth = 0.6f;
  c.k->wet_gain = 1.0f;
  c.k->dry_gain = 0.0f;
  const float m = 0.6f * ((std::sin(0.7f) + 1.0f) * 0.5f);
  const double delay = double{std::fma(m, C_depth, kPeriod)} + 2.0;
  std::vector<double> history;
  for (int pass = 0; pass < 4; ++pass) {
    std::vector<float> block = Block(1);
    for (uint32_t i = 0; i < kN; ++i) {
      block[i] = std::sin(0.01f * static_cast<float>(history.size()));
      history.push_back(block[i]);
    }
    dsp_kernel_process_15(c.k, block.data());
    EXPECT_EQ(c.k->lfo_phase, 0.7f);
    for (uint32_t i = 0; i < kN; ++i) {
      const double pos = static_cast<double>(pass * kN + i) - delay;
      if (pos < 1) continue;
      const size_t whole = static_cast<size_t>(pos);
      const double expected = history[whole] + (history[whole + 1] - history[whole]) * (pos - whole);
      ASSERT_NEAR(block[i], expected, 1e-5) << pass << ":" << i;
    }
  }
}

TEST(ModulatedDelay, ThePhaseDropsOneCycleOnce) {
  Chorus c;
  const float cycle = kAngleFactor * kPeriod;
  c.k->lfo_phase = cycle - 0.01f;
  c.k->lfo_rate = 5.0f * 48000.0f / 256.0f / cycle;  // 5 radians per run
  std::vector<float> block = Block(1);
  dsp_kernel_process_15(c.k, block.data());
  EXPECT_NEAR(c.k->lfo_phase, 4.99f, 1e-4f);
}

TEST(ModulatedDelay, FreshLinesAreSilentAndTheLongestDelayStaysInside) {
  Chorus c;
  c.k->lfo_rate = 0.0f;
  c.k->depth = 1000.0f;  // asks for far more than the line holds
  c.k->dry_gain = 0.0f;
  c.k->wet_gain = 1.0f;
  std::vector<float> block = Block(1, 1.0f);
  dsp_kernel_process_15(c.k, block.data());
  for (uint32_t i = 0; i < 63; ++i) ASSERT_EQ(block[i], 0.0f) << i;  // h 61 at B 0 reads entry 0
  EXPECT_EQ(block[63], 1.0f);
}

TEST(ModulatedDelay, FeedbackLoopsAreHeldBelowUnity) {
  Chorus c;
  c.k->feedback = 4.0f;
  c.k->wet_gain = -1.0f;
  float peak = 0;
  for (int pass = 0; pass < 2000; ++pass) {
    std::vector<float> block = Block(1, pass < 4 ? 1.0f : 0.0f);
    dsp_kernel_process_15(c.k, block.data());
    for (float v : block) peak = std::max(peak, std::fabs(v));
  }
  EXPECT_TRUE(std::isfinite(peak));
  EXPECT_LT(peak, 1000.0f);
  float tail = 0;
  for (float v : c.k->line) tail = std::max(tail, std::fabs(v));
  EXPECT_LT(tail, 1.0f);  // decays once the input stops
}

}  // namespace
}  // namespace title::kernels::test

// The quit's fade on one voice's passes: nothing changes until it is asked for, then the sound
// falls along a straight line to silence over kQuitFadeFrames without a step, the first wholly
// silent pass is told once, and a reset plays the next passes untouched again.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "audio/engine/output_fade.h"

namespace title {
namespace {

constexpr uint32_t kPass = 256;

std::vector<float> Pass(uint32_t channels) { return std::vector<float>(channels * kPass, 0.5f); }

TEST(OutputFade, FallsToSilenceWithoutAStepAndTellsTheFirstSilentPassOnce) {
  audio_output_fade_reset();
  OutputFade fade;
  std::vector<float> pass = Pass(2);
  EXPECT_FALSE(fade.apply(pass.data(), 2));
  EXPECT_EQ(pass, Pass(2)) << "a pass before the request changed";

  audio_output_fade_request();
  std::vector<float> heard;  // channel 1 of every pass, in order
  int told = 0;
  for (int k = 0; k < 8; ++k) {
    pass = Pass(2);
    told += fade.apply(pass.data(), 2) ? 1 : 0;
    for (uint32_t i = 0; i < kPass; ++i) {
      EXPECT_EQ(pass[i], pass[kPass + i]) << "the channels fade apart";
      heard.push_back(pass[kPass + i]);
    }
  }
  EXPECT_EQ(told, 1);
  EXPECT_FLOAT_EQ(heard.front(), 0.5f);
  for (size_t i = 1; i < heard.size(); ++i) {
    EXPECT_LE(heard[i], heard[i - 1]);
    EXPECT_LE(heard[i - 1] - heard[i], 0.5f / kQuitFadeFrames + 1e-6f) << "a step at " << i;
  }
  for (size_t i = kQuitFadeFrames; i < heard.size(); ++i) ASSERT_EQ(heard[i], 0.0f) << i;

  // The waiter is woken by the first silent pass, and a reset lets the sound through again.
  audio_output_fade_done();
  EXPECT_TRUE(audio_output_fade_wait(0));
  audio_output_fade_reset();
  pass = Pass(2);
  EXPECT_FALSE(fade.apply(pass.data(), 2));
  EXPECT_EQ(pass, Pass(2));
  EXPECT_FALSE(audio_output_fade_wait(0));
}

}  // namespace
}  // namespace title

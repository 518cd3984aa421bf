// The graph's listen check: two test tones assembled from text, played through a mix output
// into the engine and rendered offline; their level glides to 0 once a control says so.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/logging/logging.h"
#include "tests/audio/support/assembled_image.h"
#include "tests/audio/support/op_registry_guard.h"
#include "tests/support/log_capture.h"
#include "tools/aobjc/aobjc.h"
#include "tools/audio_render/audio_render.h"

namespace prismora::audio_render::graph_listen {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr size_t kRate = 48000;

double Magnitude(const std::vector<float>& left, size_t from, size_t to, double f) {
  const double w = 2.0 * kPi * f / kRate;
  double s1 = 0.0, s2 = 0.0;
  for (size_t i = from; i < to; ++i) {
    const double s = left[i] + 2.0 * std::cos(w) * s1 - s2;
    s2 = s1;
    s1 = s;
  }
  return std::sqrt(s1 * s1 + s2 * s2 - 2.0 * std::cos(w) * s1 * s2);
}

std::string AssembledTwoTones() {
  return prismora::test::AssembleToTemporaryImage("tests/audio/fixtures/two_tones.txt",
                                                  "graph_listen_two.aobj");
}

// The two tones' image rendered offline for the seconds.
Options TwoTonesOptions(double seconds) {
  Options options;
  options.out = "unused.wav";
  options.seconds = seconds;
  options.image = AssembledTwoTones();
  return options;
}

// The image plays the test tone and mix.
class GraphListenCheck : public ::testing::Test {
  prismora::test::ScopedTestOps test_ops_;
};

TEST_F(GraphListenCheck, TwoTonesSoundThenGlideToSilenceWithoutAClick) {
  Options options = TwoTonesOptions(4.0);
  options.controls.push_back({"level", 0.0f, 2.0});
  std::string error;
  const std::vector<float> frames = RenderOffline(options, &error);
  ASSERT_TRUE(error.empty()) << error;
  ASSERT_GE(frames.size(), 4 * kRate * 2);
  std::vector<float> left;
  for (size_t i = 0; i < frames.size(); i += 2) left.push_back(frames[i]);

  // Peaks at 440 and 660 Hz, nothing between or beside them.
  const size_t from = kRate / 4, to = 2 * kRate - 2048;
  const double at_440 = Magnitude(left, from, to, 440.0);
  const double at_660 = Magnitude(left, from, to, 660.0);
  EXPECT_NEAR(at_440 / at_660, 1.0, 0.05);
  for (double f : {300.0, 550.0, 800.0, 1000.0}) {
    EXPECT_GT(at_440, 20 * Magnitude(left, from, to, f)) << f << " Hz";
  }

  // The control posted at 2 s is applied within a pass and the gain reaches 0 within one
  // control frame (two ticks) after that, gliding: no step larger than the tones' own.
  const size_t posted = 2 * kRate;
  const size_t silent_by = posted + 3 * 512;
  for (size_t i = silent_by; i < left.size(); ++i) ASSERT_EQ(left[i], 0.0f) << "frame " << i;
  double before = 0.0;
  for (size_t i = posted - 4800; i < posted; ++i) before = std::max(before, double{std::fabs(left[i])});
  EXPECT_GT(before, 0.1);
  const double steepest = before * 2.0 * kPi * 660.0 / kRate * 1.05;
  for (size_t i = 1; i < left.size(); ++i) {
    ASSERT_LE(std::fabs(left[i] - left[i - 1]), steepest) << "click at frame " << i;
  }

  EXPECT_EQ(RenderOffline(options), frames) << "two runs give the same samples";
  std::remove(options.image.c_str());
}

// The timing switch prints one line per graph with the time its updates took; the trace switch
// writes one line per update of the graph and one per op of its update list; both off, the
// render is the same, sample for sample.
TEST_F(GraphListenCheck, TimingAndTraceSwitchesReportWithoutChangingTheSound) {
  Options options = TwoTonesOptions(0.5);
  const std::vector<float> plain = RenderOffline(options);
  ASSERT_FALSE(plain.empty());

  options.timing = true;
  testing::internal::CaptureStdout();
  EXPECT_EQ(RenderOffline(options), plain);
  const std::string dump = testing::internal::GetCapturedStdout();
  EXPECT_NE(dump.find("audio graph timing"), std::string::npos) << dump;
  const size_t line = dump.find("two");
  ASSERT_NE(line, std::string::npos) << "a line for the graph: " << dump;
  std::istringstream fields(dump.substr(dump.rfind('\n', line) + 1));
  // Only the graph pass's section timed anything, so it is the one column before the sum.
  EXPECT_NE(dump.find("in section 1, then their sum"), std::string::npos) << dump;
  double section1 = -1.0, sum = -1.0;
  fields >> section1 >> sum;
  EXPECT_GT(section1, 0.0) << "the graph pass's section holds its updates' time";
  EXPECT_DOUBLE_EQ(sum, section1);

  options.timing = false;
  options.update_trace = true;
  std::vector<std::string> updates, ops;
  {
    prismora::test::ScopedLogCapture log;
    zev::SetDefaultLogLevel(zev::Severity::kTrace);
    EXPECT_EQ(RenderOffline(options), plain);
    zev::SetDefaultLogLevel(zev::Severity::kInfo);
    updates = log.Matching({"audio trace: update of"});
    ops = log.Matching({"audio trace:   op"});
  }
  const size_t passes = plain.size() / 2 / 256;
  EXPECT_EQ(updates.size(), passes) << "one line per update of the graph";
  EXPECT_GE(ops.size(), passes);
  std::remove(options.image.c_str());
}

TEST_F(GraphListenCheck, ScheduleOptionsAreChecked) {
  struct Case {
    std::vector<const char*> args;
    bool ok;
  };
  const std::vector<Case> cases = {
      {{"x", "--out=a.wav", "--image=g.aobj", "--cue=hit@1.5s", "--control=level=0@2s"}, true},
      {{"x", "--out=a.wav", "--image=g.aobj", "--control=level=0.5@2"}, true},
      {{"x", "--out=a.wav", "--cue=hit@1"}, false},
      {{"x", "--out=a.wav", "--image=g.aobj", "--cue=hit"}, false},
      {{"x", "--out=a.wav", "--image=g.aobj", "--control=level@2s"}, false},
      {{"x", "--out=a.wav", "--image=g.aobj", "--control=level=x@2s"}, false},
      {{"x", "--out=a.wav", "--image=g.aobj", "--cue=hit@-1"}, false},
  };
  for (const Case& c : cases) {
    Options options;
    std::vector<char*> argv;
    for (const char* a : c.args) argv.push_back(const_cast<char*>(a));
    EXPECT_EQ(ParseOptions(static_cast<int>(argv.size()), argv.data(), &options).empty(), c.ok)
        << c.args[c.args.size() - 1];
  }
}

}  // namespace
}  // namespace prismora::audio_render::graph_listen

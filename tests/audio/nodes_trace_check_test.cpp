// The node ops' trace check: demo_nodes rendered offline while its controls sweep, every node
// op traced once per control frame; each trace line is checked against its op's formula
// recomputed from the traced inputs, and two runs give the same trace.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <tuple>

#include <unistd.h>

#include "tests/audio/support/assembled_image.h"
#include "tools/audio_render/audio_render.h"

namespace prismora::audio_render::nodes_trace {
namespace {

constexpr double kPi = 3.14159265358979323846;
// Matches the end time of the sweeps in Render. At 512 / 48000 s, about 10.67 ms, per control
// frame this gives about 375 frames.
constexpr double kSeconds = 4.0;
// audio_render's graphs run a control frame every second tick of 256 frames.
constexpr double kPeriod = 2.0 * 256.0 / 48000.0;
// A bare name stands for port 0, which is also V's default. A point that a test reads has to be
// listed here, apart from the port the probe look traces by itself.
constexpr const char* kPoints =
    "speed,distance,sweep,shape,steps,fold,square,frac,wave,snap,inverse,both,total,nearer,"
    "farther,follow,soft,ramp,gate,change,sampled,fall,doppler,doppler:1,near,near:1,ear,ear:1,"
    "ear:2,draw,pick,clock,clock:1,look";

using Trace = std::map<std::tuple<int, std::string, std::string>, double>;

// Renders the demo graph once and returns its trace keyed by frame, op name and port. The raw text
// goes out through csv_text so that two runs can be compared character for character.
Trace Render(std::string* csv_text) {
  Options options;
  // Named by the process: ctest runs this suite's tests side by side.
  const std::string stem =
      (std::filesystem::temp_directory_path() / ("demo_nodes_" + std::to_string(::getpid())))
          .string();
  options.out = stem + ".wav";
  options.trace_out = stem + ".csv";
  options.seconds = kSeconds;
  options.image = prismora::test::AssembleToTemporaryImage("content/audio/graphs/demo_nodes.txt",
                                                           "demo_nodes.aobj");
  // Speed climbs from 0 to 3 over 4 s, or 0.75 per second. The parsers return an empty string on
  // success, so the joined text stays empty only if all four succeed.
  std::string fault = ParseSweep("speed=0:3@0:4", &options.controls);
  fault += ParseSweep("sweep=-3:3@0:4", &options.controls);
  fault += ParseSweep("distance=0.5:30@0:4", &options.controls);
  fault += ParseTracePoints(kPoints, &options.trace);
  options.cues = {{"go", 1.0}, {"go", 2.0}};
  EXPECT_TRUE(fault.empty()) << fault;
  std::string error;
  EXPECT_FALSE(RenderOffline(options, &error).empty()) << error;
  std::remove(options.image.c_str());
  std::ifstream in(options.trace_out);
  std::stringstream all;
  all << in.rdbuf();
  *csv_text = all.str();
  std::remove(options.trace_out.c_str());
  Trace trace;
  std::istringstream lines(*csv_text);
  std::string line;
  std::getline(lines, line);  // the header
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    // A line holds frame, seconds, name, port and value. The seconds are read only to step past
    // them, since the frame number is the key.
    std::string frame, seconds, name, port, value;
    std::getline(fields, frame, ',');
    std::getline(fields, seconds, ',');
    std::getline(fields, name, ',');
    std::getline(fields, port, ',');
    std::getline(fields, value, ',');
    trace[{std::stoi(frame), name, port}] = std::stod(value);
  }
  return trace;
}

// Renders twice for the whole suite, not per test; the tests share the first run's trace and only
// read it.
class NodesTraceCheck : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string first, second;
    trace_ = new Trace(Render(&first));
    Render(&second);
    same_ = first == second;
    // Frames count from 0, so the highest number plus one is the loop bound for the tests.
    for (const auto& [key, value] : *trace_) frames_ = std::max(frames_, std::get<0>(key) + 1);
  }
  static void TearDownTestSuite() { delete trace_; }
  // A missing point fails the test by name and returns NAN, which also fails the comparison it is
  // used in, instead of dereferencing the end iterator.
  static double V(int frame, const char* name, const char* port = "0") {
    auto found = trace_->find({frame, name, port});
    EXPECT_NE(found, trace_->end()) << name << ":" << port << " at frame " << frame;
    return found == trace_->end() ? NAN : found->second;
  }
  static Trace* trace_;
  static int frames_;
  static bool same_;
};

Trace* NodesTraceCheck::trace_ = nullptr;
int NodesTraceCheck::frames_ = 0;
bool NodesTraceCheck::same_ = false;

// Straight lines between points given in ascending x, held flat outside them. With (0, 0), (1,
// 0.25), (2, 1), x = 1.5 gives 0.25 + 0.75 * 0.5 = 0.625, and x = 3 gives 1.
double Lerp(double x, std::initializer_list<std::pair<double, double>> points) {
  auto p = points.begin();
  if (x <= p->first) return p->second;
  for (auto q = p + 1; q != points.end(); p = q++) {
    if (x <= q->first) return p->second + (q->second - p->second) * (x - p->first) / (q->first - p->first);
  }
  return p->second;
}

TEST_F(NodesTraceCheck, TwoRunsTraceTheSame) {
  EXPECT_TRUE(same_);
  EXPECT_GT(frames_, 300);
}

TEST_F(NodesTraceCheck, LazyValuesFollowTheirFormulas) {
  for (int f = 0; f < frames_; ++f) {
    const double speed = V(f, "speed");
    const double sweep = V(f, "sweep");
    const double distance = V(f, "distance");
    SCOPED_TRACE("frame " + std::to_string(f));
    EXPECT_NEAR(V(f, "shape"), Lerp(speed, {{0, 0}, {1, 0.5}, {2, 1}}), 1e-5);
    EXPECT_NEAR(V(f, "steps"), Lerp(speed, {{0, 0}, {1, 0.25}, {2, 1}}), 1e-5);
    // The remainder brings sweep to within 1 of the nearest even number, so the curve repeats
    // every 2. For 2.5 the folded value is 0.5 and the result 0.25.
    const double folded = std::fabs(std::remainder(sweep, 2.0));
    EXPECT_NEAR(V(f, "fold"), (1 - folded) * (1 - folded), 1e-5);
    EXPECT_NEAR(V(f, "square"), speed * speed, 1e-5);
    EXPECT_NEAR(V(f, "frac"), speed - std::trunc(speed), 1e-6);
    EXPECT_NEAR(V(f, "wave"), std::sin(kPi * sweep), 1e-5);
    // The 0.5 is added before stepping down to a quarter and stays in the result: 0.3 becomes 0.8
    // and then 0.75.
    EXPECT_NEAR(V(f, "snap"), 0.25 * std::trunc((speed + 0.5) / 0.25), 1e-6);
    EXPECT_NEAR(V(f, "inverse"), 1.0 / distance, 1e-6);
    EXPECT_NEAR(V(f, "both"), speed * distance, 1e-4);
    EXPECT_NEAR(V(f, "total"), speed + distance, 1e-5);
    EXPECT_NEAR(V(f, "look"), speed + distance, 1e-5) << "the probe forwards its source";
    EXPECT_NEAR(V(f, "look", "look"), speed + distance, 1e-5) << "and traces it";
    EXPECT_NEAR(V(f, "nearer"), std::min(speed, distance), 1e-6);
    EXPECT_NEAR(V(f, "farther"), std::max(speed, distance), 1e-6);
    // Rolloff 1, reference 1, maximum 20: 1 / (1 + (d - 1)) faded by the distance to 20.
    const double d = std::max(distance, 1.0);
    // The part taken off grows from 0 at d = 1 to 1/20 at d = 20, where it equals 1/d, so the
    // curve runs down to zero. Exactly 20 still gives 1/20, and anything beyond gives 0.
    const double fall = d >= 20 ? (d > 20 ? 0.0 : 1.0 / d) : 1.0 / d - (d - 1) / 19.0 / 20.0;
    EXPECT_NEAR(V(f, "fall"), std::min(fall, 1.0), 1e-5);
  }
}

TEST_F(NodesTraceCheck, FollowersReplayTheirRecursions) {
  // These values carry over from frame to frame, so the loop has to start at frame 0 and skip
  // none.
  double position = 0, velocity = 0;
  double gain_in = 0, out = 0, last = 0;
  const double w = std::atan(kPi * kPeriod * 5.0);
  // A one-pole low-pass: a is about -0.715 here. The input weight (a + 1) and the feedback -a add
  // up to 1, so a steady input comes through at its own level.
  const double a = (w - 1) / (w + 1);
  double previous = 0;
  bool high = false;
  double ramp = 0, hold = 0;
  for (int f = 0; f < frames_; ++f) {
    const double speed = V(f, "speed");
    SCOPED_TRACE("frame " + std::to_string(f));
    const double k = std::min(kPeriod * 20.0, 1.0);
    // The velocity is updated first and the position then moves by the new value. The damping,
    // about 0.905, applies to the fresh pull as well as to the old velocity; swapping the steps
    // would shift the curve.
    velocity = std::exp(-0.1) * ((speed - position) * k + velocity);
    position += velocity;
    EXPECT_NEAR(V(f, "follow"), position, 1e-4);
    gain_in = last + speed;
    out = gain_in * 0.5 * (a + 1) + (-a) * out;
    last = speed;
    EXPECT_NEAR(V(f, "soft"), out, 1e-4);
    EXPECT_NEAR(V(f, "change"), 2.0 * (speed - previous), 1e-5) << "the change times the divider";
    previous = speed;
    // The band edges in single precision, as the trigger forms them.
    const float x = static_cast<float>(speed);
    // Goes high above 1.1 and low again only below 0.9; in between it keeps its last state.
    if (!high && x > 1.0f + 0.1f) high = true;
    if (high && x < 1.0f - 0.1f) high = false;
    EXPECT_EQ(V(f, "gate"), high ? 1.0 : 0.0);
    // Slew: rise over 0.5 s, hold 0.2 s, fall over 1 s.
    if (speed > ramp) {
      ramp += kPeriod / 0.5;
      // A step that reaches or passes the input is cut back to it, and arriving there arms the 0.2
      // s hold.
      if (!(speed > ramp)) {
        ramp = speed;
        hold = 0.2;
      }
    } else if (ramp > speed) {
      // The hold has to run out before any fall: 0.2 s takes 19 frames of 10.67 ms.
      if (hold > 0) {
        hold = std::max(hold - kPeriod, 0.0);
      } else {
        ramp -= kPeriod / 1.0;
        if (!(ramp > speed)) ramp = speed;
      }
    }
    EXPECT_NEAR(V(f, "ramp"), ramp, 1e-4);
    EXPECT_EQ(V(f, "sampled"), 0.0) << "never commanded";
  }
}

TEST_F(NodesTraceCheck, GeometryOfTheFixedSourceAndTheMovingVelocity) {
  for (int f = 0; f < frames_; ++f) {
    const double speed = V(f, "speed");
    SCOPED_TRACE("frame " + std::to_string(f));
    // The source at (1, 0, 2) of a listener at the origin facing +z; bias 0.5.
    EXPECT_NEAR(V(f, "ear"), std::atan2(1.0, 2.0) / kPi, 1e-6);
    EXPECT_NEAR(V(f, "ear", "1"), 0.0, 1e-6);
    EXPECT_NEAR(V(f, "ear", "2"), std::sqrt(5.0) - 0.25, 1e-5);
    // The closest point of (0,0,0)-(1,0,0) to (1,0,2) is (1,0,0).
    EXPECT_NEAR(V(f, "near"), 1.0, 1e-5);
    EXPECT_NEAR(V(f, "near", "1"), 1.0, 1e-5);
    // The velocity (speed, 0, 0) along the line (1, 0, 0): 340 / (340 + speed).
    const double ratio = 340.0 / (340.0 + speed);
    EXPECT_NEAR(V(f, "doppler", "1"), ratio, 1e-6);
    // Port 0 is the ratio of port 1 expressed in octaves: at speed 3, 340 / 343 gives about
    // -0.0127.
    EXPECT_NEAR(V(f, "doppler"), std::log2(ratio), 1e-5);
  }
}

TEST_F(NodesTraceCheck, TheCueRunsTheScriptWhichCommandsTheClockAndTheDraws) {
  // Rounds down to frame 93, and the second cue to 187. The checks look two frames before or
  // after, so they do not depend on the exact frame in which a cue lands.
  const int first_cue = static_cast<int>(1.0 / kPeriod);
  const int second_cue = static_cast<int>(2.0 / kPeriod);
  EXPECT_EQ(V(first_cue - 2, "draw"), 0.0);
  EXPECT_EQ(V(first_cue - 2, "pick"), 0.0);
  // The first cue comes at speed 0.75: a draw only.
  const double first_draw = V(first_cue + 2, "draw");
  EXPECT_GT(first_draw, 0.0);
  EXPECT_LT(first_draw, 1.0);
  EXPECT_EQ(V(first_cue + 2, "clock", "1"), 0.0);
  EXPECT_EQ(V(first_cue + 2, "pick"), 0.0);
  // The second, at speed 1.5: the clock starts, a pick and a new draw.
  EXPECT_EQ(V(second_cue + 2, "clock", "1"), 1.0);
  const double pick = V(second_cue + 2, "pick");
  EXPECT_TRUE(pick == 1.0 || pick == 2.0 || pick == 3.0) << pick;
  EXPECT_NE(V(second_cue + 2, "draw"), first_draw);
  // The clock counts seconds from its start.
  const int last = frames_ - 1;
  // From frame 187 to 374 is about 1.99 s. Three periods of tolerance cover the rounded cue frame
  // and a slightly later start of the clock.
  EXPECT_NEAR(V(last, "clock"), (last - second_cue) * kPeriod, 3 * kPeriod);
}

}  // namespace
}  // namespace prismora::audio_render::nodes_trace

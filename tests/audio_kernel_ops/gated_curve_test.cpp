// The gated curve: events 0 and 1 switch the op on and off; the kernel's gate follows on every
// update, and the five parameters follow their inputs only while the op is on. Its value ports
// 0-2 are the kernel's outputs.
#include <gtest/gtest.h>

#include "tests/audio_kernel_ops/kernel_op_fixture.h"

namespace prismora::test {
namespace {

namespace k = title::kernels;

// Every test starts with a newly built op that has had no event, and works on the op and its
// kernel through the two typed accessors.
class GatedCurveTest : public KernelOpFixture {
 protected:
  void SetUp() override {
    KernelOpFixture::SetUp();
    ASSERT_TRUE(BuildDriven(title::kOpcodeGatedCurve, 5));
  }
  title::GatedCurveOp* curve() const { return static_cast<title::GatedCurveOp*>(op()); }
  k::PitchTrackerKernel* tracker() const { return kernel<k::PitchTrackerKernel>(); }
};

TEST_F(GatedCurveTest, TheOpStartsOffAndReadsNoInputWhileOff) {
  Set({0.1f, 0.2f, 0.3f, 0.4f, 0.5f});
  const int reads = driver()->reads;
  Frame();
  EXPECT_EQ(tracker()->enabled, 0);
  // An equal read count shows that the op does not even ask for its inputs while off, which is
  // stronger than finding the parameters unwritten.
  EXPECT_EQ(driver()->reads, reads);
  EXPECT_EQ(tracker()->level_smoothing, k::C_level_smoothing_14);
}

TEST_F(GatedCurveTest, EventsSwitchTheGateAndParametersFollowOnlyWhileOn) {
  struct Step {
    const char* what;
    int event;  // -1: none
    float input0;
    uint8_t gate;
    float level_smoothing;
    int reports;
  };
  // The steps share one graph, so their order matters. Input 0.3 arrives while the op is off and
  // is never seen: the kernel keeps 0.2. When event 0 comes again, 0.4 is compared with that 0.2
  // and written.
  const Step steps[] = {
      {"event 0 opens; changed inputs are written", 0, 0.1f, 1, 0.1f, 0},
      {"a second event 0 leaves it on", 0, 0.2f, 1, 0.2f, 0},
      {"event 1 closes; the parameters keep their values", 1, 0.3f, 0, 0.2f, 0},
      {"event 2 reports and changes nothing", 2, 0.4f, 0, 0.2f, 1},
      {"on again: what changed meanwhile is written", 0, 0.4f, 1, 0.4f, 0},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    g_reports = 0;
    // The event goes in before the frame, since it is the update that carries the new state to the
    // kernel's gate and parameters.
    if (s.event >= 0) curve()->command(instance_, static_cast<uint32_t>(s.event));
    driver()->values[0] = s.input0;
    Frame();
    EXPECT_EQ(tracker()->enabled, s.gate);
    EXPECT_EQ(tracker()->level_smoothing, s.level_smoothing);
    EXPECT_EQ(g_reports.load(), s.reports);
  }
}

// The cache is seeded with the kernel's defaults, so switching on with equal inputs writes nothing
// and the mark in the fifth parameter survives.
TEST_F(GatedCurveTest, InputsEqualToTheKernelsDefaultsAreNotWritten) {
  const float defaults[5] = {k::C_level_smoothing_14, k::C_pitch_smoothing_14,
                             k::C_level_floor_14, k::C_pitch_rest_14, k::C_activity_scale_14};
  for (int i = 0; i < 5; ++i) driver()->values[i] = defaults[i];
  curve()->command(instance_, 0);
  tracker()->activity_scale = 9.0f;  // mark
  Frame();
  EXPECT_EQ(tracker()->activity_scale, 9.0f);
}

// No frame runs between setting the fields and reading the ports: the values come straight from
// the kernel, even while the op is off, and not from a copy made at the last update.
TEST_F(GatedCurveTest, ValuePortsAreTheKernelsOutputs) {
  tracker()->level_mean = 0.25f;
  tracker()->pitch_mean = 0.5f;
  tracker()->activity_mean = 0.75f;
  const float want[3] = {0.25f, 0.5f, 0.75f};
  for (uint32_t port = 0; port < 3; ++port) {
    EXPECT_EQ(curve()->value(instance_, port), want[port]) << port;
  }
  g_reports = 0;
  // Ports end at 2; the next one gives kFloorValue and a single report.
  EXPECT_EQ(curve()->value(instance_, 3), title::kFloorValue);
  EXPECT_EQ(g_reports.load(), 1);
}

}  // namespace
}  // namespace prismora::test

// A float tunable as a draw reads it: values out of their range, infinite or NaN (as `--set_var`
// or the settings overlay can store them) give the nearest sane value, and the first bad value of
// each variable is logged once, naming it.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "foundation/tunable_sane.h"
#include "tests/support/log_capture.h"

namespace {

title::TunableFloat Ranged(const char* name, float value, float def, float lo, float hi) {
  title::TunableFloat v{};
  v.name = name;
  v.value = value;
  v.default_value = def;
  v.min = lo;
  v.max = hi;
  v.flags = title::kNamedVarHasRange;
  return v;
}

TEST(TunableSane, OutOfRangeAndNonFiniteValuesTakeTheNearestSaneOne) {
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* what;
    float value, def;
    float expected;
  };
  // Range 0.5 .. 4 throughout.
  const Case cases[] = {
      {"in range: as set", 2.0f, 1.0f, 2.0f},
      {"the bounds themselves", 4.0f, 1.0f, 4.0f},
      {"below: the lower bound", -3.0f, 1.0f, 0.5f},
      {"above: the upper bound", 1e30f, 1.0f, 4.0f},
      {"infinity: the upper bound", inf, 1.0f, 4.0f},
      {"minus infinity: the lower bound", -inf, 1.0f, 0.5f},
      {"NaN: the default", std::nanf(""), 1.5f, 1.5f},
      {"NaN with a default out of range: the default, limited", std::nanf(""), 9.0f, 4.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    title::tunable_sane_log_reset();
    const title::TunableFloat v = Ranged("look_weight", c.value, c.def, 0.5f, 4.0f);
    EXPECT_EQ(title::tunable_sane(v), c.expected);
    EXPECT_EQ(title::tunable_sane(v, 0.5f, 4.0f), c.expected) << "an explicit range";
  }
}

TEST(TunableSane, TheReadersRangeCanBeNarrowerThanTheRegistrys) {
  const title::TunableFloat v = Ranged("feedback", 1.0f, 0.8f, 0.0f, 1.0f);
  EXPECT_EQ(title::tunable_sane(v, 0.0f, 0.98f), 0.98f);
  EXPECT_EQ(title::tunable_sane(v), 1.0f);
}

TEST(TunableSane, EachBadVariableIsLoggedOnceByName) {
  title::tunable_sane_log_reset();
  prismora::test::ScopedLogCapture log;
  title::TunableFloat width = Ranged("glow_width_probe", -1.0f, 3.0f, 0.0f, 10.0f);
  const title::TunableFloat gain = Ranged("gain_probe", std::nanf(""), 1.0f, 0.0f, 2.0f);
  for (int frame = 0; frame < 5; ++frame) {
    title::tunable_sane(width);
    title::tunable_sane(gain);
  }
  EXPECT_EQ(log.Matching({"glow_width_probe", "drawing with 0"}).size(), 1u) << log.All();
  EXPECT_EQ(log.Matching({"gain_probe", "drawing with 1"}).size(), 1u) << log.All();
  // A good value logs nothing.
  width.value = 2.0f;
  const size_t before = log.Lines().size();
  title::tunable_sane(width);
  EXPECT_EQ(log.Lines().size(), before);
}

}  // namespace

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "render/view/intercept_point.h"

namespace {

using title::Point2;

struct InterceptCase {
  const char* name;
  Point2 p1, v1, p2, v2;
  float speed;
  float lead;
  Point2 expected;
};

class InterceptTest : public ::testing::TestWithParam<InterceptCase> {};

TEST_P(InterceptTest, GivesTheLeadPoint) {
  const InterceptCase& c = GetParam();
  Point2 out{-999.0f, -999.0f};
  title::intercept_point(out, c.p1, c.v1, c.p2, c.v2, c.speed, c.lead);
  EXPECT_NEAR(out.x, c.expected.x, 1e-4f) << c.name;
  EXPECT_NEAR(out.y, c.expected.y, 1e-4f) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InterceptTest,
    ::testing::Values(
        // Target moving up across a shot of speed 5: meets after 2.0412 at 5 x that distance.
        InterceptCase{"example", {0, 0}, {0, 0}, {10, 0}, {0, 1}, 5, 1, {10, 2.0412f}},
        // The same with a lead factor of 2 leads twice as far.
        InterceptCase{"lead2", {0, 0}, {0, 0}, {10, 0}, {0, 1}, 5, 2, {10, 4.0825f}},
        // Both at rest (w = 0): the target's position whatever the speed.
        InterceptCase{"rest", {1, 2}, {0, 0}, {7, -3}, {0, 0}, 5, 1, {7, -3}},
        // Same velocity (w = 0 though both move).
        InterceptCase{"same_velocity", {0, 0}, {3, 4}, {10, 0}, {3, 4}, 2, 1, {10, 0}},
        // Relative speed equal to the shot speed (c = s^2): no division by zero.
        InterceptCase{"c_equals_s2", {0, 0}, {0, 0}, {10, 0}, {0, 5}, 5, 1, {10, 0}},
        // Target faster than the shot, running away: no meeting ahead.
        InterceptCase{"faster_target", {0, 0}, {0, 0}, {10, 0}, {8, 0}, 5, 1, {10, 0}},
        // Same position, slower target: both roots 0.
        InterceptCase{"same_place", {4, 4}, {0, 0}, {4, 4}, {1, 0}, 5, 1, {4, 4}},
        // Zero lead factor keeps the target's position.
        InterceptCase{"lead0", {0, 0}, {0, 0}, {10, 0}, {0, 1}, 5, 0, {10, 0}}),
    [](const ::testing::TestParamInfo<InterceptCase>& info) { return std::string(info.param.name); });

TEST(InterceptPoint, MeetingPointIsSpeedTimesMeetingTimeFromTheMover) {
  const Point2 p1{2, -1}, v1{0, 0}, p2{12, 5}, v2{-1, 2};
  Point2 out{};
  title::intercept_point(out, p1, v1, p2, v2, 6, 1);
  // out = p2 + t v2, with |out - p1| = 6 t.
  const float t = (out.y - p2.y) / v2.y;
  EXPECT_GT(t, 0.0f);
  EXPECT_NEAR(out.x, p2.x + t * v2.x, 1e-3f);
  EXPECT_NEAR(std::hypot(out.x - p1.x, out.y - p1.y), 6 * t, 1e-3f);
}

TEST(InterceptPoint, NanSpeedGivesTheTargetsPosition) {
  Point2 out{};
  title::intercept_point(out, {0, 0}, {0, 0}, {10, 0}, {0, 1},
                         std::numeric_limits<float>::quiet_NaN(), 1);
  EXPECT_EQ(out.x, 10.0f);
  EXPECT_EQ(out.y, 0.0f);
}

}  // namespace

// Wide lines, the line quad and segment lists, read straight from the batches' chunk memory.
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "render/batch/glow_lines.h"
#include "render/batch/quad_batch.h"
#include "render/device/render_constants.h"
#include "render/batch/vertex_ring.h"
#include "render/batch/wide_lines.h"

namespace prismora::test::render {
namespace {

using title::LineVertex;
using title::Point2;
using title::QuadBatch;
using title::Vec4;

constexpr float kWidth = 2.0f;  // wide_line_width in these tests
constexpr float kDepth = 7.0f;  // wide_line_depth in these tests
const float kH = kWidth * title::kWideHalfFactor;
const float kE = title::kCoreExtension;

class WideLines : public ::testing::Test {
 protected:
  // The ring is made once: its 256 buffers take most of a test's time to allocate.
  static void SetUpTestSuite() { ASSERT_TRUE(title::vertex_ring_create()); }
  static void TearDownTestSuite() { title::vertex_ring_destroy(); }
  void SetUp() override {
    Reopen();
    title::overlay_offset_x.value = 0;
    title::overlay_offset_y.value = 0;
    title::wide_line_width.value = kWidth;
    title::wide_line_depth.value = kDepth;
    title::wide_line_width_scale = title::kLevelHigh;
    title::glow_half_width.value = 1.0f;
    title::pickup_glow_half_width.value = 1.0f;
  }
  void TearDown() override {
    title::overlay_offset_x.value = 0;
    title::overlay_offset_y.value = 0;
    for (QuadBatch* b : title::global_quad_batches) title::quad_batch_reset(*b);
  }
  // Empty, open batches for the next case of a table.
  static void Reopen() {
    for (QuadBatch* b : title::global_quad_batches) {
      title::quad_batch_reset(*b);
      title::quad_batch_begin(*b);
    }
  }
  static const LineVertex* Vertices(const QuadBatch& b) {
    return reinterpret_cast<const LineVertex*>(b.chunk_data);
  }
};

struct Expected {
  float x, y, w, a;
};

void ExpectVertices(const LineVertex* v, const Expected* e, int n, const char* what) {
  for (int i = 0; i < n; ++i) {
    SCOPED_TRACE(::testing::Message() << what << " vertex " << i);
    EXPECT_NEAR(v[i].x, e[i].x, 1e-4f);
    EXPECT_NEAR(v[i].y, e[i].y, 1e-4f);
    EXPECT_EQ(v[i].w, e[i].w);
    EXPECT_EQ(v[i].a, e[i].a);
  }
}

TEST_F(WideLines, HorizontalLineIsShiftedExtendedAndCapped) {
  title::overlay_offset_x.value = 5.0f;
  const Vec4 colour{1.0f, 0.5f, 0.25f, 0.5f};
  title::draw_wide_line(0, 0, 10, 0, colour);
  ASSERT_EQ(title::text_line_core_batch.used, 4u);
  ASSERT_EQ(title::text_line_halo_batch.used, 8u);
  // The normal of a line along +x is (0, -1): the kEdgeLow edge lies at +H in y.
  const Expected core[4] = {{5 - kE, kH, -1, 0.5f},
                            {5 - kE, -kH, 1, 0.5f},
                            {15 + kE, -kH, 1, 0.5f},
                            {15 + kE, kH, -1, 0.5f}};
  const Expected caps[8] = {{5, kH, -1, 1},       {5, -kH, 1, 1},       {5 - kH, -kH, 1, 0},
                            {5 - kH, kH, -1, 0},  {15, kH, -1, 1},      {15, -kH, 1, 1},
                            {15 + kH, -kH, 1, 0}, {15 + kH, kH, -1, 0}};
  ExpectVertices(Vertices(title::text_line_core_batch), core, 4, "core");
  ExpectVertices(Vertices(title::text_line_halo_batch), caps, 8, "cap");
  for (const QuadBatch* b : {&title::text_line_core_batch, &title::text_line_halo_batch}) {
    for (uint32_t i = 0; i < b->used; ++i) {
      const LineVertex& v = Vertices(*b)[i];
      EXPECT_EQ(v.z, kDepth);
      EXPECT_EQ(v.r, 1.0f * title::kColourScale);  // not weighted by alpha
      EXPECT_EQ(v.g, 0.5f * title::kColourScale);
      EXPECT_EQ(v.b, 0.25f * title::kColourScale);
    }
  }
}

TEST_F(WideLines, HalfWidthFollowsTheWidthAndItsScale) {
  title::wide_line_width.value = 4.0f;
  title::wide_line_width_scale = 0.5f;
  title::overlay_offset_y.value = -3.0f;
  title::draw_wide_line(0, 0, 0, 10, {1, 1, 1, 1});  // vertical, so the half width lies along x
  const LineVertex* v = Vertices(title::text_line_core_batch);
  EXPECT_NEAR(std::fabs(v[1].x - v[0].x), 2 * 0.5f * 4.0f * title::kWideHalfFactor, 1e-4f);
  EXPECT_NEAR(v[0].y, -3.0f - kE, 1e-4f);
  EXPECT_NEAR(v[2].y, 7.0f + kE, 1e-4f);
}

// Each variant reaches only its batches, writes its fixed depth, and gives each end its colour.
TEST_F(WideLines, VariantsFillTheirPartsWithOneColourPerEnd) {
  using TwoColour = void (*)(float, float, float, float, const Vec4&, const Vec4&);
  struct Case {
    const char* name;
    TwoColour draw;
    uint32_t core;
    uint32_t caps;
  };
  const Case cases[] = {{"b: core and caps", title::draw_wide_line_b, 4, 8},
                        {"c: core only", title::draw_wide_line_c, 4, 0},
                        {"d: caps only", title::draw_wide_line_d, 0, 8}};
  const Vec4 c0{1, 0, 0, 0.25f}, c1{0, 1, 0, 0.75f};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reopen();
    c.draw(0, 0, 10, 0, c0, c1);
    ASSERT_EQ(title::text_line_core_batch.used, c.core);
    ASSERT_EQ(title::text_line_halo_batch.used, c.caps);
    const LineVertex* core = Vertices(title::text_line_core_batch);
    for (uint32_t i = 0; i < c.core; ++i) {
      const bool start = i < 2;
      EXPECT_EQ(core[i].z, title::kLevelLow);
      EXPECT_EQ(core[i].r, (start ? 1.0f : 0.0f) * title::kColourScale) << i;
      EXPECT_EQ(core[i].a, start ? 0.25f : 0.75f) << i;
    }
    const LineVertex* caps = Vertices(title::text_line_halo_batch);
    for (uint32_t i = 0; i < c.caps; ++i) {
      const bool start = i < 4;
      EXPECT_EQ(caps[i].z, title::kLevelLow);
      EXPECT_EQ(caps[i].g, (start ? 0.0f : 1.0f) * title::kColourScale) << i;
      // The caps fade by fixed levels whatever the colours' alphas.
      EXPECT_EQ(caps[i].a, (i % 4 < 2) ? title::kLevelHigh : title::kLevelLow) << i;
    }
  }
}

TEST_F(WideLines, ZeroLengthLineCollapsesOnItsPoint) {
  title::draw_wide_line(3, 4, 3, 4, {1, 1, 1, 1});
  for (const QuadBatch* b : {&title::text_line_core_batch, &title::text_line_halo_batch}) {
    for (uint32_t i = 0; i < b->used; ++i) {
      EXPECT_EQ(Vertices(*b)[i].x, 3.0f);
      EXPECT_EQ(Vertices(*b)[i].y, 4.0f);
    }
  }
}

// The depth goes through untouched, its sign included, and w is exactly one edge level or the
// other, on a slanted line where every other coordinate is computed.
TEST_F(WideLines, DepthAndEdgeLevelsComeOutAsGiven) {
  for (const float depth : {7.0f, 0.0f, -0.0f, -3.5f}) {
    SCOPED_TRACE(::testing::Message() << "depth " << depth);
    Reopen();
    title::wide_line_depth.value = depth;
    title::draw_wide_line(1.25f, -2.5f, 9.75f, 4.0f, {1, 1, 1, 1});
    for (const QuadBatch* b : {&title::text_line_core_batch, &title::text_line_halo_batch}) {
      for (uint32_t i = 0; i < b->used; ++i) {
        const LineVertex& v = Vertices(*b)[i];
        EXPECT_EQ(std::signbit(v.z), std::signbit(depth)) << b->name << " vertex " << i;
        EXPECT_EQ(v.z, depth) << b->name << " vertex " << i;
        EXPECT_EQ(v.w, (i % 4 == 0 || i % 4 == 3) ? title::kEdgeLow : title::kLevelHigh)
            << b->name << " vertex " << i;
      }
    }
  }
}

// A list writes the bytes of its lines drawn one by one, under any look, and lands where they
// would when the open chunks lack room for all of it.
TEST_F(WideLines, ListsWriteTheBytesOfTheirLinesDrawnOneByOne) {
  const std::vector<float> glyph = {0, 0, 10, 0, 10, 0, 10, -14, 3.5f, -7, 3.5f, -7,
                                    -2.25f, 4.75f, 8.125f, -3.5f};
  struct Case {
    const char* name;
    std::vector<float> xy;
    Vec4 colour;
    float offset_x, offset_y, width_scale, depth;
    uint32_t core_room, halo_room;  // vertices left in the open chunks (0: closed)
  };
  const Case cases[] = {
      {"plain", glyph, {1, 0.5f, 0.25f, 0.5f}, 0, 0, 1, kDepth, 4096, 4096},
      {"offset, scaled width, -0 depth", glyph, {0.2f, 0.9f, 1, 1}, 311.5f, -97.25f, 0.37f, -0.0f,
       4096, 4096},
      {"core room for two lines", glyph, {1, 1, 1, 1}, 5, 5, 1, kDepth, 9, 4096},
      {"caps room for exactly the list", glyph, {1, 1, 1, 1}, 0, 0, 1, kDepth, 4096, 32},
      {"caps closed", glyph, {1, 1, 1, 1}, 0, 0, 1, kDepth, 4096, 0},
  };
  QuadBatch* const pair[2] = {&title::text_line_core_batch, &title::text_line_halo_batch};
  // The case's look and room; the bytes the lines write past the filled part.
  auto prepare = [&](const Case& c) {
    Reopen();
    title::overlay_offset_x.value = c.offset_x;
    title::overlay_offset_y.value = c.offset_y;
    title::wide_line_width_scale = c.width_scale;
    title::wide_line_depth.value = c.depth;
    for (int i = 0; i < 2; ++i) {
      const uint32_t room = i == 0 ? c.core_room : c.halo_room;
      title::quad_batch_reserve(*pair[i], title::kLineChunkLimit - room);
      if (room == 0) title::quad_batch_end(*pair[i]);
    }
  };
  // Per batch: its chunk count, the vertices used, then the drawn floats by their bits.
  auto drawn = [&](const Case& c) {
    std::vector<std::vector<uint32_t>> out;
    for (int i = 0; i < 2; ++i) {
      const QuadBatch& b = *pair[i];
      const uint32_t room = i == 0 ? c.core_room : c.halo_room;
      const uint32_t from = b.chunk_count == 1 ? title::kLineChunkLimit - room : 0;
      std::vector<uint32_t> held = {b.chunk_count, b.used};
      if (b.chunk_data != nullptr && b.used > from) {
        const size_t words = (b.used - from) * sizeof(LineVertex) / sizeof(uint32_t);
        held.resize(2 + words);
        std::memcpy(&held[2], Vertices(b) + from, words * sizeof(uint32_t));
      }
      out.push_back(held);
    }
    return out;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto lines = static_cast<int32_t>(c.xy.size() / 4);
    prepare(c);
    for (int32_t k = 0; k < lines; ++k) {
      const float* l = &c.xy[4 * k];
      title::draw_wide_line(l[0], l[1], l[2], l[3], c.colour);
    }
    const auto one_by_one = drawn(c);
    prepare(c);
    title::draw_wide_lines(c.xy.data(), lines, c.colour);
    EXPECT_EQ(drawn(c), one_by_one);
  }
}

TEST_F(WideLines, LineQuadIgnoresTheOffsetAndKeepsTheColour) {
  title::overlay_offset_x.value = 5.0f;
  const Vec4 colour{0.5f, 0.25f, 2.0f, 0.5f};
  title::draw_line_quad(0, 0, 10, 0, colour, 3.0f, 1.0f);
  ASSERT_EQ(title::overlay_immediate_batch.used, 4u);
  EXPECT_EQ(title::text_line_core_batch.used, 0u);
  const Expected quad[4] = {{-1, 3, -1, 0.5f}, {-1, -3, 1, 0.5f}, {11, -3, 1, 0.5f},
                            {11, 3, -1, 0.5f}};
  const LineVertex* v = Vertices(title::overlay_immediate_batch);
  ExpectVertices(v, quad, 4, "line quad");
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(v[i].z, title::kLevelLow);
    EXPECT_EQ(v[i].r, 0.5f);
    EXPECT_EQ(v[i].g, 0.25f);
    EXPECT_EQ(v[i].b, 2.0f);
  }
}

TEST_F(WideLines, SegmentListsDrawWholePairsOnly) {
  const Point2 points[6] = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}};
  struct Case {
    const char* name;
    const Point2* points;
    int32_t count;
    uint32_t lines;
  };
  const Case cases[] = {{"4 points", points, 4, 2},   {"5 points (odd)", points, 5, 2},
                        {"1 point", points, 1, 0},    {"none", points, 0, 0},
                        {"negative", points, -2, 0},  {"null list", nullptr, 4, 0}};
  const Point2 at{0, 0}, unit{1, 1};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reopen();
    title::draw_segments_glow(at, 0, unit, {1, 1, 1, 1}, c.points, c.count);
    EXPECT_EQ(title::object_glow_core_batch.used, 4 * c.lines);
    title::draw_segments_glow_b(at, 0, unit, {1, 1, 1, 1}, c.points, c.count);
    EXPECT_EQ(title::pickup_glow_core_batch.used, 4 * c.lines);
  }
}

// A list's points are placed as each line's ends always were (scaled, turned by the double
// sine and cosine rounded to float, moved, in that order) and written as those lines one by one;
// long lists are placed in parts.
TEST_F(WideLines, SegmentListsWriteTheBytesOfTheirPlacedLinesOneByOne) {
  std::vector<Point2> ring;  // 70 points: more lines than one part places
  for (int i = 0; i < 70; ++i) {
    ring.push_back({7.3f * std::cos(0.37f * i), 5.1f * std::sin(0.53f * i)});
  }
  const std::vector<Point2> star = {{0, -7}, {6.06f, 3.5f}, {6.06f, 3.5f}, {-6.06f, 3.5f},
                                    {-6.06f, 3.5f}, {0, -7}, {0, 0}, {0, 0}, {2.6f, 1.5f}};
  struct Case {
    const char* name;
    const std::vector<Point2>* points;
    Point2 at;
    float angle;
    Point2 scale;
    Vec4 colour;
  };
  const Case cases[] = {
      {"odd list, unturned", &star, {0, 0}, 0.0f, {1, 1}, {1, 1, 1, 1}},
      {"turned, uneven scale", &star, {-312.25f, 177.5f}, 2.7182817f, {0.8f, 1.25f},
       {0.2f, 0.9f, 0.4f, 0.75f}},
      {"many turns, mirrored", &star, {1000.125f, -0.5f}, -41.3f, {-1.5f, 1.5f}, {1, 0, 0, 1}},
      {"long list", &ring, {55.5f, -66.25f}, 1.1f, {1.1f, 0.95f}, {0.5f, 0.5f, 1, 0.5f}},
  };
  using Segments = void (*)(const Point2&, float, const Point2&, const Vec4&, const Point2*,
                            int32_t);
  using Line = void (*)(const Vec4&, const Vec4&, const Vec4&, float);
  struct Pair {
    Segments segments;
    Line line;
    const QuadBatch* core;
    const QuadBatch* halo;
  };
  const Pair pairs[] = {
      {title::draw_segments_glow, title::draw_glow_line, &title::object_glow_core_batch,
       &title::object_glow_halo_batch},
      {title::draw_segments_glow_b, title::draw_glow_line_b, &title::pickup_glow_core_batch,
       &title::pickup_glow_halo_batch}};
  auto bytes = [](const QuadBatch& b) {
    const auto* v = reinterpret_cast<const unsigned char*>(b.chunk_data);
    return std::vector<unsigned char>(v, v + b.used * sizeof(LineVertex));
  };
  for (const Pair& pair : pairs) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      const std::vector<Point2>& p = *c.points;
      Reopen();
      const auto s = static_cast<float>(std::sin(static_cast<double>(c.angle)));
      const auto k = static_cast<float>(std::cos(static_cast<double>(c.angle)));
      auto place = [&](const Point2& q) {
        return Vec4{c.at.x + c.scale.x * k * q.x - c.scale.y * s * q.y,
                    c.at.y + c.scale.x * s * q.x + c.scale.y * k * q.y, title::kLevelLow,
                    title::kLevelHigh};
      };
      for (size_t i = 0; i + 1 < p.size(); i += 2) {
        pair.line(place(p[i]), place(p[i + 1]), c.colour, title::kLevelHigh);
      }
      const std::vector<unsigned char> core = bytes(*pair.core), halo = bytes(*pair.halo);
      Reopen();
      pair.segments(c.at, c.angle, c.scale, c.colour, p.data(), static_cast<int32_t>(p.size()));
      EXPECT_EQ(bytes(*pair.core), core);
      EXPECT_EQ(bytes(*pair.halo), halo);
    }
  }
}

// The turn of an angle drawn before is remembered: whatever angles came between (many more
// than are remembered, so they push each other out), a -0 and a +0, a NaN or an angle just an
// ulp away, every draw writes what one turned by the angle's own sine and cosine writes.
TEST_F(WideLines, SegmentListsTurnedByAnAngleSeenBeforeAreTurnedTheSame) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  std::vector<float> angles = {0.0f, -0.0f, 0.0f, nan, 1.5f, std::nextafter(1.5f, 2.0f), 1.5f,
                               -0.0f, nan, 3.1415927f, -3.1415927f, 3.1415927f};
  for (int i = 0; i < 1200; ++i) angles.push_back(0.0131f * static_cast<float>(i * 37 % 600) - 4);
  for (int i = 0; i < 1200; ++i) angles.push_back(angles[static_cast<size_t>(i * 7 % 1212)]);
  const Point2 points[4] = {{3, -1}, {-2.5f, 4}, {0.75f, 0.25f}, {-6, -6}};
  const Point2 at{-41.5f, 12.25f}, scale{1.25f, 0.8f};
  const Vec4 colour{0.3f, 0.6f, 0.9f, 1};
  auto bytes = [](const QuadBatch& b) {
    const auto* v = reinterpret_cast<const unsigned char*>(b.chunk_data);
    return std::vector<unsigned char>(v, v + b.used * sizeof(LineVertex));
  };
  int differ = 0;
  for (size_t n = 0; n < angles.size() && differ < 4; ++n) {
    const float angle = angles[n];
    Reopen();
    const auto s = static_cast<float>(std::sin(static_cast<double>(angle)));
    const auto k = static_cast<float>(std::cos(static_cast<double>(angle)));
    auto place = [&](const Point2& q) {
      return Vec4{at.x + scale.x * k * q.x - scale.y * s * q.y,
                  at.y + scale.x * s * q.x + scale.y * k * q.y, title::kLevelLow,
                  title::kLevelHigh};
    };
    title::draw_glow_line(place(points[0]), place(points[1]), colour, title::kLevelHigh);
    title::draw_glow_line(place(points[2]), place(points[3]), colour, title::kLevelHigh);
    const std::vector<unsigned char> core = bytes(title::object_glow_core_batch);
    Reopen();
    title::draw_segments_glow(at, angle, scale, colour, points, 4);
    if (bytes(title::object_glow_core_batch) != core) {
      ++differ;
      ADD_FAILURE() << "angle " << n << " (" << angle << ") turned otherwise";
    }
  }
}

TEST_F(WideLines, SegmentListsScaleThenTurnThenMove) {
  // (1, 0) scaled by (2, 3) is (2, 0), turned a quarter is (0, 2); (0, 1) becomes (0, 3), then
  // (-3, 0); both are moved by (10, 20). The glow line's core starts and ends on its points.
  const Point2 points[2] = {{1, 0}, {0, 1}};
  title::draw_segments_glow({10, 20}, 1.5707963f, {2, 3}, {1, 1, 1, 1}, points, 2);
  const LineVertex* v = Vertices(title::object_glow_core_batch);
  EXPECT_NEAR((v[0].x + v[1].x) / 2, 10.0f, 1e-4f);
  EXPECT_NEAR((v[0].y + v[1].y) / 2, 22.0f, 1e-4f);
  EXPECT_NEAR((v[2].x + v[3].x) / 2, 7.0f, 1e-4f);
  EXPECT_NEAR((v[2].y + v[3].y) / 2, 20.0f, 1e-4f);
  EXPECT_EQ(v[0].z, title::kLevelLow);
}

}  // namespace
}  // namespace prismora::test::render

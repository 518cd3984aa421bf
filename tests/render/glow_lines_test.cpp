// Glow-line and glow-sprite geometry, read straight from the batches' chunk memory.
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "render/batch/glow_lines.h"
#include "render/batch/quad_batch.h"
#include "render/device/render_constants.h"
#include "render/batch/vertex_ring.h"

namespace prismora::test::render {
namespace {

using title::LineVertex;
using title::Point2;
using title::QuadBatch;
using title::Vec4;

// The batches open, the half widths set; no device is needed to fill batches.
class GlowLines : public ::testing::Test {
 protected:
  void SetUp() override {
    // The ring comes first and goes last: the batches are opened after it exists, and reset in
    // TearDown before it is destroyed. The batches are globals, so the reset ahead of each begin
    // drops what an earlier test left in them.
    ASSERT_TRUE(title::vertex_ring_create());
    for (QuadBatch* b : title::global_quad_batches) {
      title::quad_batch_reset(*b);
      title::quad_batch_begin(*b);
    }
    title::glow_half_width.value = 2.0f;
    // A different value from the other half width, so a test can tell which of the two tunables a
    // routine read.
    title::pickup_glow_half_width.value = 5.0f;
  }
  void TearDown() override {
    for (QuadBatch* b : title::global_quad_batches) title::quad_batch_reset(*b);
    title::vertex_ring_destroy();
  }
  // Views the batch's current chunk as line vertices. Indices are good only below the batch's used
  // count, and the sprite batch needs its own cast because its vertices have a different layout.
  static const LineVertex* Vertices(const QuadBatch& b) {
    return reinterpret_cast<const LineVertex*>(b.chunk_data);
  }
};

// One row of the vertex table. Colour is left out because it is the same along the whole line; w
// and a change from vertex to vertex.
struct Expected {
  float x, y, z, w, a;
};

TEST_F(GlowLines, HorizontalLineMatchesTheVertexTable) {
  const Vec4 p0{0, 0, 0, 0}, p1{10, 0, 0, 0}, colour{1.0f, 0.5f, 0.25f, 1.0f};
  title::draw_glow_line(p0, p1, colour, 1.0f);
  ASSERT_EQ(title::object_glow_core_batch.used, 4u);
  ASSERT_EQ(title::object_glow_halo_batch.used, 8u);
  // With half width 2, the core quad runs from x 0 to 10 and 2 units to each side. The sign of w
  // marks the side: -1 at y 2 and 1 at y -2.
  const Expected core[4] = {
      {0, 2, 0, -1, 1}, {0, -2, 0, 1, 1}, {10, -2, 0, 1, 1}, {10, 2, 0, -1, 1}};
  // Two quads, one cap per end. Their inner vertices repeat the core's end with alpha 1 and the
  // outer ones lie 2 further along the line with alpha 0, so alpha falls to nothing at x -2 and x
  // 12.
  const Expected halo[8] = {{0, 2, 0, -1, 1},  {0, -2, 0, 1, 1},  {-2, -2, 0, 1, 0},
                            {-2, 2, 0, -1, 0}, {10, 2, 0, -1, 1}, {10, -2, 0, 1, 1},
                            {12, -2, 0, 1, 0}, {12, 2, 0, -1, 0}};
  auto check = [&](const LineVertex* v, const Expected* e, int n, const char* what) {
    for (int i = 0; i < n; ++i) {
      SCOPED_TRACE(::testing::Message() << what << " vertex " << i);
      EXPECT_NEAR(v[i].x, e[i].x, 1e-4f);
      EXPECT_NEAR(v[i].y, e[i].y, 1e-4f);
      EXPECT_EQ(v[i].z, e[i].z);
      EXPECT_EQ(v[i].w, e[i].w);
      EXPECT_EQ(v[i].a, e[i].a);
      EXPECT_EQ(v[i].r, 1.0f * title::kGlowColourScale);
      EXPECT_EQ(v[i].g, 0.5f * title::kGlowColourScale);
      EXPECT_EQ(v[i].b, 0.25f * title::kGlowColourScale);
    }
  };
  check(Vertices(title::object_glow_core_batch), core, 4, "core");
  check(Vertices(title::object_glow_halo_batch), halo, 8, "halo");
}

// The line runs along z, so it has no direction in x and y to take a perpendicular from; the quads
// collapse to x 0. Vertices 2 and 6 are outer cap vertices, at 0 - 2 and 10 + 2.
TEST_F(GlowLines, CapsFollowTheLineInDepth) {
  title::draw_glow_line({0, 0, 0, 0}, {0, 0, 10, 0}, {1, 1, 1, 1}, 1.0f);
  const LineVertex* h = Vertices(title::object_glow_halo_batch);
  // No extent across the line, but the caps reach H beyond each end along z.
  EXPECT_NEAR(h[2].z, -2.0f, 1e-4f);
  EXPECT_NEAR(h[6].z, 12.0f, 1e-4f);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(h[i].x, 0.0f);
}

TEST_F(GlowLines, ZeroLengthLineStaysFiniteOnItsPoint) {
  // Both ends are the same, so there is no direction to normalise. Dividing by the zero length
  // would give NaN, which fails these comparisons because it equals nothing, so the vertices must
  // fall exactly on the point.
  title::draw_glow_line({3, 4, 5, 0}, {3, 4, 5, 0}, {1, 1, 1, 1}, 1.0f);
  for (const QuadBatch* b : {&title::object_glow_core_batch, &title::object_glow_halo_batch}) {
    const LineVertex* v = Vertices(*b);
    for (uint32_t i = 0; i < b->used; ++i) {
      EXPECT_EQ(v[i].x, 3.0f);
      EXPECT_EQ(v[i].y, 4.0f);
      EXPECT_EQ(v[i].z, 5.0f);
      EXPECT_TRUE(std::isfinite(v[i].r));
    }
  }
}

TEST_F(GlowLines, AlphaZeroGivesZeroColour) {
  title::draw_glow_line({0, 0, 0, 0}, {5, 5, 0, 0}, {1, 0.5f, 0.25f, 0}, 1.0f);
  for (const QuadBatch* b : {&title::object_glow_core_batch, &title::object_glow_halo_batch}) {
    const LineVertex* v = Vertices(*b);
    for (uint32_t i = 0; i < b->used; ++i) {
      EXPECT_EQ(v[i].r, 0.0f);
      EXPECT_EQ(v[i].g, 0.0f);
      EXPECT_EQ(v[i].b, 0.0f);
    }
  }
}

// Every variant writes only its own pair, with its half width and colour constant.
TEST_F(GlowLines, EachVariantFillsItsOwnPair) {
  using OneColour = void (*)(const Vec4&, const Vec4&, const Vec4&, float);
  using TwoColour = void (*)(const Vec4&, const Vec4&, const Vec4&, const Vec4&);
  // One of the two function pointers is set for each variant. The one-colour form takes a cap
  // factor; the two-colour form takes a colour for each end instead.
  struct Case {
    const char* name;
    OneColour one;
    TwoColour two;
    QuadBatch* core;
    QuadBatch* halo;
    float half_width;
    float colour_scale;
  };
  // Half width 5 appears at b alone and kColourScale at f alone, so a routine that reads the wrong
  // tunable or constant fails here.
  const Case cases[] = {
      {"a", title::draw_glow_line, nullptr, &title::object_glow_core_batch,
       &title::object_glow_halo_batch, 2.0f, title::kGlowColourScale},
      {"b", title::draw_glow_line_b, nullptr, &title::pickup_glow_core_batch,
       &title::pickup_glow_halo_batch, 5.0f, title::kGlowColourScale},
      {"c", nullptr, title::draw_glow_line_c, &title::scene_glow_core_batch,
       &title::scene_glow_halo_batch, 2.0f, title::kGlowColourScale},
      {"d", nullptr, title::draw_glow_line_d, &title::debris_glow_core_batch,
       &title::debris_glow_halo_batch, 2.0f, title::kGlowColourScale},
      {"e", title::draw_glow_line_e, nullptr, &title::frontend_glow_core_batch,
       &title::frontend_glow_halo_batch, 2.0f, title::kGlowColourScale},
      {"f", title::draw_glow_line_f, nullptr, &title::text_line_core_batch,
       &title::text_line_halo_batch, 2.0f, title::kColourScale},
  };
  // The second colour shares no channel with the first, so the r and b of a vertex tell which
  // end's colour it got.
  const Vec4 p0{0, 0, 0, 0}, p1{10, 0, 0, 0}, red{1, 0, 0, 1}, blue{0, 0, 1, 0.5f};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (QuadBatch* b : title::global_quad_batches) {
      title::quad_batch_reset(*b);
      title::quad_batch_begin(*b);
    }
    if (c.one != nullptr) {
      c.one(p0, p1, red, 3.0f);
    } else {
      c.two(p0, p1, red, blue);
    }
    for (QuadBatch* b : title::global_quad_batches) {
      const uint32_t expected = b == c.core ? 4u : b == c.halo ? 8u : 0u;
      EXPECT_EQ(b->used, expected) << b->name;
    }
    const LineVertex* core = Vertices(*c.core);
    const LineVertex* halo = Vertices(*c.halo);
    EXPECT_NEAR(core[0].y, c.half_width, 1e-4f);
    // The cap reaches H x cap factor back, or H for the two-colour forms.
    const float cap = c.one != nullptr ? c.half_width * 3.0f : c.half_width;
    // A cap factor of 3 moves the outer vertices to -6 and 16 for half width 2, and to -15 and 25
    // for half width 5; the two-colour forms reach -2 and 12.
    EXPECT_NEAR(halo[2].x, -cap, 1e-4f);
    EXPECT_NEAR(halo[6].x, 10.0f + cap, 1e-4f);
    const float red_r = c.colour_scale;
    // Blue 1 at alpha 0.5 gives half the scale at the far end. With one colour the far end stays
    // red and has no blue.
    const float end_b = c.two != nullptr ? 0.5f * title::kGlowColourScale : 0.0f;
    const float end_r = c.two != nullptr ? 0.0f : red_r;
    for (int i : {0, 1}) EXPECT_EQ(core[i].r, red_r) << "core " << i;
    for (int i : {2, 3}) {
      EXPECT_EQ(core[i].r, end_r) << "core " << i;
      EXPECT_EQ(core[i].b, end_b) << "core " << i;
    }
    for (int i = 0; i < 4; ++i) EXPECT_EQ(halo[i].r, red_r) << "halo " << i;
    for (int i = 4; i < 8; ++i) {
      EXPECT_EQ(halo[i].r, end_r) << "halo " << i;
      EXPECT_EQ(halo[i].b, end_b) << "halo " << i;
    }
  }
}

// A list routine and the line routine of its pair. The flat lists take z kLevelLow ends and one
// colour; the others any ends and a colour per line.
struct ListDrawer {
  const char* name;
  // Exactly one of flat and list is set, and DrawAsList chooses by which. The line routine is the
  // reference that the list's output is compared with.
  void (*flat)(const Point2*, int32_t, const Vec4&, float);
  void (*list)(const Vec4*, const Vec4*, int32_t, float);
  void (*line)(const Vec4&, const Vec4&, const Vec4&, float);
  QuadBatch* core;
  QuadBatch* halo;
};
// Order matters: ListsWithoutRoomFallWhereTheirLinesWould picks entries 1 and 2 by index to get
// one flat routine and one with a colour per line.
const ListDrawer kDrawers[] = {
    {"flat, object pair", title::draw_glow_lines, nullptr, title::draw_glow_line,
     &title::object_glow_core_batch, &title::object_glow_halo_batch},
    {"flat, pickup pair", title::draw_glow_lines_b, nullptr, title::draw_glow_line_b,
     &title::pickup_glow_core_batch, &title::pickup_glow_halo_batch},
    {"object pair", nullptr, title::draw_glow_line_list, title::draw_glow_line,
     &title::object_glow_core_batch, &title::object_glow_halo_batch},
    {"front-end pair", nullptr, title::draw_glow_line_list_e, title::draw_glow_line_e,
     &title::frontend_glow_core_batch, &title::frontend_glow_halo_batch},
};

// A list: ends in pairs, and one colour for every line or one per line.
struct LineList {
  std::vector<Vec4> ends;
  std::vector<Vec4> colours;
  float cap_factor = 1.0f;
  // Tells whether the flat routines can draw this list: they take x and y alone, with one colour.
  // Depth is compared by bits because -0.0f equals 0.0f by value, yet the flat routines supply
  // kLevelLow themselves, and a different sign bit would fail the byte comparison.
  bool flat() const {
    if (colours.size() != 1) return false;
    for (const Vec4& e : ends) {
      if (std::bit_cast<uint32_t>(e.z) != std::bit_cast<uint32_t>(title::kLevelLow)) return false;
    }
    return true;
  }
  int32_t lines() const { return static_cast<int32_t>(ends.size() / 2); }
  // A single colour serves every line; otherwise line k has its own, so colours must hold one
  // entry or one per line.
  const Vec4& colour(size_t k) const { return colours[colours.size() == 1 ? 0 : k]; }
};

void DrawOneByOne(const ListDrawer& d, const LineList& l) {
  for (int32_t k = 0; k < l.lines(); ++k) {
    d.line(l.ends[2 * k], l.ends[2 * k + 1], l.colour(k), l.cap_factor);
  }
}

void DrawAsList(const ListDrawer& d, const LineList& l) {
  if (d.flat != nullptr) {
    std::vector<Point2> ends;
    // Depth is dropped here, which is right only for lists whose ends lie at kLevelLow.
    for (const Vec4& e : l.ends) ends.push_back({e.x, e.y});
    d.flat(ends.data(), l.lines(), l.colours[0], l.cap_factor);
    return;
  }
  std::vector<Vec4> colours;
  for (int32_t k = 0; k < l.lines(); ++k) colours.push_back(l.colour(k));
  d.list(l.ends.data(), colours.data(), l.lines(), l.cap_factor);
}

// Empties and reopens the batches so that the two passes of a comparison start from the same
// state.
void ReopenAll() {
  for (QuadBatch* b : title::global_quad_batches) {
    title::quad_batch_reset(*b);
    title::quad_batch_begin(*b);
  }
}

// What a batch holds: its chunks' counts, and the bytes of its open chunk past the first
// `filled` vertices of its first chunk (put there by the test, not drawn).
struct Held {
  uint32_t chunk_count = 0;
  uint32_t used = 0;
  std::vector<unsigned char> bytes;
};
Held HeldBy(const QuadBatch& b, uint32_t filled = 0) {
  Held h{b.chunk_count, b.used, {}};
  const uint32_t from = b.chunk_count == 1 ? filled : 0;
  if (b.chunk_data != nullptr && b.used > from) {
    h.bytes.assign(b.chunk_data + from * sizeof(LineVertex),
                   b.chunk_data + b.used * sizeof(LineVertex));
  }
  return h;
}
// The same floats by their bits, so a -0 or an ulp apart fails; only a NaN matches any NaN
// (which operand's NaN a product keeps is the compiler's choice).
void ExpectSameBytes(const Held& list, const Held& lines, const char* what) {
  EXPECT_EQ(list.chunk_count, lines.chunk_count) << what;
  // Stops the comparison on a mismatch, since the loop uses one index for both byte vectors. The
  // ASSERT returns from this helper; the calling test goes on.
  ASSERT_EQ(list.used, lines.used) << what;
  int differ = 0;
  for (size_t i = 0; i < list.bytes.size(); i += sizeof(float)) {
    uint32_t a, b;
    std::memcpy(&a, &list.bytes[i], sizeof a);
    std::memcpy(&b, &lines.bytes[i], sizeof b);
    const bool both_nan =
        std::isnan(std::bit_cast<float>(a)) && std::isnan(std::bit_cast<float>(b));
    // The increment comes last, so it counts real differences alone; the first four are printed
    // and the rest show in the total.
    if (a != b && !both_nan && ++differ <= 4) {
      // A LineVertex is eight floats, 32 bytes, so byte 100 is reported as vertex 3, float 1, its
      // y.
      ADD_FAILURE() << what << " vertex " << i / sizeof(LineVertex) << " float "
                    << i % sizeof(LineVertex) / sizeof(float) << ": " << std::bit_cast<float>(a)
                    << " against " << std::bit_cast<float>(b);
    }
  }
  EXPECT_EQ(differ, 0) << what;
}

struct ListCase {
  const char* name;
  LineList list;
};
// Lists whose bytes are held to their lines drawn one by one.
std::vector<ListCase> ListCases() {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float z = title::kLevelLow, w = title::kLevelHigh;
  // The order is relied on: TwoColourListsWriteTheirLinesOrNothing takes entry 2 for its three
  // lines. Lists with more than one colour, or with ends off kLevelLow, reach the list routines
  // but are skipped for the flat ones.
  return {
      {"one level line", {{{0, 0, z, w}, {10, 0, z, w}}, {{1, 0.5f, 0.25f, 1}}}},
      {"a turned diamond, shared corners",
       {{{3.1f, -4.7f, z, w}, {9.2f, 1.3f, z, w}, {9.2f, 1.3f, z, w}, {2.9f, 7.6f, z, w},
         {2.9f, 7.6f, z, w}, {-3.3f, 1.4f, z, w}, {-3.3f, 1.4f, z, w}, {3.1f, -4.7f, z, w}},
        {{0.3f, 0.9f, 0.7f, 0.8f}}}},
      {"zero-length line between two others",
       {{{-1, -1, z, w}, {1, 2, z, w}, {5.5f, 5.5f, z, w}, {5.5f, 5.5f, z, w},
         {0.125f, -7, z, w}, {3, 3.75f, z, w}},
        {{1, 1, 1, 1}}}},
      {"far from the origin, long caps",
       {{{12345.678f, -9876.5f, z, w}, {12351.2f, -9870.25f, z, w}}, {{2, 1, 0.5f, 0.5f}}, 2.5f}},
      {"shorter than the length epsilon", {{{1, 1, z, w}, {1.0000001f, 1, z, w}}, {{1, 1, 1, 1}}}},
      {"blanked colour",
       {{{0, 0, z, w}, {4, 3, z, w}, {4, 3, z, w}, {-2, 6, z, w}}, {{0, 0, 0, 0}}}},
      {"a NaN end", {{{0, 0, z, w}, {nan, 1, z, w}, {2, 2, z, w}, {3, 4, z, w}}, {{1, 1, 1, 1}}}},
      {"out of the plane, a colour per line",
       {{{0, 0, 0, 1}, {3, 4, 5, 1}, {1, 1, -2, 0}, {1, 1, 6, 0}, {2, -3, 0.5f, 1},
         {7, 1, 0.5f, 1}},
        {{1, 0, 0, 1}, {0, 1, 0, 0.5f}, {0.2f, 0.4f, 0.8f, 0.25f}},
        0.75f}},
      {"at a -0 depth", {{{0, 0, -0.0f, 1}, {4, 4, -0.0f, 1}}, {{1, 1, 1, 1}}}},
  };
}

TEST_F(GlowLines, ListsWriteTheBytesOfTheirLinesDrawnOneByOne) {
  for (const ListDrawer& d : kDrawers) {
    for (const ListCase& c : ListCases()) {
      if (d.flat != nullptr && !c.list.flat()) continue;
      SCOPED_TRACE(::testing::Message() << d.name << ", " << c.name);
      ReopenAll();
      DrawOneByOne(d, c.list);
      // Held copies the bytes, which is needed because the batches are reopened and written again
      // before the comparison.
      const Held core = HeldBy(*d.core), halo = HeldBy(*d.halo);
      ReopenAll();
      DrawAsList(d, c.list);
      ExpectSameBytes(HeldBy(*d.core), core, "core");
      ExpectSameBytes(HeldBy(*d.halo), halo, "halo");
    }
  }
}

// A list that does not fit whole goes where its lines would: a fresh chunk opened between two
// lines, or nothing into a closed batch.
TEST_F(GlowLines, ListsWithoutRoomFallWhereTheirLinesWould) {
  const LineList list = {{{0, 0, 0, 1}, {3, 4, 0, 1}, {3, 4, 0, 1}, {-1, 7, 0, 1}, {-1, 7, 0, 1},
                          {0, 0, 0, 1}},
                         {{0.5f, 1, 0.25f, 1}}};
  struct Case {
    const char* name;
    uint32_t core_room;  // vertices left in the core chunk (0: closed)
    uint32_t halo_room;
  };
  const Case cases[] = {
      {"room for exactly the list", 12, 24},
      {"core room for one line and a half", 6, 24},
      {"halo room for two lines", 12, 16},
      {"core batch closed", 0, 24},
      {"halo batch closed", 12, 0},
  };
  // Fills the chunks to the case's room; returns where the next core and halo vertices go.
  auto prepare = [](const ListDrawer& d, const Case& c) {
    ReopenAll();
    std::vector<LineVertex*> next;
    for (auto [batch, room] : {std::pair{d.core, c.core_room}, {d.halo, c.halo_room}}) {
      // The reserved vertices are padding that the test leaves unwritten; they bring the chunk
      // down to exactly the wanted room.
      LineVertex* filled = title::quad_batch_reserve(*batch, title::kLineChunkLimit - room);
      next.push_back(filled + title::kLineChunkLimit - room);
      if (room == 0) title::quad_batch_end(*batch);
    }
    return next;
  };
  for (const ListDrawer& d : {kDrawers[1], kDrawers[2]}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << d.name << ", " << c.name);
      std::vector<LineVertex*> tail = prepare(d, c);
      const uint32_t core_filled = title::kLineChunkLimit - c.core_room;
      const uint32_t halo_filled = title::kLineChunkLimit - c.halo_room;
      DrawOneByOne(d, list);
      const Held core = HeldBy(*d.core, core_filled), halo = HeldBy(*d.halo, halo_filled);
      // The whole lines the first chunks took (a closed chunk's memory stays readable).
      const size_t core_tail = c.core_room / 4 * 4 * sizeof(LineVertex);
      const size_t halo_tail = c.halo_room / 8 * 8 * sizeof(LineVertex);
      auto bytes = [](const LineVertex* from, size_t n) {
        const auto* first = reinterpret_cast<const unsigned char*>(from);
        return std::vector<unsigned char>(first, first + n);
      };
      // Copied before the second prepare, which resets the batches and may hand out the same
      // memory again.
      const std::vector<unsigned char> core_first = bytes(tail[0], core_tail);
      const std::vector<unsigned char> halo_first = bytes(tail[1], halo_tail);
      tail = prepare(d, c);
      DrawAsList(d, list);
      ExpectSameBytes(HeldBy(*d.core, core_filled), core, "core");
      ExpectSameBytes(HeldBy(*d.halo, halo_filled), halo, "halo");
      if (core_tail > 0) {
        EXPECT_EQ(std::memcmp(tail[0], core_first.data(), core_tail), 0);
      }
      if (halo_tail > 0) {
        EXPECT_EQ(std::memcmp(tail[1], halo_first.data(), halo_tail), 0);
      }
    }
  }
}

// The debris pair's two-colour list: the bytes of draw_glow_line_d line by line when both open
// chunks take every line, and nothing at all (false) when either falls short or is closed, so
// the caller's lines still go where they would.
TEST_F(GlowLines, TwoColourListsWriteTheirLinesOrNothing) {
  // Interleaves two colours per line, start at 2k and end at 2k + 1. The end colour is mixed from
  // the first so that swapped or repeated ends show: (1, 0.5, 0.25, 1) becomes (0.25, 0.5, 0.5,
  // 0.75).
  auto two_colours = [](const LineList& l) {
    std::vector<Vec4> colours;
    for (int32_t k = 0; k < l.lines(); ++k) {
      const Vec4& c = l.colour(static_cast<size_t>(k));
      colours.push_back(c);
      colours.push_back({c.z, c.x * 0.5f, c.y, c.w * 0.75f});
    }
    return colours;
  };
  for (const ListCase& c : ListCases()) {
    SCOPED_TRACE(c.name);
    const std::vector<Vec4> colours = two_colours(c.list);
    ReopenAll();
    for (int32_t k = 0; k < c.list.lines(); ++k) {
      title::draw_glow_line_d(c.list.ends[2 * k], c.list.ends[2 * k + 1], colours[2 * k],
                              colours[2 * k + 1]);
    }
    const Held core = HeldBy(title::debris_glow_core_batch);
    const Held halo = HeldBy(title::debris_glow_halo_batch);
    ReopenAll();
    // Freshly opened chunks have room for these short lists, so the call must report true. The
    // lists' cap factors play no part, as neither routine takes one.
    EXPECT_TRUE(title::draw_glow_line_pairs_d(c.list.ends.data(), colours.data(), c.list.lines()));
    ExpectSameBytes(HeldBy(title::debris_glow_core_batch), core, "core");
    ExpectSameBytes(HeldBy(title::debris_glow_halo_batch), halo, "halo");
  }
  const LineList three = ListCases()[2].list;
  const std::vector<Vec4> colours = two_colours(three);
  struct Short {
    const char* name;
    uint32_t core_room;  // vertices left in the core chunk (0: closed)
    uint32_t halo_room;
    bool listed;
  };
  const Short cases[] = {
      {"room for exactly the list", 12, 24, true},
      {"core one vertex short", 11, 24, false},
      {"halo one vertex short", 12, 23, false},
      {"core batch closed", 0, 24, false},
      {"halo batch closed", 12, 0, false},
  };
  for (const Short& c : cases) {
    SCOPED_TRACE(c.name);
    ReopenAll();
    for (auto [batch, room] : {std::pair{&title::debris_glow_core_batch, c.core_room},
                               {&title::debris_glow_halo_batch, c.halo_room}}) {
      title::quad_batch_reserve(*batch, title::kLineChunkLimit - room);
      if (room == 0) title::quad_batch_end(*batch);
    }
    // The state just before the call is the reference: a refused list must leave counts and bytes
    // as they were, with the test's filling included.
    const Held core = HeldBy(title::debris_glow_core_batch);
    const Held halo = HeldBy(title::debris_glow_halo_batch);
    EXPECT_EQ(title::draw_glow_line_pairs_d(three.ends.data(), colours.data(), three.lines()),
              c.listed);
    if (!c.listed) {
      ExpectSameBytes(HeldBy(title::debris_glow_core_batch), core, "core");
      ExpectSameBytes(HeldBy(title::debris_glow_halo_batch), halo, "halo");
    } else {
      EXPECT_EQ(title::debris_glow_core_batch.used, title::kLineChunkLimit);
      EXPECT_EQ(title::debris_glow_halo_batch.used, title::kLineChunkLimit);
    }
  }
}

TEST_F(GlowLines, SpriteIsASquareWithItsTextureOnceAndIgnoresAlpha) {
  // The z of 99 has no place in a sprite vertex, and alpha 0 does not darken the colour as it does
  // for lines. The corners are 10 and 20 plus or minus 3, from (7, 17) to (13, 23).
  title::draw_glow_sprite({10, 20, 99, 0}, {1, 0.5f, 0.25f, 0}, 3.0f);
  ASSERT_EQ(title::glow_sprite_batch.used, 4u);
  const auto* v = reinterpret_cast<const title::SpriteVertex*>(title::glow_sprite_batch.chunk_data);
  const float expected[4][4] = {{7, 17, 0, 0}, {13, 17, 1, 0}, {13, 23, 1, 1}, {7, 23, 0, 1}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(v[i].x, expected[i][0]);
    EXPECT_EQ(v[i].y, expected[i][1]);
    EXPECT_EQ(v[i].u, expected[i][2]);
    EXPECT_EQ(v[i].v, expected[i][3]);
    EXPECT_EQ(v[i].r, 1.0f * title::kSpriteColourScale);
    EXPECT_EQ(v[i].g, 0.5f * title::kSpriteColourScale);
    EXPECT_EQ(v[i].b, 0.25f * title::kSpriteColourScale);
  }
}

TEST_F(GlowLines, ClosedBatchesTakeNoVertices) {
  title::quad_batch_end(title::object_glow_core_batch);
  // The line is dropped from the closed core batch while the halo still gets its 8 vertices, so
  // closing one batch of a pair does not hold back the other.
  title::draw_glow_line({0, 0, 0, 0}, {1, 0, 0, 0}, {1, 1, 1, 1}, 1.0f);
  EXPECT_EQ(title::object_glow_core_batch.chunks[0].vertex_count, 0u);
  EXPECT_EQ(title::object_glow_halo_batch.used, 8u);  // its pair still open
}

}  // namespace
}  // namespace prismora::test::render

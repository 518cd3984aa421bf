// The mode-4 edge markers: the lead player's column and row (clamped), the four edge tests with
// a corner counting twice, lighting then clearing at the goal, the cues from the 25th count on,
// the two awards, the gates (multiplayer, other modes, both awards held), and the lines drawn.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "audio/cues/cue_ids.h"
#include "objects/arena_edge_markers.h"
#include "objects/flow_calls.h"
#include "objects/flow_object_services.h"
#include "tests/game/attractor_fixtures.h"
#include "tests/game/batch_fixtures.h"
#include "world/arena.h"

namespace prismora::test {
namespace {

using title::Point2;

// What the flow answers the markers: the awards the session owner holds and whether a game shows.
struct SessionAnswers {
  uint32_t owner_awards = 0;
  bool game_shown = true;
};
// The installed lambdas capture nothing and read this global, so a test changes an answer between
// two checks without installing them again.
SessionAnswers answers;

// Sets up a mode-4 world with known numbers. The extents are measured from the centre, so the
// arena is 960 by 640 units: 30 columns and 20 rows, each 32 units wide. The markers, their count
// and the flow calls are globals, so they are set before each test and reset after it.
class EdgeMarkers : public WaveWorld {
 protected:
  void SetUp() override {
    WaveWorld::SetUp();
    title::game_state.game_mode = title::kGameModeEdges;
    title::arena_extent_x = 480.0f;
    title::arena_extent_y = 320.0f;
    // The goal the tables below are built on: the first award is due at a count of 50, the second
    // at twice that, 100.
    title::edge_marker_threshold = 50;
    title::arena_edge_markers_reset();
    answers = SessionAnswers{};
    title::flow_calls().owner_awards = [] { return answers.owner_awards; };
    title::flow_calls().game_shown = [] { return answers.game_shown; };
  }
  void TearDown() override {
    title::flow_calls_reset();
    title::arena_edge_markers_reset();
    WaveWorld::TearDown();
  }
  // Lights `n` markers along the top edge, one check each, without the player's help.
  static void LightTop(int n) {
    // Writes the markers and the count directly. The count grows by n even where a marker was lit
    // already, so callers reset first, and n must stay within the top edge's 30 markers.
    for (int i = 0; i < n; ++i) title::edge_markers_top[i] = 1;
    title::edge_marker_count += n;
  }
  // A marker holds 0 or 1, so the sum over the four edges is the number lit.
  static int Lit() {
    int n = 0;
    for (uint8_t m : title::edge_markers_top) n += m;
    for (uint8_t m : title::edge_markers_bottom) n += m;
    for (uint8_t m : title::edge_markers_left) n += m;
    for (uint8_t m : title::edge_markers_right) n += m;
    return n;
  }
};

TEST_F(EdgeMarkers, ColumnsAndRowsSpanTheArenaAndClampOutsideIt) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* what;
    float x, y;
    int32_t column, row;
  };
  // The centre is (0 + 480) / 32 = 15 across and (0 + 320) / 32 = 10 down. The far corner would
  // give 30 and 20, one past the end, and is clamped to 29 and 19. Not a number must land on 0 as
  // well, since the result is used as an index.
  const Case cases[] = {
      {"the top-left corner", -480.0f, -320.0f, 0, 0},
      {"the centre", 0.0f, 0.0f, 15, 10},
      {"just inside the far corner", 479.0f, 319.0f, 29, 19},
      {"on the far corner", 480.0f, 320.0f, 29, 19},
      {"far beyond", 1e9f, 1e9f, 29, 19},
      {"far before", -1e9f, -1e9f, 0, 0},
      {"not a number", nan, nan, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(title::edge_marker_column(c.x), c.column);
    EXPECT_EQ(title::edge_marker_row(c.y), c.row);
  }
}

TEST_F(EdgeMarkers, TheLeadPlayerLightsTheMarkersOfTheEdgesItTouches) {
  struct Case {
    const char* what;
    Point2 at;
    int top, bottom, left, right;
  };
  // The player's radius is 10: it touches an edge from 13 units (with the margin).
  const Case cases[] = {
      {"the middle: nothing", {0.0f, 0.0f}, 0, 0, 0, 0},
      {"at the top edge", {0.0f, -310.0f}, 1, 0, 0, 0},
      {"at the bottom edge", {0.0f, 310.0f}, 0, 1, 0, 0},
      {"at the left edge", {-470.0f, 0.0f}, 0, 0, 1, 0},
      {"at the right edge", {470.0f, 0.0f}, 0, 0, 0, 1},
      {"in a corner: two at once", {-470.0f, 310.0f}, 0, 1, 1, 0},
      {"just too far from the edge", {0.0f, -307.0f}, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts dark and with its own player, which is destroyed at the end so that the
    // next case's player takes the lead.
    title::arena_edge_markers_reset();
    FixturePlayer* p = MakePlayer(c.at);
    title::score_achievements_check();
    int top = 0, bottom = 0, left = 0, right = 0;
    for (uint8_t m : title::edge_markers_top) top += m;
    for (uint8_t m : title::edge_markers_bottom) bottom += m;
    for (uint8_t m : title::edge_markers_left) left += m;
    for (uint8_t m : title::edge_markers_right) right += m;
    EXPECT_EQ(top, c.top);
    EXPECT_EQ(bottom, c.bottom);
    EXPECT_EQ(left, c.left);
    EXPECT_EQ(right, c.right);
    // The count grows by one for each marker lit, so the corner case gives 2.
    EXPECT_EQ(title::edge_marker_count, c.top + c.bottom + c.left + c.right);
    // Standing still counts nothing more.
    title::score_achievements_check();
    EXPECT_EQ(title::edge_marker_count, c.top + c.bottom + c.left + c.right);
    p->destroy(true);
  }
}

TEST_F(EdgeMarkers, LightingSoundsFromThe25thCountAndClearingAfterTheGoalWithTheAwards) {
  MakePlayer({0.0f, 310.0f});  // on the bottom edge, column 15
  struct Case {
    const char* what;
    int before;      // count before this frame (markers lit along the top)
    bool lit_below;  // the bottom marker under the player is lit already
    int after;
    std::vector<int32_t> cues;
    std::vector<int32_t> awards;
  };
  // Below the goal a dark marker under the player is lit and counted: 49 becomes 50. From the goal
  // on the rule turns round: a lit marker is cleared and still counted, 50 to 51, while a dark one
  // changes nothing. The awards follow from the count alone, so 0x400 is reported again by each
  // check at 50 or more, and 0x800 joins it at 100.
  const Case cases[] = {
      {"the 24th lighting: silent", 23, false, 24, {}, {}},
      {"the 25th lighting: its cue", 24, false, 25, {title::cue_number(title::kCueEdgeMarkerLit)}, {}},
      {"reaching the goal: the first award", 49, false, 50, {title::cue_number(title::kCueEdgeMarkerLit)},
       {0x400}},
      {"at the goal a lit marker is cleared", 50, true, 51, {title::cue_number(title::kCueEdgeMarkerCleared)},
       {0x400}},
      {"at the goal a dark marker stays dark", 50, false, 50, {}, {0x400}},
      {"clearing to twice the goal: both awards", 99, true, 100,
       {title::cue_number(title::kCueEdgeMarkerCleared)}, {0x400, 0x800}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    title::arena_edge_markers_reset();
    // The top edge has only 30 markers, so higher counts can't be built by lighting it. The count
    // is therefore set by hand on the next line: for 49, 30 markers are lit and the count says 49.
    LightTop(std::min(c.before, 30));
    title::edge_marker_count = c.before;
    title::edge_markers_bottom[15] = c.lit_below ? 1 : 0;
    // Drops what earlier cases recorded, so the cues and awards compared below come from this one
    // check.
    recorder.calls.clear();
    title::score_achievements_check();
    EXPECT_EQ(title::edge_marker_count, c.after);
    EXPECT_EQ(recorder.Cues(), c.cues);
    EXPECT_EQ(recorder.Ids(title::ObjectCall::kAchievement), c.awards);
  }
}

TEST_F(EdgeMarkers, NothingChangesInMultiplayerInOtherModesOrWithBothAwardsHeld) {
  struct Case {
    const char* what;
    int32_t mode;
    uint8_t multiplayer;
    uint32_t held;
    bool counts;
  };
  // Each refused case differs from the first row in one gate only. The held awards are bits: 0xC00
  // is 0x400 and 0x800 together, and one of them alone does not stop the counting.
  const Case cases[] = {
      {"mode 4, single player", 4, 0, 0, true},
      {"the first award held: still counting", 4, 0, 0x400, true},
      {"multiplayer", 4, 1, 0, false},
      {"mode 1", 1, 0, 0, false},
      {"both awards held", 4, 0, 0xC00, false},
  };
  // Ten units from the top edge, so a check that passes the gates counts exactly one.
  MakePlayer({0.0f, -310.0f});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    title::arena_edge_markers_reset();
    title::game_state.game_mode = title::game_mode_from_number(c.mode);
    title::game_state.multiplayer = c.multiplayer;
    answers.owner_awards = c.held;
    title::score_achievements_check();
    EXPECT_EQ(title::edge_marker_count, c.counts ? 1 : 0);
  }
  // Neither SetUp nor TearDown of this fixture writes this flag, so the test puts it back itself.
  title::game_state.multiplayer = 0;
}

// Adds what drawing needs: the vertex ring is made once for the whole suite, the batches are
// opened anew for each test.
class EdgeMarkerLines : public EdgeMarkers {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(title::vertex_ring_create()); }
  static void TearDownTestSuite() { title::vertex_ring_destroy(); }
  void SetUp() override {
    EdgeMarkers::SetUp();
    ReopenBatches();
  }
  void TearDown() override {
    // Undone in the reverse order of SetUp: the batches close before the world goes.
    CloseBatches();
    EdgeMarkers::TearDown();
  }
};

TEST_F(EdgeMarkerLines, TheLitMarkersShowFromThe25thCountWhileTheGameRuns) {
  struct Case {
    const char* what;
    int count;
    bool game_shown;
    uint32_t lines;
  };
  const Case cases[] = {
      {"24 counted: hidden", 24, true, 0},
      {"25 counted: every lit marker", 25, true, 25},
      {"no game shown: hidden", 25, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    title::arena_edge_markers_reset();
    LightTop(c.count);
    answers.game_shown = c.game_shown;
    // The last case expects no lines right after one that drew 25, so each case draws into newly
    // opened batches.
    ReopenBatches();
    title::arena_edge_markers_draw();
    EXPECT_EQ(ObjectGlowLines(), c.lines);
  }
  // Hiding is a matter of drawing only: the 25 markers of the last case are still lit after a draw
  // that showed none.
  EXPECT_EQ(Lit(), 25);
}

}  // namespace
}  // namespace prismora::test

// Kill markers: placed in the kill-marker grid's cell of the kill, gone after one frame.
#include <gtest/gtest.h>

#include "objects/kill_marker.h"
#include "objects/world_alloc.h"
#include "tests/game/object_fixtures.h"

namespace {

using title::KillMarker;
using title::kill_marker_cell_grid;

class KillMarkers : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(title::cell_grids_create()); }
  void TearDown() override {
    title::objects_delete_all();
    EXPECT_TRUE(prismora::test::WorldEmpty());
    // Every marker has left its cell.
    for (int32_t c = 0; c < title::kCellGridCells; ++c) {
      EXPECT_EQ(kill_marker_cell_grid[c].next, &kill_marker_cell_grid[c]) << "cell " << c;
    }
    title::cell_grids_release();
  }
};

TEST_F(KillMarkers, MarkerSitsInTheCellOfTheKillAndLaterOnesAtTheTail) {
  struct Case {
    float x, y;
    int32_t cell;
  };
  for (const Case& c : {Case{-1.0f, -1.0f, 1023}, Case{1024.0f, 1024.0f, 0},
                        Case{40.0f, 70.0f, 65}}) {
    KillMarker* m = title::world_alloc<KillMarker>(title::Point2{c.x, c.y});
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->grid_node.cell, c.cell);
    EXPECT_EQ(kill_marker_cell_grid[c.cell].prev, &m->grid_node);
  }
  KillMarker* first = title::world_alloc<KillMarker>(title::Point2{41.0f, 71.0f});
  KillMarker* second = title::world_alloc<KillMarker>(title::Point2{41.0f, 71.0f});
  EXPECT_EQ(first->grid_node.next, &second->grid_node);
  EXPECT_EQ(kill_marker_cell_grid[65].prev, &second->grid_node);
  EXPECT_EQ(title::object_lists[title::kListKillMarkers].prev, &second->class_node);
}

TEST_F(KillMarkers, AMarkerOfOneFrameIsGoneBeforeTheNextFramesGathering) {
  title::world_alloc<KillMarker>(title::Point2{10.0f, 10.0f});
  title::world_alloc<KillMarker>(title::Point2{500.0f, -200.0f});
  prismora::test::MakeTraced(7);  // an object that is no marker stays
  // Next frame: the markers expire, then the deferred deletion runs.
  title::kill_markers_expire();
  title::kill_markers_expire();  // a second expiry queues nothing twice
  title::objects_delete_deferred();
  const title::ObjectList& markers = title::object_lists[title::kListKillMarkers];
  EXPECT_EQ(markers.next, &markers);
  EXPECT_NE(title::object_lists[0].next, &title::object_lists[0]);
}

}  // namespace

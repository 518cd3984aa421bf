// Lifetime of world objects: the deferred-delete queue, the delete-all walks and the exit
// tear-down of the seventeen lists, including the allocation failure path.
#include <gtest/gtest.h>

#include <algorithm>
#include <new>
#include <vector>

#include "foundation/datamodule/data_handle_pool.h"
#include "foundation/global_construction.h"
#include "objects/cell_grids.h"
#include "objects/entity.h"
#include "objects/kill_marker.h"
#include "objects/object_lists.h"
#include "tests/game/object_fixtures.h"

namespace {

using prismora::test::DestroyTrace;
using prismora::test::MakeTraced;
using prismora::test::TracedObject;
using prismora::test::WorldEmpty;
using title::object_defer_delete;
using title::objects_delete_deferred;

class ObjectLifetime : public ::testing::Test {
 protected:
  void SetUp() override { DestroyTrace().clear(); }
  void TearDown() override {
    title::objects_delete_all();
    EXPECT_TRUE(WorldEmpty());
  }
};

TEST_F(ObjectLifetime, DeferredTwiceIsDestroyedOnce) {
  TracedObject* a = MakeTraced(1);
  object_defer_delete(a);
  object_defer_delete(a);
  EXPECT_TRUE(a->dead());
  objects_delete_deferred();
  EXPECT_EQ(DestroyTrace(), std::vector<int>({1}));
  EXPECT_TRUE(WorldEmpty());
}

TEST_F(ObjectLifetime, QueuedObjectsDieLastQueuedFirst) {
  TracedObject* a = MakeTraced(1);
  TracedObject* b = MakeTraced(2);
  TracedObject* c = MakeTraced(3);
  object_defer_delete(a);
  object_defer_delete(b);
  object_defer_delete(c);
  // Dead objects stay in their lists, in construction order, until the queue is emptied.
  EXPECT_EQ(title::object_lists[0].next->owner, a);
  objects_delete_deferred();
  EXPECT_EQ(DestroyTrace(), std::vector<int>({3, 2, 1}));
}

TEST_F(ObjectLifetime, ObjectQueuedByADestructorDiesInTheSameCall) {
  TracedObject* a = MakeTraced(1);
  TracedObject* b = MakeTraced(2);
  a->defer_on_destroy = b;
  object_defer_delete(a);
  objects_delete_deferred();
  EXPECT_EQ(DestroyTrace(), std::vector<int>({1, 2}));
  EXPECT_TRUE(WorldEmpty());
}

TEST_F(ObjectLifetime, DeleteAllWithAQueueDeletesEachOnce) {
  TracedObject* a = MakeTraced(1, title::kListPickups);
  MakeTraced(2);
  TracedObject* c = MakeTraced(3, title::kListEntities);
  object_defer_delete(c);
  object_defer_delete(a);
  title::objects_delete_all();
  EXPECT_EQ(DestroyTrace(), std::vector<int>({1, 2, 3}));
  EXPECT_TRUE(WorldEmpty());
}

TEST_F(ObjectLifetime, ListCallMembersDeletesFromTheLast) {
  MakeTraced(1, title::kListChainRoots);
  MakeTraced(2);
  MakeTraced(3, title::kListChainRoots);
  title::list_call_members(title::object_lists[title::kListChainRoots]);
  EXPECT_EQ(DestroyTrace(), std::vector<int>({3, 1}));
  EXPECT_EQ(title::object_lists[0].next, title::object_lists[0].prev);  // only object 2 left
}

TEST_F(ObjectLifetime, AFailedAllocationYieldsNullAndLinksNothing) {
  title::world_alloc_inject_failures(1, 1);
  TracedObject* first = MakeTraced(1);
  TracedObject* second = MakeTraced(2);
  TracedObject* third = MakeTraced(3);
  EXPECT_NE(first, nullptr);
  EXPECT_EQ(second, nullptr);
  EXPECT_NE(third, nullptr);
  title::objects_delete_all();
  EXPECT_EQ(DestroyTrace(), std::vector<int>({1, 3}));
}

// One object per list 1..16 (each also in list 0) and one in list 0 alone.
void PopulateEveryList() {
  MakeTraced(0);
  for (int k = title::kObjectListCount - 1; k >= 1; --k) MakeTraced(k, k);
}

TEST_F(ObjectLifetime, ExitTearDownInEitherListOrderDestroysEachOnce) {
  for (const bool forward : {true, false}) {
    SCOPED_TRACE(forward ? "lists 0 to 16" : "lists 16 to 0");
    DestroyTrace().clear();
    PopulateEveryList();
    for (int i = 0; i < title::kObjectListCount; ++i) {
      const int k = forward ? i : title::kObjectListCount - 1 - i;
      title::object_list_exit(&title::object_lists[k]);
    }
    std::vector<int> destroyed = DestroyTrace();
    ASSERT_EQ(destroyed.size(), 17u);
    std::sort(destroyed.begin(), destroyed.end());
    for (int k = 0; k < 17; ++k) EXPECT_EQ(destroyed[k], k);
    EXPECT_TRUE(WorldEmpty());
  }
}

std::vector<int>& ExitSteps() {
  static std::vector<int> steps;
  return steps;
}

TEST_F(ObjectLifetime, ExitSequenceRunsTheEmptyStepThenLists16To0ThenTheExportArrays) {
  const std::vector<title::InitializerBlock> blocks = {title::object_list_initializers()};
  ASSERT_TRUE(title::globals_construct(blocks));
  EXPECT_EQ(title::globals_exit_count(), 19u);
  auto& exports = title::module_export_record();
  // Other tests of this process may have linked shapes into the record: set them aside for the
  // release and put them back, so they neither leak nor vanish for the tests that follow.
  const auto linked_shapes = exports.shapes;
  exports.shapes.data =
      static_cast<title::ExportEntry*>(::operator new(sizeof(title::ExportEntry)));
  exports.shapes.size = exports.shapes.capacity = 1;
  PopulateEveryList();
  ExitSteps().clear();
  title::object_exit_set_trace([](int32_t step) { ExitSteps().push_back(step); });
  title::globals_run_exit_routines();
  title::object_exit_set_trace(nullptr);

  std::vector<int> expected = {title::kExitStepEmpty};
  for (int k = 16; k >= 0; --k) expected.push_back(k);
  expected.push_back(title::kExitStepExportArrays);
  EXPECT_EQ(ExitSteps(), expected);
  // Each object is deleted by the most specific list that holds it.
  std::vector<int> by_list;
  for (int k = 16; k >= 0; --k) by_list.push_back(k);
  EXPECT_EQ(DestroyTrace(), by_list);
  EXPECT_EQ(exports.shapes.data, nullptr);
  EXPECT_EQ(exports.shapes.size, 0u);
  EXPECT_TRUE(WorldEmpty());
  exports.shapes = linked_shapes;
}

// Grid blocks whose release keeps them, filled with a mark, so that a write into a released grid
// shows as a changed byte.
constexpr unsigned char kReleasedMark = 0xA5;
constexpr size_t kGridBytes = sizeof(title::CellGridNode) * title::kCellGridCells;
std::vector<unsigned char*>& KeptBlocks() {
  static std::vector<unsigned char*> blocks;
  return blocks;
}
void* KeepAllocate(size_t bytes) { return ::operator new(bytes); }
void KeepRelease(void* block) {
  std::fill_n(static_cast<unsigned char*>(block), kGridBytes, kReleasedMark);
  KeptBlocks().push_back(static_cast<unsigned char*>(block));
}

TEST_F(ObjectLifetime, ExitReleasesTheCellGridsWithoutTheirMembersWritingIntoThemLater) {
  // The grids' exit routines run before the lists delete their members, and an entity's or a
  // marker's destructor unlinks its cell node. With real blocks a sanitizer build sees any write
  // into freed memory; with kept blocks the mark shows it in every build.
  for (const bool kept : {false, true}) {
    SCOPED_TRACE(kept ? "kept blocks, marked on release" : "real blocks");
    ASSERT_TRUE(kept ? title::cell_grids_create_with(KeepAllocate, KeepRelease)
                     : title::cell_grids_create());
    const std::vector<title::InitializerBlock> blocks = {title::object_list_initializers(),
                                                         title::cell_grid_exit_initializers()};
    ASSERT_TRUE(title::globals_construct(blocks));
    auto& exports = title::module_export_record();
    const auto linked_shapes = exports.shapes;  // set aside from the export arrays' release
    exports.shapes = {};
    // Two entities sharing a cell and one on its own, and a kill marker.
    for (const title::Point2 at : {title::Point2{5.0f, 5.0f}, title::Point2{6.0f, 6.0f},
                                   title::Point2{300.0f, -40.0f}}) {
      ASSERT_NE(title::world_alloc<title::Entity>(at, title::kTypeNone, "FixtureFlat"), nullptr);
    }
    ASSERT_NE(title::world_alloc<title::KillMarker>(title::Point2{5.0f, 5.0f}), nullptr);
    ASSERT_NE(title::entity_cell_grid[title::cell_grid_cell_of(5.0f, 5.0f)].next,
              &title::entity_cell_grid[title::cell_grid_cell_of(5.0f, 5.0f)]);
    title::globals_run_exit_routines();
    exports.shapes = linked_shapes;
    EXPECT_TRUE(WorldEmpty());
    EXPECT_EQ(title::entity_cell_grid, nullptr);
    EXPECT_EQ(title::kill_marker_cell_grid, nullptr);
    title::cell_grids_release();
  }
  ASSERT_EQ(KeptBlocks().size(), 3u);
  for (unsigned char* block : KeptBlocks()) {
    EXPECT_EQ(std::count(block, block + kGridBytes, kReleasedMark),
              static_cast<std::ptrdiff_t>(kGridBytes));
    ::operator delete(block);
  }
  KeptBlocks().clear();
}

// An object of another block size than TracedObject.
class WideObject : public TracedObject {
 public:
  using TracedObject::TracedObject;
  char payload[512] = {};
};

// A steady game makes and drops objects every frame without the heap: a destroyed object's
// block goes to the next object of its size, and the size handed back through the virtual
// destructor keeps a larger object's block out of a smaller one's way.
TEST_F(ObjectLifetime, ADestroyedObjectsBlockGoesToTheNextObjectOfItsSize) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "address-sanitizer builds give every object its own heap block";
#endif
  TracedObject* small = MakeTraced(1);
  WideObject* wide = title::world_alloc<WideObject>(2);
  ASSERT_NE(small, nullptr);
  ASSERT_NE(wide, nullptr);
  void* const small_block = small;
  void* const wide_block = wide;
  object_defer_delete(wide);
  object_defer_delete(small);
  objects_delete_deferred();
  TracedObject* next_small = MakeTraced(3);
  WideObject* next_wide = title::world_alloc<WideObject>(4);
  EXPECT_EQ(static_cast<void*>(next_small), small_block);
  EXPECT_EQ(static_cast<void*>(next_wide), wide_block);
}

}  // namespace

// The start-up load on real files: each failure logs the file and the fault and reaches the
// disc-error path; the shipped module links with no report; queued images link between frames.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "data_test_support.h"
#include "runtime/kernel/files.h"
#include "tests/support/e2e.h"
#include "foundation/datamodule/data_module_load.h"

namespace {

using namespace title;
namespace fs = std::filesystem;

// Reset before each load that is checked, since the routine can only report through a global.
int g_disc_errors = 0;
void RecordDiscError() { ++g_disc_errors; }

int g_built = 0;
char g_marker;
// Marks a shape as prepared. A shape that already has a list is passed over, so one reached
// through several exports is handled once, and a null shape is accepted.
void RecordGet(Shape* shape) {
  if (shape == nullptr || shape->point_list != nullptr) return;
  shape->point_list = reinterpret_cast<ShapePointList*>(&g_marker);
  ++g_built;
}
// The marker is a static object, not an allocation, so there is nothing to release.
void IgnoreFree(ShapePointList*) {}

class StartupLoad : public ::testing::Test {
 protected:
  void SetUp() override {
    g_disc_errors = 0;
    set_fatal_disc_error_routine(RecordDiscError);
  }
  // Both hooks are process-wide and point into this test, so they are removed even after a failed
  // assertion.
  void TearDown() override {
    set_fatal_disc_error_routine(nullptr);
    set_shape_point_routines(nullptr, nullptr);
  }
};

// 0 means that the initialisation failed; modloader_init returns 1 on success.
int FailingInit() { return 0; }

// One failing file. The function gets the target path and a good image to start from; the
// missing-file row writes nothing at all.
struct Row {
  const char* what;
  std::function<void(const fs::path& file, const std::vector<std::uint8_t>& good)> make;  // writes data.flsk
  const char* fault;
};

TEST_F(StartupLoad, EachFailureLogsTheFileAndTheFaultAndTakesTheDiscErrorPath) {
  const std::vector<std::uint8_t> good = datatest::CompileShipped();
  const std::vector<Row> rows = {
      {"zero-length file", [](const fs::path& f, const auto&) { datatest::WriteFile(f, {}); },
       "refused: header: 0 bytes, shorter than the 72-byte header"},
      {"truncated file",
       [](const fs::path& f, const auto& g) { datatest::WriteFile(f, std::vector<std::uint8_t>(g.begin(), g.begin() + g.size() / 2)); },
       "refused: "},
      {"one byte corrupted",
       [](const fs::path& f, const auto& g) {
         // Byte 5 lies in the big-endian format word at bytes 4 to 7. Flipping 0x40 there turns a
         // format of 1 into 0x00400001, or 4194305, which is neither known format.
         auto b = g;
         b[5] ^= 0x40;  // the format word
         datatest::WriteFile(f, b);
       },
       "refused: header: format word"},
      {"missing file", [](const fs::path&, const auto&) {}, "cannot be opened"},
      {"file above the size limit",
       [](const fs::path& f, const auto&) {
         // The temporary stream closes at the end of this statement, before the resize. The file
         // is then stretched to one byte over the limit without 16 MB having to be written.
         std::ofstream(f, std::ios::binary).put('F');
         fs::resize_file(f, kDataModuleSizeLimit + 1);
       },
       "larger than the 16777216-byte limit"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    prismora::test::TempDir dir;
    // Each row has its own folder, so the root has to move before the load; the fixed module path
    // would otherwise lead to the previous row's file.
    zev::kernel::SetGameDataRoot(dir.path());
    row.make(dir / kDataModuleFileName, good);
    datatest::LinkFixture link;
    datatest::LogCapture log;
    g_disc_errors = 0;
    ModuleRecord* module = nullptr;
    EXPECT_FALSE(module_load_file(link.pool, kDataModulePath, &module));
    // A failed load hands out no record, so the caller has nothing to free.
    EXPECT_EQ(module, nullptr);
    EXPECT_EQ(g_disc_errors, 1);
    EXPECT_TRUE(log.Contains(kDataModulePath, row.fault)) << (log.Lines().empty() ? "no log" : log.Lines().back());
    EXPECT_EQ(link.pool->count, 0u);
  }

  // A loader whose type table fails to build stops the start-up the same way.
  datatest::LogCapture log;
  g_disc_errors = 0;
  // The initialiser is passed in, so its failure can be staged without disturbing the real type
  // table.
  EXPECT_FALSE(module_load_startup_with(FailingInit));
  EXPECT_EQ(g_disc_errors, 1);
  EXPECT_TRUE(log.Contains(kDataModulePath, "the loader's type table failed to build"));
  EXPECT_EQ(module_startup_pool(), nullptr);
}

TEST_F(StartupLoad, TheShippedModuleLinksWithoutReportsAndQueuedImagesLinkBetweenFrames) {
  // The routines must be in place before the load, because the refresh that belongs to it is what
  // prepares the shapes.
  set_shape_point_routines(RecordGet, IgnoreFree);
  zev::kernel::SetGameDataRoot(PRISMORA_BIN_DIR "/game");
  // Holds only while no start-up load has succeeded in this process, so a test that completes one
  // must not run before this.
  EXPECT_FALSE(modloader_reload_all()) << "no reload pool before the start-up load";

  datatest::LogCapture log;
  ASSERT_TRUE(module_load_startup_with(modloader_init));
  EXPECT_EQ(g_disc_errors, 0);
  // Each unexpected line becomes a failure of its own, so all of them appear in the result.
  for (const std::string& line : log.Lines()) ADD_FAILURE() << "unexpected log line: " << line;
  ASSERT_NE(module_startup_pool(), nullptr);
  ASSERT_NE(module_startup_module(), nullptr);
  // The pool holds this module's symbols and nothing else.
  EXPECT_EQ(module_startup_module()->symbol_count, module_startup_pool()->count);

  ResourceHandle chaser;
  module_find_export(&chaser, "Chaser");
  ASSERT_NE(chaser.resolve_as<ShapeRef>(), nullptr);
  const Shape* chaser_shape = chaser.resolve_as<ShapeRef>()->shape.resolve_as<Shape>();
  ASSERT_NE(chaser_shape, nullptr);
  EXPECT_NE(chaser_shape->point_list, nullptr) << "the refresh prepared every exported shape";
  const auto* set = module_shape_set_handle().resolve_as<ShapeSet>();
  ASSERT_NE(set, nullptr);
  for (std::uint32_t i = 0; i < kShapeSetMemberCount; ++i) {
    ASSERT_NE(shape_set_members(*set)[i].resolve_as<Shape>(), nullptr) << i;
    EXPECT_NE(shape_set_members(*set)[i].resolve_as<Shape>()->point_list, nullptr) << i;
  }
  // An unknown name does not fail the call; the handle simply resolves to null.
  ResourceHandle missing;
  module_find_export(&missing, "NoSuchShape");
  EXPECT_EQ(missing.resolve(), nullptr);

  // Between frames: nothing queued, nothing linked.
  EXPECT_FALSE(modloader_reload_all());

  // A queued copy of the module relinks; handles made before resolve to the new objects.
  const std::vector<std::uint8_t> image = datatest::CompileShipped();
  // The block starts with one reference, held by this test.
  SharedImageBlock* block = shared_image_create("reload-1", image.data(), image.size());
  ASSERT_TRUE(modloader_queue_push(block));
  shared_image_release(block);  // the queue holds its own reference
  EXPECT_EQ(modloader_queue_size(), 1u);
  EXPECT_TRUE(modloader_reload_all());
  EXPECT_EQ(modloader_queue_size(), 0u);
  // The handle was taken before the reload and is not looked up again, which shows that it follows
  // the symbol and not the old object.
  ASSERT_NE(chaser.resolve_as<ShapeRef>(), nullptr);
  EXPECT_STREQ(chaser.resolve_as<ShapeRef>()->name, "Chaser");
  // The relinked shape is a new object, so the refresh must run again before its point list can be
  // expected.
  module_exports_refresh();
  EXPECT_NE(chaser.resolve_as<ShapeRef>()->shape.resolve_as<Shape>()->point_list, nullptr);

  // A refused queued image is logged with its name and dropped; the frame goes on.
  std::vector<std::uint8_t> broken = image;
  broken[0] = 'X';
  block = shared_image_create("reload-broken", broken.data(), broken.size());
  ASSERT_TRUE(modloader_queue_push(block));
  // Drops the test's reference; the queue's own keeps the block alive until the reload takes it.
  shared_image_release(block);
  datatest::LogCapture log2;
  EXPECT_FALSE(modloader_reload_all());
  EXPECT_TRUE(log2.Contains("reload-broken", "refused: header: magic"));
  EXPECT_EQ(modloader_queue_size(), 0u);
  EXPECT_NE(chaser.resolve(), nullptr) << "a refused image changes nothing";
}

// Traces the count: creation gives 1 and the two holders raise it to 3. The direct release and
// clearing a bring it down to 1, and the bytes can still be read through b until that holder is
// cleared too.
TEST(SharedImages, HoldersShareOneBlockUntilTheLastRelease) {
  const std::uint8_t bytes[3] = {1, 2, 3};
  SharedImageBlock* block = shared_image_create("x", bytes, 3);
  ImageHolder a, b;
  image_holder_assign(&a, block);
  image_holder_assign(&b, block);
  EXPECT_EQ(block->references.load(), 3);
  shared_image_release(block);
  image_holder_assign(&a, nullptr);
  EXPECT_EQ(block->references.load(), 1);
  EXPECT_EQ(b.block->bytes.size(), 3u);
  image_holder_assign(&b, nullptr);  // frees the block (ASan checks)
  EXPECT_EQ(b.block, nullptr);
}

}  // namespace

// The world the entity tests run in: the fixture shapes linked into the title's export record,
// the cell grids, the switches at their defaults, a fixed frame time, and a fixture player (an
// Entity in the player list with the player flag) that records who touched it.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "foundation/datamodule/data_constants.h"
#include "foundation/datamodule/data_handle_pool.h"
#include "foundation/datamodule/data_module_link.h"
#include "foundation/datamodule/data_module_load.h"
#include "foundation/datamodule/data_type_registry.h"
#include "foundation/random.h"
#include "objects/enemy_count.h"
#include "objects/sides.h"
#include "objects/cell_grids.h"
#include "objects/entity.h"
#include "objects/object_lists.h"
#include "objects/entity_switches.h"
#include "objects/player_base.h"
#include "objects/world_alloc.h"
#include "render/batch/shape_points.h"
#include "foundation/frame_clock.h"
#include "tools/datac/datac_source.h"

namespace prismora::test {

// The fixture module linked into the title's export record, and its release at exit.
struct FixtureModule {
  title::ModulePool* pool = nullptr;
  title::ModuleRecord* record = nullptr;
};
inline FixtureModule& LinkedFixtures() {
  static FixtureModule module;
  return module;
}
inline void ReleaseFixtureShapes() {
  FixtureModule& m = LinkedFixtures();
  if (m.record != nullptr) title::modloader_free_record(m.record);
  if (m.pool != nullptr) title::modloader_destroy_pool(m.pool);
  m = FixtureModule{};
  title::export_arrays_release_exit(&title::module_export_record());
}

// Links tests/game/fixtures/ into the title's export record, again whenever a test has emptied
// the record (the exit tear-down releases its arrays).
inline void LinkFixtureShapes() {
  title::ResourceHandle probe = title::default_handle();
  title::module_find_export(&probe, "FixtureFlat");
  if (probe.resolve() != nullptr) return;
  static const bool first = [] {
    title::shape_point_routines_install();
    std::atexit(ReleaseFixtureShapes);
    return true;
  }();
  (void)first;
  ReleaseFixtureShapes();
  ASSERT_EQ(title::modloader_init(), 1);
  static const datac::CompileResult r =
      datac::CompileFiles(datac::SourceFilesIn(PRISMORA_SOURCE_DIR "/tests/game/fixtures"), {});
  ASSERT_TRUE(r.ok) << (r.errors.empty() ? "" : r.errors.front());
  FixtureModule& m = LinkedFixtures();
  m.pool = title::modloader_create_pool(title::modloader_state(), title::kModulePoolCapacity,
                                        &title::module_export_record());
  ASSERT_NE(m.pool, nullptr);
  m.record = title::modloader_load(m.pool, r.image.data(), r.image.size(), nullptr);
  ASSERT_NE(m.record, nullptr);
  title::module_exports_refresh();
}

class FixturePlayer : public title::PlayerBase {
 public:
  explicit FixturePlayer(const title::Point2& at) : PlayerBase(at, "") { radius = 10.0f; }
  void harmful_touch(title::GameObject* object) override { touched_by.push_back(object); }

  std::vector<title::GameObject*> touched_by;
};

// Every test starts from an empty world with the grids made, the switches at their defaults and
// a fixed seed, and leaves an empty world behind.
class EntityWorld : public ::testing::Test {
 protected:
  void SetUp() override {
    LinkFixtureShapes();
    ASSERT_TRUE(title::cell_grids_create());
    title::entity_shape_outlines.value = 1;
    title::enemies_frozen.value = 0;
    title::frame_time = 1.0f / 60.0f;
    title::active_enemy_count = 0;
    title::rng_seed(title::game_rng, 1234);
    for (title::PlayerSlot& s : title::game_state.slots) s = title::PlayerSlot{};
  }
  void TearDown() override {
    title::objects_delete_all();
    title::cell_grids_release();
  }

  static FixturePlayer* MakePlayer(title::Point2 at) {
    return title::world_alloc<FixturePlayer>(at);
  }
};

}  // namespace prismora::test

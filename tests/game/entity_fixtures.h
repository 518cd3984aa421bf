// The world the entity tests run in: the fixture shapes linked into the title's export record,
// the cell grids, the switches at their defaults, a fixed frame time, and a fixture player (an
// Entity in the player list with the player flag) that records who touched it.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "foundation/datamodule/data_constants.h"
#include "foundation/datamodule/data_handle_pool.h"
#include "foundation/datamodule/data_module_link.h"
#include "foundation/datamodule/data_module_load.h"
#include "foundation/datamodule/data_type_registry.h"
#include "foundation/random.h"
#include "game/flow/enemy_count.h"
#include "game/flow/sides.h"
#include "game/objects/cell_grids.h"
#include "game/objects/entity.h"
#include "game/objects/entity_switches.h"
#include "game/objects/world_alloc.h"
#include "render/batch/shape_points.h"
#include "render/frame/frame_globals.h"
#include "tools/datac/datac_source.h"

namespace prismora::test {

// Links tests/game/fixtures/ once per process into the title's export record.
inline void LinkFixtureShapes() {
  static bool linked = false;
  if (linked) return;
  linked = true;
  title::shape_point_routines_install();
  ASSERT_EQ(title::modloader_init(), 1);
  const datac::CompileResult r =
      datac::CompileFiles(datac::SourceFilesIn(PRISMORA_SOURCE_DIR "/tests/game/fixtures"), {});
  ASSERT_TRUE(r.ok) << (r.errors.empty() ? "" : r.errors.front());
  static std::vector<std::uint8_t> image = r.image;
  title::ModulePool* pool = title::modloader_create_pool(
      title::modloader_state(), title::kModulePoolCapacity, &title::module_export_record());
  ASSERT_NE(pool, nullptr);
  ASSERT_NE(title::modloader_load(pool, image.data(), image.size(), nullptr), nullptr);
  title::module_exports_refresh();
}

class FixturePlayer : public title::Entity {
 public:
  explicit FixturePlayer(const title::Point2& at) : Entity(at, title::kTypePlayer, "") {
    flags |= title::kFlagPlayer;
    radius = 10.0f;
    player_node.append_to(title::object_lists[title::kListPlayers], this);
  }
  ~FixturePlayer() override { player_node.unlink(); }
  void harmful_touch(title::GameObject* object) override { touched_by.push_back(object); }

  title::ListNode player_node;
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
    for (title::PlayerSlot& s : title::player_slots) s = title::PlayerSlot{};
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

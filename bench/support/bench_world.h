// What the world-object benchmarks share: the shipped data module linked into the title's exports
// with the grids, the batches and the switches (once per process), an invincible stand-in player,
// and one frame's object step and entity draw as the frame update and the object pass run them.
// The including benchmark defines PRISMORA_DATA_SOURCE_DIR (the content/data folder).
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/datamodule/data_constants.h"
#include "foundation/datamodule/data_handle_pool.h"
#include "foundation/datamodule/data_module_link.h"
#include "foundation/datamodule/data_module_load.h"
#include "foundation/datamodule/data_type_registry.h"
#include "foundation/random.h"
#include "objects/cell_grids.h"
#include "objects/entity_switches.h"
#include "objects/object_draw.h"
#include "objects/object_update.h"
#include "objects/player_base.h"
#include "render/batch/quad_batch.h"
#include "render/batch/shape_points.h"
#include "render/batch/vertex_ring.h"
#include "foundation/frame_clock.h"
#include "tools/datac/datac_source.h"

namespace bench_world {

// Links the shipped data module and makes the grids and batches; seeds the generator with 99.
inline void WorldOnce() {
  static bool ready = false;
  if (ready) return;
  ready = true;
  title::shape_point_routines_install();
  title::modloader_init();
  static const std::vector<std::uint8_t> image = datac::CompileFolder(PRISMORA_DATA_SOURCE_DIR);
  title::ModulePool* pool = title::modloader_create_pool(
      title::modloader_state(), title::kModulePoolCapacity, &title::module_export_record());
  title::modloader_load(pool, image.data(), image.size(), nullptr);
  title::module_exports_refresh();
  title::cell_grids_create();
  title::vertex_ring_create();
  title::entity_shape_outlines.value = 1;
  title::enemies_frozen.value = 0;
  title::frame_time = 1.0f / 60.0f;
  title::rng_seed(title::game_rng, 99);
}

// An invincible stand-in player, so chasers have someone to chase.
class BenchPlayer : public title::PlayerBase {
 public:
  explicit BenchPlayer(title::Point2 at) : PlayerBase(at, "Player") { radius = 12.0f; }
  void harmful_touch(title::GameObject* object) override { (void)object; }
};

// The deferred deletions, then the players, then every other live object.
inline void StepAll() {
  using namespace title;
  objects_delete_deferred();
  for (ListNode* n = object_lists[kListPlayers].next; n->owner != nullptr; n = n->next) {
    if (!n->owner->dead()) object_update(*n->owner);
  }
  for (ListNode* n = object_lists[kListAllObjects].next; n->owner != nullptr; n = n->next) {
    if ((n->owner->flags & (kFlagDead | kFlagPlayer)) == 0) object_update(*n->owner);
  }
}

// The batches emptied, then the entities' and players' draws.
inline void DrawAll() {
  using namespace title;
  for (QuadBatch* b : global_quad_batches) {
    quad_batch_reset(*b);
    quad_batch_begin(*b);
  }
  object_list_draw(DrawList::kEntity);
  object_list_draw(DrawList::kPlayer);
}

}  // namespace bench_world

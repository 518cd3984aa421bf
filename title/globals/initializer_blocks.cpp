#include "globals/initializer_blocks.h"

#include "audio/engine/audio_globals.h"
#include "foundation/global_families.h"
#include "foundation/random.h"
#include "game/objects/cell_grids.h"
#include "game/objects/entity_switches.h"
#include "game/objects/object_lists.h"
#include "render/device/renderer_globals.h"
#include "render/shaders/shader_program.h"
#include "world/world_tunables.h"
#include "foundation/diag.h"
#include "runtime/kernel/log.h"

namespace title {

namespace {

bool title_constructed = false;
void (*built_hook)() = nullptr;

}  // namespace

std::span<const InitializerBlock> TitleInitializerBlocks() {
  static const InitializerBlock blocks[] = {
      object_list_initializers(),
      entity_switch_initializers(),
      cell_grid_exit_initializers(),
      random_generator_initializers(),
      renderer_initializers(),
      shader_program_release_initializers(),
      renderer_support_initializers(),
      registry_head_initializers(),
      audio_engine_initializers(),
      world_initializers(),
  };
  return blocks;
}

bool globals_construct_title() {
  if (title_constructed) return false;
  title_constructed = true;
  const bool ok = globals_construct(TitleInitializerBlocks());
  TITLE_LOG_DEBUG(title_log_category(), "Title globals built; %zu exit routines registered",
                  globals_exit_count());
  if (built_hook != nullptr) built_hook();
  return ok;
}

bool globals_title_constructed() { return title_constructed; }

void globals_set_built_hook(void (*hook)()) { built_hook = hook; }

}  // namespace title

/*
 * Gathers the initializer blocks of the title's modules into one table and runs them once through
 * globals_construct. A flag records that construction was started, and an optional hook is called
 * at the end of it. A module's globals take part only if its block is in the table, so a new
 * module with initializers needs an entry here.
 */
#include "globals/initializer_blocks.h"

#include "audio/base/sample_globals.h"
#include "audio/cues/cue_manager_globals.h"
#include "audio/engine/audio_globals.h"
#include "flow/flow_globals.h"
#include "foundation/datamodule/data_module_load.h"
#include "foundation/diag.h"
#include "foundation/global_families.h"
#include "foundation/random.h"
#include "frontend/frontend_globals.h"
#include "frontend/menu/frontend_colours.h"
#include "frontend/pages/intro_page.h"
#include "objects/roster/actor_globals.h"
#include "objects/enemies/attractor.h"
#include "objects/capture_zone.h"
#include "objects/cell_grids.h"
#include "objects/enemies/chain.h"
#include "objects/enemies/child_spawner.h"
#include "objects/enemies/dividing_pair.h"
#include "objects/entity_switches.h"
#include "objects/enemies/fuse_target.h"
#include "objects/enemies/gate_post.h"
#include "objects/object_lists.h"
#include "objects/pickup.h"
#include "objects/power_ups/power_up.h"
#include "objects/enemies/proximity_shell.h"
#include "objects/enemies/spinner.h"
#include "objects/enemies/tumbler.h"
#include "objects/enemies/wall_bouncer.h"
#include "online/online_globals.h"
#include "render/device/renderer_globals.h"
#include "render/shaders/shader_program.h"
#include "runtime/kernel/log.h"
#include "strings/string_slots.h"
#include "world/world_tunables.h"

namespace title {

namespace {

bool title_constructed = false;
void (*built_hook)() = nullptr;

}  // namespace

std::span<const InitializerBlock> TitleInitializerBlocks() {
  // Static, so the module functions are called once, on first use, and the returned span stays
  // valid afterwards.
  static const InitializerBlock blocks[] = {
      object_list_initializers(),
      entity_switch_initializers(),
      cell_grid_exit_initializers(),
      random_generator_initializers(),
      renderer_initializers(),
      shader_program_release_initializers(),
      renderer_support_initializers(),
      registry_head_initializers(),
      audio_cue_manager_initializers(),
      audio_engine_initializers(),
      sample_data_initializers(),
      module_loader_initializers(),
      online_initializers(),
      intro_initializers(),
      string_table_initializers(),
      frontend_colour_initializers(),
      frontend_global_initializers(),
      pickup_initializers(),
      attractor_initializers(),
      gate_post_initializers(),
      tumbler_initializers(),
      dividing_pair_initializers(),
      spinner_initializers(),
      chain_initializers(),
      child_spawner_initializers(),
      capture_zone_initializers(),
      fuse_target_initializers(),
      wall_bouncer_initializers(),
      power_up_initializers(),
      proximity_shell_initializers(),
      actor_initializers(),
      world_initializers(),
      game_flow_initializers(),
  };
  return blocks;
}

bool globals_construct_title() {
  // A repeat call also returns false, the same value as a failed construction, so the result alone
  // does not tell the two apart.
  if (title_constructed) return false;
  // Set before the work starts, so a call made from inside an initializer returns at once instead
  // of running the blocks again. It also means a failed construction is not retried.
  title_constructed = true;
  const bool ok = globals_construct(TitleInitializerBlocks());
  TITLE_LOG_DEBUG(title_log_category(), "Title globals built; %zu exit routines registered",
                  globals_exit_count());
  // Runs even when construction reported failure, and only on the first call, so a hook set after
  // that is not called.
  if (built_hook != nullptr) built_hook();
  return ok;
}

// Tells that construction has begun, not that it succeeded: it is already true while the
// initializers run.
bool globals_title_constructed() { return title_constructed; }

// Holds a single hook: a later call replaces the earlier one, and null removes it.
void globals_set_built_hook(void (*hook)()) { built_hook = hook; }

}  // namespace title

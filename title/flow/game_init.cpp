#include "runtime/kernel/crt.h"
#include "runtime/kernel/system_ui.h"
#include "runtime/kernel/tick_count.h"
#include "runtime/kernel/log.h"
#include "audio/cues/audio_services.h"
#include "foundation/datamodule/data_constants.h"
#include "foundation/datamodule/data_module_load.h"
#include "foundation/random.h"
#include "strings/string_slots.h"
#include "objects/player/blast.h"
#include "objects/cell_grids.h"
#include "flow/flow_calls_install.h"
#include "flow/frame_input_poll.h"
#include "flow/game_flow.h"
#include "objects/game_log.h"
#include "flow/game_main.h"
#include "flow/music_control.h"
#include "online/platform_services.h"
#include "render/device/disc_error.h"
#include "render/device/render_core.h"
#include "render/frame/screenshot_capture.h"
#include "flow/frame_composition.h"
#include "render/frame/render_targets.h"
#include "render/text/stroke_text.h"
#include "render/view/views.h"
#include "world/arena.h"
#include "world/world_startup.h"

namespace title {

namespace k = zev::kernel;


namespace {

// The step is announced before it runs, so a step that never comes back is the last one logged.
void Trace(int step, const char* routine) {
  TITLE_LOG_DEBUG(GameLog(), "game_init step %d: %s", step, routine);
}

// The renderer's start installs its disc-error screen for the loader's file failures. While the
// data module loads, the data module is the file the screen names; later callers log their own.
void DataModuleDiscError() { fatal_disc_error(kDataModulePath); }

}  // namespace

void game_startup_failed(const char* what) {
  TITLE_LOG_CRITICAL(GameLog(), "Start-up failed: %s", what);
  k::XLaunchNewImage(nullptr, 0);
}

void game_init() {
  Trace(1, "_controlfp");
  k::crt::_controlfp(k::crt::kDnFlush, k::crt::kMcwDn);

  Trace(2, "input_init");
  pads_init();

  Trace(3, "strings_choose_language_and_load");
  strings_choose_language_and_load();

  Trace(4, "rng_seed");
  const uint32_t ticks = k::GetTickCount();
  const uint32_t seed = game_seed_from_ticks(ticks);
  rng_seed(game_rng, seed);
  TITLE_LOG_DEBUG(GameLog(), "game seed %u from tick count %u", seed, ticks);

  Trace(5, "renderer_init");
  renderer_init();
  screenshot_set_frame_draw(frame_render);

  Trace(6, "module_load_startup");
  set_fatal_disc_error_routine(DataModuleDiscError);
  module_load_startup();
  set_fatal_disc_error_routine(fatal_disc_error);

  Trace(7, "text_init");
  text_init();

  Trace(8, "particle_pool_init");
  if (!particle_pool_init()) game_startup_failed("the particle pool and its workers");

  Trace(9, "debris_system_init");
  if (!debris_system_init()) game_startup_failed("the debris pool");

  Trace(10, "background_points_init");
  if (!background_points_init()) game_startup_failed("the background point field");

  Trace(11, "grid_create");
  if (!grid_create()) game_startup_failed("the spring grid");

  Trace(12, "platform_init");
  platform_init();

  Trace(13, "online_init");
  online_init();

  Trace(14, "session_init");
  flow_calls_install();
  session_init();

  Trace(15, "music_control_poll_thread");
  music_control_thread_start();

  Trace(16, "render_targets_create");
  if (!render_targets_create()) game_startup_failed("the render targets cannot be made");

  Trace(17, "cell grids");
  if (!cell_grids_create()) game_startup_failed("the cell grids cannot be allocated");
  blast_sweeps_reserve();

  Trace(18, "arena_setup");
  arena_setup();

  Trace(19, "shader_constants_set");
  shader_constants_set();

  Trace(20, "audio_init");
  audio_init();
  // Closes the last step's time in the log (each step's time is the gap to the next line).
  TITLE_LOG_DEBUG(GameLog(), "game_init done");
}

}  // namespace title

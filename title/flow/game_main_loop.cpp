#include "flow/audio_controls/audio_control_update.h"
#include "runtime/gpu/device.h"
#include "runtime/kernel/title_state.h"
#include "runtime/kernel/log.h"
#include "audio/cues/audio_services.h"
#include "foundation/datamodule/data_module_load.h"
#include "foundation/frame_input.h"
#include "strings/string_slots.h"
#include "flow/frame_input_poll.h"
#include "flow/game_flow.h"
#include "objects/game_log.h"
#include "flow/game_main.h"
#include "flow/music_control.h"
#include "online/platform_services.h"
#include "render/view/camera.h"
#include "flow/frame_composition.h"
#include "render/device/render_core.h"
#include "world/world_frame.h"

namespace title {

namespace {

// The two empty hooks of the frame.
void frame_hook_start() {}
void frame_hook_platform() {}

// The host asks the title to stop through the kernel; the loop looks once per frame.
bool TitleStopRequested() {
  return zev::kernel::IsTitleTerminating();
}

}  // namespace

void game_frame() {
  frame_hook_start();
  audio_frame_begins(D3DDevice_PacedFrameStartSeconds());
  if (modloader_reload_all()) module_exports_refresh();
  frame_input_poll();
  // The renderer's free-look camera is handed the first pad's inputs; it polls nothing itself.
  camera_update(frame_pad(0));
  strings_frame_update();
  frame_hook_platform();
  platform_pump_notifications();
  online_pump_queues();
  leaderboard_refresh();
  controls_map_from_pad();
  game_frame_update();
  audio_update();
  frame_begin();
  frame_render();
  frame_present();
}

void game_main_loop(int /*argc*/, char** /*argv*/) {
  game_init();
  game_frame();
  // Start-up measurements look for this line.
  TITLE_LOG_DEBUG(GameLog(), "First frame presented");
  for (;;) {
    if (TitleStopRequested()) throw TitleStopped{};
    game_frame();
  }
}

int game_main_run(int argc, char** argv) {
  try {
    game_main_loop(argc, argv);
  } catch (const TitleStopped&) {
    TITLE_LOG_DEBUG(GameLog(), "Title stopped by the host");
  }
  // Each step ends and joins its threads; the lines show where a slow stop spends its time.
  online_close();
  TITLE_LOG_DEBUG(GameLog(), "Shutdown: online tasks closed");
  music_control_thread_stop();
  // The particle workers are joined before anything they use goes.
  world_shutdown();
  TITLE_LOG_DEBUG(GameLog(), "Shutdown: particle workers joined");
  audio_shutdown();
  TITLE_LOG_DEBUG(GameLog(), "Shutdown: audio threads joined");
  return 0;
}

}  // namespace title

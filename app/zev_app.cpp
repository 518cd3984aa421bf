#include "app/zev_app.h"

#include "app/shell_log.h"
#include "runtime/base/filesystem.h"
#include "runtime/base/frame_events.h"
#include "runtime/core/kernel_state.h"
#include "runtime/cvar/cvar.h"
#include "runtime/cvar/runtime_flags.h"
#include "runtime/logging/logging.h"
#include "runtime/online/signin_screen.h"
#include "runtime/ui/console_dialog.h"
#include "runtime/ui/key_taps.h"
#include "runtime/ui/key_binds.h"
#include "runtime/ui/windowed_app_context.h"

namespace zev {

ZevApp::ZevApp(ui::WindowedAppContext& context, std::string name, const PPCImageInfo& image_info,
               std::string usage)
    : WindowedApp(context, std::move(name), std::move(usage)), image_info_(image_info) {}

// A watcher still running here would end the process when its thread object is destroyed.
ZevApp::~ZevApp() { JoinWatcher(); }

bool ZevApp::OnInitialize() {
  if (!SetupEnvironment()) return false;
  if (!SetupPresentation()) return false;
  ResumeCallback resume = MakeResumeCallback();
  std::optional<PathConfig> paths = OnStartGate(path_config_, resume);
  if (paths) {
    if (!ConstructRuntime(*paths)) return false;
    LaunchModule();
    return true;
  }
  return true;  // deferred: the subclass resumes later
}

ZevApp::ResumeCallback ZevApp::MakeResumeCallback() {
  return [this](PathConfig paths) {
    if (closing_) return;
    if (ConstructRuntime(std::move(paths))) {
      LaunchModule();
    } else {
      app_context().QuitFromUIThread();
    }
  };
}

void ZevApp::OnDestroy() {
  OnDestroying();
  ui::UnregisterBind("bind_debug_overlay");
  ui::UnregisterBind("bind_console");
  ui::UnregisterBind("bind_settings");
  ui::UnregisterBind("bind_achievements");
  if (achievement_callback_id_ != 0) {
    if (runtime_ && runtime_->kernel_state()) {
      runtime_->kernel_state()->achievement_manager()->UnregisterCallback(achievement_callback_id_);
    }
    achievement_callback_id_ = 0;
  }
  online::SetSigninScreenOpener(nullptr);
  online::SetAchievementsScreenOpener(nullptr);
  online::SetGamerCardScreenOpener(nullptr);
  core::SetTitleCloseHandler(nullptr);
  signin_.reset();
  gamer_card_.reset();
  achievement_toast_.reset();
  achievements_overlay_.reset();
  settings_.reset();
  console_.reset();
  debug_overlay_.reset();
  // The shell's overlays go with it: one reported shown is taken back, as a closed one is, or
  // the count of screens in front of the title would keep it for the rest of the process.
  if (system_screen_reported_) {
    system_screen_reported_ = false;
    online::ReportSystemScreen(false);
  }
  screenshot_taker_.reset();
  if (imgui_drawer_) {
    imgui_drawer_->SetPresenter(nullptr);
    imgui_drawer_->SetImmediateDrawer(nullptr);
    imgui_drawer_.reset();
  }
  if (immediate_drawer_) {
    immediate_drawer_->SetPresenter(nullptr);
    immediate_drawer_.reset();
  }
  if (runtime_) {
    runtime_->set_display_window(nullptr);
    runtime_->set_imgui_drawer(nullptr);
  }
  if (window_) window_->SetPresenter(nullptr);
  JoinWatcher();  // waits for the guest main thread to end
  // The change callback and the frame count refer to this object and its window; they go first
  // (the application object is deleted right after this).
  if (exit_after_frames_listener_) frame::RemovePresentListener(exit_after_frames_listener_);
  exit_after_frames_listener_ = 0;
  key_taps_.reset();
  if (fullscreen_callback_id_) cvar::UnregisterChangeCallback(fullscreen_callback_id_);
  fullscreen_callback_id_ = 0;
  if (window_) {
    window_->RemoveInputListener(this);
    window_->RemoveListener(this);
    window_.reset();
  }
  runtime_.reset();
  FlushLogging();
}

}  // namespace zev

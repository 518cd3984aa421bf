// The application framework class: owns the runtime configuration, the folders, logging, the
// window, overlays and the runtime, and drives start-up and both shutdown paths.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "app/path_config.h"
#include "runtime/core/ppc_image_info.h"
#include "runtime/core/runtime.h"
#include "runtime/ui/achievement_dialogs.h"
#include "runtime/ui/debug_overlay_dialog.h"
#include "runtime/ui/imgui_drawer.h"
#include "runtime/ui/immediate_drawer.h"
#include "runtime/ui/window.h"
#include "runtime/ui/screenshot.h"
#include "runtime/ui/settings_dialog.h"
#include "runtime/ui/gamer_card_dialog.h"
#include "runtime/ui/signin_dialog.h"
#include "runtime/ui/windowed_app.h"

namespace zev {

// Held by pointer only, so the files that include the shell's class do not all compile the
// logging library's sinks; the files that make them include their headers.
class LogCaptureSink;
namespace ui {
class ConsoleDialog;
class KeyTaps;
}  // namespace ui

class ZevApp : public ui::WindowedApp, public ui::WindowListener, public ui::WindowInputListener {
 public:
  using ResumeCallback = std::function<void(PathConfig)>;

  ZevApp(ui::WindowedAppContext& context, std::string name, const PPCImageInfo& image_info,
         std::string usage = {});
  ~ZevApp() override;

  bool OnInitialize() override;
  void OnDestroy() override;

  const PathConfig& path_config() const { return path_config_; }
  const std::shared_ptr<LogCaptureSink>& log_sink() const { return log_sink_; }
  bool closing() const { return closing_.load(); }

  // Window events (the window's closing event ends the process: see OnClosing in
  // app/window_events.cpp) and the key event, which runs the key binds.
  void OnClosing(ui::UIEvent& e) override;
  bool OnRawEvent(const SDL_Event& e) override;
  void OnMonitorUpdate(ui::MonitorUpdateEvent& e) override;
  void OnFileDrop(ui::FileDropEvent& e) override;
  void OnDpiChanged(ui::UISetupEvent& e) override;
  void OnResize(ui::UISetupEvent& e) override;
  void OnGotFocus(ui::UIEvent& e) override;
  void OnLostFocus(ui::UIEvent& e) override;
  void OnKeyDown(ui::KeyEvent& e) override;

  // Whether the title's pad input is active: true when no overlay is open, otherwise only while
  // the overlay layer does not claim input. Handed to the input system.
  bool IsTitleInputActive() const;

  // Stores the frame-stats source and hands it to the debug overlay when that is open.
  void SetFrameStatsSource(ui::FrameStatsSource source);

  ui::Window* window() const { return window_.get(); }
  ui::ImGuiDrawer* imgui_drawer() const { return imgui_drawer_.get(); }
  ui::DebugOverlayDialog* debug_overlay() const { return debug_overlay_.get(); }
  ui::ConsoleDialog* console() const { return console_.get(); }
  ui::SettingsDialog* settings() const { return settings_.get(); }
  ui::ImGuiDialog* achievements_overlay() const { return achievements_overlay_.get(); }

 protected:
  // Hook points; each does nothing here. Listed in the order a run reaches them.
  virtual void OnEditPaths(PathConfig& /*paths*/) {}
  virtual void OnLoggingReady() {}
  // Start gate: the paths to start with now, or none to defer the start until the subclass calls
  // the resume callback on the UI thread.
  virtual std::optional<PathConfig> OnStartGate(const PathConfig& paths, ResumeCallback /*resume*/) {
    return paths;
  }

  // The steps of OnInitialize.
  virtual bool SetupEnvironment();
  virtual bool SetupPresentation();
  virtual bool ConstructRuntime(PathConfig paths);
  virtual void LaunchModule();

  ResumeCallback MakeResumeCallback();

  // Hook points of the runtime's construction, the launch and the teardown; each does nothing
  // here.
  virtual void OnEditEntryPath(std::string& /*entry*/) {}
  virtual void OnImageLoaded() {}
  virtual void OnRuntimeReady() {}
  virtual void OnBeforeLaunch() {}
  virtual void OnThreadCreated(core::XThread* /*thread*/) {}
  // Runs on the watcher thread once the guest main thread has ended.
  virtual void OnThreadExited(core::XThread* /*thread*/) {}
  virtual void OnDestroying() {}

  // Hook points of the presentation and the window; each does nothing here.
  virtual void OnCreateGraphicsSystem(std::unique_ptr<gpu::GraphicsSystem>& /*graphics*/) {}
  virtual std::unique_ptr<ui::ImmediateDrawer> CreateImmediateDrawerWithoutGraphics() {
    return nullptr;
  }
  virtual void OnOverlaysReady(ui::ImGuiDrawer* /*drawer*/) {}
  virtual void OnFontAtlas(ImFontAtlas& /*atlas*/) {}
  virtual void OnStyle(ImGuiStyle& /*style*/, ui::ImGuiRuntimeStyle& /*runtime_style*/) {}
  virtual void OnResizedLogical(uint32_t /*width*/, uint32_t /*height*/) {}
  virtual void OnResizedPhysical(uint32_t /*width*/, uint32_t /*height*/) {}
  virtual bool OnWindowEvent(const SDL_Event& /*e*/) { return true; }
  virtual void OnFocusChanged(bool /*focused*/) {}
  virtual void OnDisplayScaleChanged(float /*scale*/) {}
  virtual void OnMonitorUpdated(ui::MonitorUpdateEvent& /*e*/) {}
  virtual void OnFileDropped(ui::FileDropEvent& /*e*/) {}
  // Factories of the achievements overlay (its key bind) and the achievement toast (the launch).
  virtual std::unique_ptr<ui::ImGuiDialog> CreateAchievementsOverlay();
  virtual std::unique_ptr<ui::AchievementNotificationDialog> CreateAchievementToast();

  // Creates the ImGui drawer, the debug overlay when asked for and the key binds.
  void SetupOverlays(ui::Presenter* presenter, ui::ImmediateDrawer* immediate_drawer);
  // The launch's first two steps: the toast and its achievement callback.
  void SetUpAchievementToast();

  core::Runtime* runtime() const { return runtime_.get(); }
  // The look of the system screens (sign-in, achievements, gamer card) opened from now on; none:
  // ImGui's letters and English words.
  void SetSystemScreenLook(std::shared_ptr<const ui::SystemScreenLook> look) {
    system_screen_look_ = std::move(look);
  }
  // The name the runtime gives a profile made when there is none and the system has no user name.
  std::string default_profile_name_;

  // The name the window shows when the window_title flag is empty (the app's name until set).
  void SetTitleName(std::string name) { title_name_ = std::move(name); }

  // The runtime configuration, filled by SetupPresentation and moved into the runtime's set-up.
  std::unique_ptr<gpu::GraphicsSystem> graphics_system_;
  std::string gpu_plugin_name_;
  std::function<std::unique_ptr<audio::AudioSystem>(core::Runtime*)> audio_factory_;
  std::function<std::unique_ptr<input::InputSystem>(bool)> input_factory_;
  std::function<void(core::Runtime*, core::KernelState*)> kernel_initializer_;
  bool runtime_flag_ = false;

 private:
  PPCImageInfo image_info_;
  std::string title_name_;
  PathConfig path_config_;
  std::unique_ptr<core::Runtime> runtime_;
  std::thread watcher_thread_;
  std::atomic<bool> watcher_done_{false};
  std::atomic<bool> closing_{false};
  uint64_t achievement_callback_id_ = 0;

  // The launch, run from the message loop once LaunchModule posted it.
  void Launch();
  // Body of the watcher thread: waits for the guest main thread, then ends the message loop.
  static void launch_watcher_thread(ZevApp* app, core::object_ref<core::XThread> thread);
  // Joins the watcher, stopping the title first so the join cannot hang.
  void JoinWatcher();
  std::shared_ptr<LogCaptureSink> log_sink_;
  std::filesystem::path config_path_;

  // The window, the drawers and the overlays (the window outlives everything drawn into it).
  std::unique_ptr<ui::Window> window_;
  std::unique_ptr<ui::ImmediateDrawer> immediate_drawer_;
  std::unique_ptr<ui::ImGuiDrawer> imgui_drawer_;
  std::unique_ptr<ui::DebugOverlayDialog> debug_overlay_;
  std::unique_ptr<ui::ConsoleDialog> console_;
  std::unique_ptr<ui::SettingsDialog> settings_;
  std::unique_ptr<ui::ImGuiDialog> achievements_overlay_;
  std::shared_ptr<ui::AchievementNotificationDialog> achievement_toast_;
  std::unique_ptr<ui::SigninDialog> signin_;
  std::unique_ptr<ui::GamerCardDialog> gamer_card_;
  bool system_screen_reported_ = false;
  std::shared_ptr<const ui::SystemScreenLook> system_screen_look_;
  uint32_t achievements_user_ = 0;  // whose achievements the screen shows
  ui::FrameStatsSource frame_stats_source_;
  std::unique_ptr<ui::ScreenshotTaker> screenshot_taker_;
  uint64_t fullscreen_callback_id_ = 0;
  uint64_t exit_after_frames_listener_ = 0;
  std::unique_ptr<ui::KeyTaps> key_taps_;  // the key_taps flag's taps, for tests

  void ToggleDebugOverlay();
  void ToggleConsole();
  void ToggleSettings();
  void ToggleAchievements();
  // Destroys the achievements overlay the player closed (UI thread).
  void CloseAchievements();
  // Opens the sign-in screen (the title asked for it); UI thread.
  void OpenSignin();
  void CloseSignin();
  // Shows a player's card (the title asked for it), replacing one already up; UI thread.
  void OpenGamerCard(online::GamerCard card);
  void CloseGamerCard();
  // Tells the title, through its notifications, whether an overlay that takes the input is open.
  void ReportInputOverlays();
  // After a screen or overlay opened or closed: hides the mouse cursor over the game and shows
  // it while one that takes clicks is up, and tells the input system whether a system screen is
  // up (replayed pads then rest for the title).
  void SystemScreensChanged();
  // Tells the title that the window lost or regained the focus: a game pauses while another
  // window is in front (menus are not affected).
  void ReportFocus(bool focused);
  // Ends the run once the given number of frames was presented: the title stops at the end of
  // the frame after (the same frame on any machine), then the window's close path runs.
  void CloseAfterFrames(uint64_t frames);
};

}  // namespace zev

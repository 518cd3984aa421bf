// SetupPresentation: runtime configuration, window, drawers, overlays and key binds; the overlay
// toggles, the input-active callback, the "fullscreen" change callback and the end of a run after
// a given number of frames.
#include "app/shell_flags.h"
#include "app/shell_log.h"
#include "app/zev_app.h"
#include "runtime/base/frame_events.h"
#include "runtime/base/text_values.h"
#include "runtime/audio/audio_system.h"
#include "runtime/core/kernel_init.h"
#include "runtime/core/kernel_state.h"
#include "runtime/cvar/cvar.h"
#include "runtime/cvar/runtime_flags.h"
#include "runtime/gpu/load_gpu_plugin.h"
#include "runtime/input/input_system.h"
#include "runtime/input/screen_pads.h"
#include "runtime/online/signin_screen.h"
#include "runtime/ui/build_stamp.h"
#include "runtime/ui/console_dialog.h"
#include "runtime/ui/key_binds.h"
#include "runtime/ui/key_taps.h"
#include "runtime/ui/message_box.h"
#include "runtime/ui/windowed_app_context.h"

namespace zev {
namespace {

constexpr uint32_t kWindowWidth = 1280;
constexpr uint32_t kWindowHeight = 720;
// The overlay layer sees input before the application's own listener (z-order 0).
constexpr uint32_t kImGuiDrawerOrder = 64;
constexpr uint32_t kErrorBox = 2;

// Closes the dialog when it is open (the member is cleared before the dialog is deleted, so
// nothing reaches a dialog being destroyed through it), else opens what make gives (may be none).
template <typename Dialog, typename Make>
void Toggle(std::unique_ptr<Dialog>& member, Make make) {
  if (member) {
    std::unique_ptr<Dialog> closing = std::move(member);
    closing.reset();
  } else {
    member = make();
  }
}

}  // namespace

bool ZevApp::SetupPresentation() {
  gpu_plugin_name_ = cvars::gpu_plugin;
  audio_factory_ = [](core::Runtime* runtime) {
    return audio::sdl::SDLAudioSystem::Create(runtime);
  };
  input_factory_ = [](bool without_devices) {
    return input::CreateDefaultInputSystem(without_devices);
  };
  kernel_initializer_ = &core::InitializeKernel;

  OnCreateGraphicsSystem(graphics_system_);
  if (!graphics_system_ && !gpu_plugin_name_.empty()) {
    graphics_system_ = system::LoadGpuPlugin(gpu_plugin_name_, "any");
    if (!graphics_system_) {
      const std::string text =
          fmt::format("Failed to load GPU plugin '{}'. See log for details.", gpu_plugin_name_);
      CORE_ERROR("{}", text);
      ShowSimpleMessageBoxUnlogged(kErrorBox, text);
      return false;
    }
  }
  if (graphics_system_) {
    const uint32_t status = graphics_system_->Setup(app_context());
    if (gpu::StatusFailed(status)) {
      // One line: the status, and what failed with what to try when the system can say it.
      const std::string failure = graphics_system_->setup_failure();
      CORE_ERROR("Graphics presentation setup failed: {:08X}{}{}", status,
                 failure.empty() ? "" : ": ", failure);
      return false;
    }
  }

  window_ = ui::Window::Create(app_context(), GetName(), kWindowWidth, kWindowHeight);
  if (!window_) {
    CORE_ERROR("Failed to create window");
    return false;
  }
  std::string title = !cvars::window_title.empty() ? cvars::window_title
                      : title_name_.empty()          ? GetName()
                                                     : title_name_;
  if (cvars::window_title_build_stamp) title += " " + ui::GetBuildStamp();
  window_->SetTitle(std::move(title));
  window_->AddListener(this);
  window_->AddInputListener(this, 0);
  if (cvars::fullscreen) window_->SetFullscreen(true);
  window_->SetCursorVisible(false);
  fullscreen_callback_id_ = cvar::RegisterChangeCallback(
      "fullscreen", [this](std::string_view /*name*/, std::string_view value) {
        if (window_) window_->SetFullscreen(text::ParseBool(value).value_or(false));
      });
  if (!window_->Open()) {
    // Not in the failure table: a window that cannot open is reported like one not created.
    CORE_ERROR("Failed to create window");
    return false;
  }
  CloseAfterFrames(cvars::exit_after_frames);
  key_taps_ = ui::KeyTaps::FromFlags(window_.get());
  // The title leaving for the system menu closes the window as a player would.
  core::SetTitleCloseHandler([window = window_.get()] { window->RequestClose(); });

  if (graphics_system_) {
    ui::Presenter* presenter = graphics_system_->presenter();
    if (!presenter) {
      // Says that frame captures do nothing here.
      screenshot_taker_ = ui::ScreenshotTaker::FromFlags(nullptr);
      return true;
    }
    if (gpu::ImmediateDrawerSource* source = graphics_system_->immediate_drawer_source()) {
      immediate_drawer_ = source->CreateImmediateDrawer();
    }
    if (immediate_drawer_) {
      immediate_drawer_->SetPresenter(presenter);
      SetupOverlays(presenter, immediate_drawer_.get());
    }
    window_->SetPresenter(presenter);
    screenshot_taker_ = ui::ScreenshotTaker::FromFlags(presenter);
  } else {
    screenshot_taker_ = ui::ScreenshotTaker::FromFlags(nullptr);  // says captures do nothing
    immediate_drawer_ = CreateImmediateDrawerWithoutGraphics();
    if (immediate_drawer_) SetupOverlays(nullptr, immediate_drawer_.get());
  }
  return true;
}

void ZevApp::SetupOverlays(ui::Presenter* presenter, ui::ImmediateDrawer* immediate_drawer) {
  imgui_drawer_.reset();
  imgui_drawer_ = std::make_unique<ui::ImGuiDrawer>(
      window_.get(), kImGuiDrawerOrder, [this](ImFontAtlas& atlas) { OnFontAtlas(atlas); },
      [this](ImGuiStyle& style, ui::ImGuiRuntimeStyle& runtime_style) {
        OnStyle(style, runtime_style);
      });
  imgui_drawer_->SetPresenter(presenter);
  imgui_drawer_->SetImmediateDrawer(immediate_drawer);
  if (cvars::show_debug_overlay) {
    debug_overlay_ =
        std::make_unique<ui::DebugOverlayDialog>(imgui_drawer_.get(), frame_stats_source_);
  }
  ui::RegisterBind("bind_debug_overlay", "F3", "Toggle debug overlay",
                   [this] { ToggleDebugOverlay(); });
  ui::RegisterBind("bind_console", "Backtick", "Toggle console overlay",
                   [this] { ToggleConsole(); });
  ui::RegisterBind("bind_settings", "F4", "Toggle settings overlay", [this] { ToggleSettings(); });
  ui::RegisterBind("bind_achievements", "F7", "Toggle achievements overlay",
                   [this] { ToggleAchievements(); });
  // The title asks from its own thread; dialogs are made on the UI thread.
  online::SetSigninScreenOpener([this] {
    core::Runtime* rt = runtime();
    if (!imgui_drawer_ || rt == nullptr || rt->online_service() == nullptr) return false;
    app_context().CallInUIThreadDeferred([this] { OpenSignin(); });
    return true;
  });
  online::SetGamerCardScreenOpener([this](const online::GamerCard& card) {
    if (!imgui_drawer_) return false;
    app_context().CallInUIThreadDeferred([this, card] { OpenGamerCard(card); });
    return true;
  });
  online::SetAchievementsScreenOpener([this](uint32_t user) {
    if (!imgui_drawer_) return false;
    app_context().CallInUIThreadDeferred([this, user] {
      achievements_user_ = user;
      if (!achievements_overlay_) ToggleAchievements();
    });
    return true;
  });
  OnOverlaysReady(imgui_drawer_.get());
}

void ZevApp::OpenSignin() {
  core::Runtime* rt = runtime();
  if (signin_ || !imgui_drawer_ || rt == nullptr || rt->online_service() == nullptr) return;
  signin_ = std::make_unique<ui::SigninDialog>(
      imgui_drawer_.get(), rt->online_service(), system_screen_look_,
      [this] { app_context().CallInUIThreadDeferred([this] { CloseSignin(); }); },
      input::ScreenPadsOf(rt->input_system()));
  CORE_INFO("sign-in screen opened after frame {}", frame::PresentedFrames());
  SystemScreensChanged();
}

void ZevApp::CloseSignin() {
  if (!signin_) return;
  signin_.reset();
  CORE_INFO("sign-in screen closed after frame {}", frame::PresentedFrames());
  SystemScreensChanged();
}

void ZevApp::OpenGamerCard(online::GamerCard card) {
  core::Runtime* rt = runtime();
  if (!imgui_drawer_ || rt == nullptr) return;
  gamer_card_.reset();
  gamer_card_ = std::make_unique<ui::GamerCardDialog>(
      imgui_drawer_.get(), std::move(card), system_screen_look_,
      [this] { app_context().CallInUIThreadDeferred([this] { CloseGamerCard(); }); },
      input::ScreenPadsOf(rt->input_system()));
  SystemScreensChanged();
}

void ZevApp::CloseGamerCard() {
  if (!gamer_card_) return;
  gamer_card_.reset();
  CORE_INFO("gamer card closed after frame {}", frame::PresentedFrames());
  SystemScreensChanged();
}

void ZevApp::SystemScreensChanged() {
  // Over the game picture the pointer is only in the way; a screen that takes clicks shows it.
  if (window_) {
    window_->SetCursorVisible(console_ || settings_ || achievements_overlay_ || signin_ ||
                              gamer_card_);
  }
  // While a system screen is up, replayed pads rest for the title as real ones do.
  core::Runtime* rt = runtime();
  if (rt == nullptr || rt->input_system() == nullptr) return;
  rt->input_system()->SetSystemScreenShown(signin_ || gamer_card_ || achievements_overlay_);
}

void ZevApp::ReportInputOverlays() {
  SystemScreensChanged();
  // The sign-in screen reports itself; these are the shell's own overlays that take the input.
  const bool open = console_ || settings_ || achievements_overlay_;
  if (open == system_screen_reported_) return;
  system_screen_reported_ = open;
  online::ReportSystemScreen(open);
}

void ZevApp::ToggleDebugOverlay() {
  Toggle(debug_overlay_, [this]() -> std::unique_ptr<ui::DebugOverlayDialog> {
    if (!imgui_drawer_) return nullptr;
    return std::make_unique<ui::DebugOverlayDialog>(imgui_drawer_.get(), frame_stats_source_);
  });
}

void ZevApp::ToggleConsole() {
  Toggle(console_, [this]() -> std::unique_ptr<ui::ConsoleDialog> {
    if (!imgui_drawer_) return nullptr;
    return std::make_unique<ui::ConsoleDialog>(imgui_drawer_.get(), log_sink_);
  });
  ReportInputOverlays();
}

void ZevApp::ToggleSettings() {
  Toggle(settings_, [this]() -> std::unique_ptr<ui::SettingsDialog> {
    if (!imgui_drawer_) return nullptr;
    return std::make_unique<ui::SettingsDialog>(imgui_drawer_.get(), config_path_);
  });
  ReportInputOverlays();
}

void ZevApp::ToggleAchievements() {
  Toggle(achievements_overlay_, [this] { return CreateAchievementsOverlay(); });  // may give none
  CORE_INFO("achievements overlay {} after frame {}", achievements_overlay_ ? "opened" : "closed",
            frame::PresentedFrames());
  ReportInputOverlays();
}

std::unique_ptr<ui::ImGuiDialog> ZevApp::CreateAchievementsOverlay() {
  core::Runtime* rt = runtime();
  if (!rt || !rt->kernel_state() || !imgui_drawer_ || !immediate_drawer_) return nullptr;
  // The awards of the profile signed in on the user's pad (none signed in: all locked).
  ui::AchievementsOverlayDialog::AwardReader read_awards;
  if (online::OnlineService* service = rt->online_service()) {
    read_awards = [service, user = achievements_user_] {
      kernel::XUID xuid = 0;
      if (service->GetXuid(user, &xuid) != 0 || xuid == 0) return std::map<uint32_t, int64_t>{};
      return service->scores().Achievements(xuid);
    };
  }
  // The player closed it: gone on the UI thread, and the title hears the screen has closed.
  auto on_close = [this] { app_context().CallInUIThreadDeferred([this] { CloseAchievements(); }); };
  return std::make_unique<ui::AchievementsOverlayDialog>(
      imgui_drawer_.get(), rt->kernel_state()->achievement_manager(), system_screen_look_,
      std::move(read_awards), std::move(on_close), input::ScreenPadsOf(rt->input_system()));
}

void ZevApp::CloseAchievements() {
  if (!achievements_overlay_) return;
  achievements_overlay_.reset();
  CORE_INFO("achievements overlay closed after frame {}", frame::PresentedFrames());
  ReportInputOverlays();
}

std::unique_ptr<ui::AchievementNotificationDialog> ZevApp::CreateAchievementToast() {
  core::Runtime* rt = runtime();
  if (!rt || !imgui_drawer_ || !immediate_drawer_) return nullptr;
  return std::make_unique<ui::AchievementToastDialog>(imgui_drawer_.get(), immediate_drawer_.get(),
                                                      rt, system_screen_look_);
}

void ZevApp::SetUpAchievementToast() {
  if (!achievement_toast_) achievement_toast_ = CreateAchievementToast();
  core::Runtime* rt = runtime();
  if (!achievement_toast_ || achievement_callback_id_ != 0 || !rt || !rt->kernel_state()) return;
  // The callback keeps only a weak reference: a toast released at teardown drops late events.
  std::weak_ptr<ui::AchievementNotificationDialog> weak = achievement_toast_;
  achievement_callback_id_ =
      rt->kernel_state()->achievement_manager()->RegisterNotificationCallback(
          [weak](const system::AchievementEvent& event) {
            if (auto toast = weak.lock()) toast->Show(event);
          });
}

bool ZevApp::IsTitleInputActive() const {
  // The sign-in screen and the gamer card are the system's: the title gets no input under them.
  if (signin_ || gamer_card_) return false;
  if (!debug_overlay_ && !console_ && !settings_ && !achievements_overlay_ && !signin_) return true;
  return !(imgui_drawer_ && imgui_drawer_->WantsInputCapture());
}

void ZevApp::SetFrameStatsSource(ui::FrameStatsSource source) {
  frame_stats_source_ = std::move(source);
  if (debug_overlay_) debug_overlay_->SetFrameStatsSource(frame_stats_source_);
}

void ZevApp::CloseAfterFrames(uint64_t frames) {
  if (frames == 0 || !window_) return;
  ui::Window* window = window_.get();
  // The title is stopped here, on its own presenting thread, not when the window's close reaches
  // the UI thread: under load that came a varying number of frames later, and those frames read
  // the replay's later presses. One frame past the last, whose audio step renders the passes the
  // last present made due (the lockstep capture's end).
  exit_after_frames_listener_ = frame::AddPresentListener([this, window, frames](uint64_t frame) {
    if (frame != frames + 1) return;
    if (core::Runtime* rt = runtime(); rt != nullptr && rt->kernel_state() != nullptr) {
      rt->kernel_state()->RequestTitleStop();
    }
    window->RequestClose();
  });
}

}  // namespace zev

// ConstructRuntime and LaunchModule: the runtime, the title image and the guest main thread, with
// the launch and the watcher thread that ends the message loop once the title returns.
#include "app/zev_app.h"

#include <chrono>

#include "app/shell_log.h"
#include "runtime/base/filesystem.h"
#include "runtime/base/quoted_text.h"
#include "runtime/base/string_util.h"
#include "runtime/core/kernel_state.h"
#include "runtime/core/status.h"
#include "runtime/cvar/runtime_flags.h"
#include "runtime/input/input_system.h"
#include "runtime/kernel/files.h"
#include "runtime/ui/message_box.h"
#include "runtime/ui/windowed_app_context.h"

namespace zev {
namespace {

// Message-box type of every set-up failure the user can mend.
constexpr uint32_t kErrorBox = 2;

// What mends a missing or broken game data folder, as the end of each such message.
constexpr const char* kBuildTheData =
    "scripts/run.sh builds the game and its data and starts the game with them";

// A start-up fault the player can mend: one error line, and the same words in a box when a
// display can show one.
void ReportStartupFault(const std::string& text) {
  CORE_ERROR("{}", text);
  ShowSimpleMessageBoxUnlogged(kErrorBox, text);
}

// The host file an entry path names, checked before the runtime loads it: a leading "game:\" or
// "d:\" (exactly so) is dropped and backslashes become slashes; the file matches exactly or, in
// its folder, case-insensitively.
std::optional<std::filesystem::path> FindEntryImage(const std::filesystem::path& game_data_root,
                                                    const std::string& entry,
                                                    std::filesystem::path& full) {
  std::string rel = entry;
  if (rel.size() >= 6 && rel.compare(0, 6, "game:\\") == 0) {
    rel.erase(0, 6);
  } else if (rel.size() >= 3 && rel.compare(0, 3, "d:\\") == 0) {
    rel.erase(0, 3);
  }
  for (char& c : rel) {
    if (c == '\\') c = '/';
  }
  full = game_data_root / std::filesystem::path(rel);
  std::error_code ec;
  if (std::filesystem::is_regular_file(full, ec)) return full;

  const std::string name = path_to_utf8(full.filename());
  const std::filesystem::path parent = full.parent_path();
  if (!std::filesystem::is_directory(parent, ec)) return std::nullopt;
  for (std::filesystem::directory_iterator it(parent, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code type_ec;
    if (!it->is_regular_file(type_ec)) continue;
    if (string::utf8_equal_case(path_to_utf8(it->path().filename()), name)) return it->path();
  }
  return std::nullopt;
}

}  // namespace

bool ZevApp::ConstructRuntime(PathConfig paths) {
  std::error_code ec;
  if (paths.game_data_root.empty()) {
    ReportStartupFault(fmt::format(
        "The game's data folder is not set: neither '{}' nor --game_data_root=FOLDER names it. {}.",
        text::Quote(path_to_utf8(paths.config_file)), kBuildTheData));
    return false;
  }
  if (!std::filesystem::is_directory(paths.game_data_root, ec)) {
    // A name that exists but is no folder is a different mistake from a missing one.
    const bool exists = std::filesystem::exists(paths.game_data_root, ec);
    ReportStartupFault(fmt::format("The game's data folder '{}' {}. {}.",
                                   text::Quote(path_to_utf8(paths.game_data_root)),
                                   exists ? "is a file, not a folder" : "does not exist",
                                   kBuildTheData));
    return false;
  }

  runtime_.reset();
  runtime_ = std::make_unique<core::Runtime>(paths.game_data_root, paths.user_data_root,
                                       paths.update_data_root, paths.cache_root,
                                       paths.metadata_root);
  runtime_->set_app_context(&app_context());
  if (window_) runtime_->set_display_window(window_.get());
  if (imgui_drawer_) runtime_->set_imgui_drawer(imgui_drawer_.get());

  core::RuntimeConfig config;
  config.graphics_system = std::move(graphics_system_);
  config.gpu_plugin = std::move(gpu_plugin_name_);
  config.audio_factory = std::move(audio_factory_);
  config.input_factory = std::move(input_factory_);
  config.kernel_initializer = std::move(kernel_initializer_);
  config.flag = runtime_flag_;
  config.default_profile_name = default_profile_name_;
  const uint32_t status = runtime_->Setup(image_info_, std::move(config));
  if (core::StatusFailed(status)) {
    CORE_ERROR("Runtime setup failed: {:08X}", status);
    return false;
  }
  // The set-up gave the file service the runtime's folders; a named screenshot folder takes the
  // title's screenshots too, beside the frame captures.
  if (!cvars::screenshot_dir.empty()) kernel::SetScreenshotRoot(cvars::screenshot_dir);

  if (window_ && runtime_->input_system()) runtime_->input_system()->AttachWindow(window_.get());
  if (image_info_.post_setup && runtime_->kernel_state()) {
    image_info_.post_setup(runtime_->kernel_state());
  }
  if (imgui_drawer_ && runtime_->input_system()) {
    runtime_->input_system()->SetActiveCallback([this] { return IsTitleInputActive(); });
  }
  if (runtime_->online_service()) ui::AddProfilesSettingsPage(runtime_->online_service());

  std::string entry = "game:\\default.xex";
  OnEditEntryPath(entry);
  std::filesystem::path full;
  if (!FindEntryImage(paths.game_data_root, entry, full)) {
    ReportStartupFault(fmt::format(
        "The game's data folder '{}' has no game program: '{}' is missing, so the data was not "
        "built or is incomplete. {}.",
        text::Quote(path_to_utf8(paths.game_data_root)), text::Quote(path_to_utf8(full)),
        kBuildTheData));
    return false;
  }

  const uint32_t load_status = runtime_->LoadXexImage(entry);
  if (core::StatusFailed(load_status)) {
    ReportStartupFault(fmt::format(
        "The game program '{}' in the game's data folder cannot be loaded (status {:08X}): it is "
        "damaged or from another build. {}.",
        text::Quote(path_to_utf8(full)), load_status, kBuildTheData));
    return false;
  }
  OnImageLoaded();

  if (image_info_.guest_heap == 1) {
    // This runtime has no guest C-runtime heap to offer; an image that needs one cannot run.
    CORE_ERROR("Failed to initialize zevcrt heap");
    return false;
  }

  OnRuntimeReady();
  return true;
}

void ZevApp::LaunchModule() {
  app_context().CallInUIThreadDeferred([this] { Launch(); });
}

void ZevApp::Launch() {
  if (watcher_thread_.joinable()) {
    // The launch runs once per process; a second one (a resume callback called twice) must
    // neither replace the running watcher nor end the run that is already going.
    CORE_ERROR("The title was already launched; ignoring a second launch");
    return;
  }
  SetUpAchievementToast();
  OnBeforeLaunch();
  core::object_ref<core::XThread> thread;
  if (runtime_) thread = runtime_->PrepareModuleLaunch();
  if (!thread) {
    CORE_ERROR("Failed to launch module");
    app_context().QuitFromUIThread();
    return;
  }

  gpu::GraphicsSystem* graphics = runtime_->graphics_system();
  if (graphics && !runtime_->cache_root().empty() && runtime_->kernel_state()) {
    const uint32_t title_id = runtime_->kernel_state()->title_id();
    if (title_id != 0) {
      CORE_INFO("Initializing shader storage for title {:08X}...", title_id);
      graphics->InitializeShaderStorage(runtime_->cache_root(), title_id, true);
    }
  }

  OnThreadCreated(thread.get());
  if (core::StatusFailed(thread->Resume(nullptr))) {
    // No host thread: nothing would ever end for the watcher to see.
    CORE_ERROR("Failed to launch module");
    app_context().QuitFromUIThread();
    return;
  }
  watcher_done_ = false;
  watcher_thread_ = std::thread(&ZevApp::launch_watcher_thread, this, std::move(thread));
}

void ZevApp::launch_watcher_thread(ZevApp* app, core::object_ref<core::XThread> thread) {
  thread->Wait(0, 0, 0, nullptr);
  app->OnThreadExited(thread.get());
  CORE_INFO("Execution complete");
  if (!app->closing_) {
    ui::WindowedAppContext& context = app->app_context();
    context.CallInUIThread([&context] { context.QuitFromUIThread(); });
  }
  thread.reset();
  app->watcher_done_ = true;
}

void ZevApp::JoinWatcher() {
  if (!watcher_thread_.joinable()) return;
  // The title may still run when the loop ended another way; stop it so the watcher can end.
  if (runtime_ && runtime_->kernel_state() && !watcher_done_) runtime_->kernel_state()->TerminateTitle();
  // The watcher may be waiting for the UI thread to run its quit request; keep serving the queue.
  while (!watcher_done_) {
    app_context().ExecutePendingFunctionsFromUIThread();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  watcher_thread_.join();
}

}  // namespace zev

#include "runtime/core/runtime.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <vector>

#include "runtime/base/filesystem.h"
#include "runtime/base/quoted_text.h"
#include "runtime/core/function_table.h"
#include "runtime/core/kernel_state.h"
#include "runtime/core/status.h"
#include "runtime/core/xex_image.h"
#include "runtime/input/input_system.h"
#include "runtime/kernel/files.h"
#include "runtime/kernel/kernel_object.h"
#include "runtime/logging/logging.h"
#include "runtime/online/online_flags.h"
#include "runtime/online/online_log.h"
#include "runtime/online/online_service.h"
#include "runtime/base/frame_events.h"
#include "runtime/cvar/runtime_flags.h"

namespace zev::core {
namespace {

// No title image comes near this; a larger file is refused before it is read.
constexpr uintmax_t kMaxImageFileSize = 256u << 20;

}  // namespace

Runtime::Runtime(std::filesystem::path game_data_root, std::filesystem::path user_data_root,
                 std::filesystem::path update_data_root, std::filesystem::path cache_root,
                 std::filesystem::path metadata_root)
    : game_data_root_(std::move(game_data_root)),
      user_data_root_(std::move(user_data_root)),
      update_data_root_(std::move(update_data_root)),
      cache_root_(std::move(cache_root)),
      metadata_root_(std::move(metadata_root)) {}

Runtime::~Runtime() {
  if (main_thread_ && !main_thread_->exited() && kernel_state_) kernel_state_->TerminateTitle();
  main_thread_.reset();  // joins the host thread
  StopOnlineService();
  input_system_.reset();
  audio_system_.reset();
  graphics_system_.reset();
  kernel_state_.reset();
  if (set_up_) core::SetResolverImage(nullptr);
  memory_.reset();
}

uint32_t Runtime::Setup(const PPCImageInfo& image_info, RuntimeConfig config) {
  if (set_up_) return kStatusInvalidState;
  image_info_ = image_info;
  memory_ = std::make_unique<Memory>();
  if (!memory_->valid()) return kStatusNoMemory;
  kernel_state_ = std::make_unique<core::KernelState>(this, memory_.get());
  kernel::SetGameDataRoot(game_data_root_);
  kernel::SetUserDataRoot(user_data_root_);

  if (!core::FillFunctionTable(*memory_, image_info_)) return kStatusNoMemory;
  core::SetResolverImage(&image_info_);
  set_up_ = true;

  graphics_system_ = std::move(config.graphics_system);
  gpu_plugin_ = std::move(config.gpu_plugin);
  if (config.audio_factory) audio_system_ = config.audio_factory(this);
  if (config.input_factory) {
    input_system_ = config.input_factory(display_window_ == nullptr);
    if (!input_system_) return kStatusUnsuccessful;  // the factory logged why
  }
  StartOnlineService(config.default_profile_name);
  if (config.kernel_initializer) config.kernel_initializer(this, kernel_state_.get());
  return kStatusSuccess;
}

void Runtime::StartOnlineService(const std::string& default_profile_name) {
  if (user_data_root_.empty()) return;
  online::OnlineServiceOptions options;
  options.default_profile_name = default_profile_name;
  options.user_data_root = user_data_root_;
  options.delay_frames = cvars::online_delay_frames;
  options.wait_for_work_at_present = cvars::virtual_clock;
  core::KernelState* state = kernel_state_.get();
  // The service thread reads the stop mark and tells the manager through shares of its own: a
  // thread the stop below gives up on still does both after the kernel state is gone.
  options.host_stopping = [mark = state->terminating_mark()] { return mark->load(); };
  // The shell's achievement toast listens on the kernel state's manager.
  options.achievement_events = state->shared_achievement_manager();
  const char* user = std::getenv("USER");
  options.system_user_name = user != nullptr ? user : "";
  if (online::ProfileSigninGiven()) options.signin_overrides = cvars::profile_signin;
  options.faults = cvars::online_fail;
  online_service_ = std::make_unique<online::OnlineService>(std::move(options));
  online::OnlineService* service = online_service_.get();
  online::SetActiveService(service);
  online_present_listener_ = frame::AddPresentListener([service](uint64_t) { service->OnPresent(); });
  // The last file work of the title (a settings write queued as the window closed) must land
  // before the process ends.
  // A write the host never finishes (a hung disk) is given up after kLastFlushWait, so the
  // process still ends close to the host's grace; the log says what was not written.
  online_flush_callback_ = kernel_state_->AddTerminateFlushCallback([service] {
    constexpr auto kLastFlushWait = std::chrono::milliseconds(500);
    if (!service->FinishFileWork(kLastFlushWait)) {
      ZEV_LOG_WARN(online::OnlineLogCategory(),
                   "Profile file work still running {} ms after the title stopped; the process "
                   "ends without it",
                   kLastFlushWait.count());
    }
  });
}

void Runtime::StopOnlineService() {
  if (!online_service_) return;
  frame::RemovePresentListener(online_present_listener_);
  if (kernel_state_) kernel_state_->RemoveTerminateFlushCallback(online_flush_callback_);
  online::SetActiveService(nullptr);
  // The terminate flush gave the file work its time already; a thread still busy after this
  // (a write the host never finishes, a thread kept off its core) does not hold the quit.
  constexpr auto kServiceStopWait = std::chrono::milliseconds(500);
  if (!online_service_->Stop(kServiceStopWait)) {
    ZEV_LOG_WARN(online::OnlineLogCategory(),
                 "The online service's thread did not stop within {} ms; the service is left to "
                 "the process's end",
                 kServiceStopWait.count());
    // Never destroyed: its thread still uses it, and through it the stop mark and achievement
    // manager it shares; it completes no call any more. Reachable, so leak checkers stay quiet.
    static auto* left = new std::vector<std::unique_ptr<online::OnlineService>>();
    left->push_back(std::move(online_service_));
    return;
  }
  online_service_.reset();
}

uint32_t Runtime::LoadXexImage(std::string_view guest_path) {
  if (!set_up_) return kStatusInvalidState;
  std::optional<std::filesystem::path> file = kernel::ResolveGuestPath(guest_path);
  if (!file) {
    ZEV_LOG_ERROR(kernel::KernelLogCategory(), "{}: no such file under {}", guest_path,
                  text::Quote(path_to_utf8(game_data_root_)));
    return kStatusNoSuchFile;
  }
  std::error_code ec;
  const uintmax_t size = std::filesystem::file_size(*file, ec);
  if (ec || size > kMaxImageFileSize) {
    ZEV_LOG_ERROR(kernel::KernelLogCategory(), "{}: {}", text::Quote(path_to_utf8(*file)),
                  ec ? "size cannot be read" : "file is too large to be a title image");
    return ec ? kStatusNoSuchFile : kStatusInvalidImageFormat;
  }
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  std::ifstream in(*file, std::ios::binary);
  if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
    ZEV_LOG_ERROR(kernel::KernelLogCategory(), "{}: read failed",
                  text::Quote(path_to_utf8(*file)));
    return kStatusUnsuccessful;
  }
  core::LoadResult result = core::LoadXex(bytes, image_info_, *memory_);
  if (StatusFailed(result.status)) {
    ZEV_LOG_ERROR(kernel::KernelLogCategory(), "{}: {}", text::Quote(path_to_utf8(*file)),
                  result.fault);
    return result.status;
  }
  entry_point_ = result.header.entry_point;
  kernel_state_->set_title_id(result.header.title_id);
  ZEV_LOG_DEBUG(kernel::KernelLogCategory(), "Loaded {} (title {:08X}, entry {:08X})", guest_path,
                result.header.title_id, result.header.entry_point);
  return kStatusSuccess;
}

core::object_ref<core::XThread> Runtime::PrepareModuleLaunch() {
  if (!entry_point_ || !kernel_state_) {
    ZEV_LOG_ERROR(kernel::KernelLogCategory(), "No title image is loaded; there is nothing to launch");
    return {};
  }
  if (main_thread_) {
    ZEV_LOG_ERROR(kernel::KernelLogCategory(), "The guest main thread was already prepared");
    return {};
  }
  auto thread = core::XThread::Create(kernel_state_.get(), entry_point_, kMainThreadStackSize,
                                        0, "guest main");
  if (!thread) return {};
  main_thread_ = thread;  // the runtime keeps its own reference
  return thread;
}

}  // namespace zev::core

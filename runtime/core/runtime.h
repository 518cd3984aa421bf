// The runtime: guest memory, the kernel state, the loaded title image, and the graphics, audio
// and input systems the title runs on. The shell builds it with five folders, sets it up with the
// image description of the translated code, loads the title image and asks for the guest main
// thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "runtime/audio/audio_system.h"
#include "runtime/core/memory.h"
#include "runtime/core/ppc_image_info.h"
#include "runtime/core/xobject.h"
#include "runtime/gpu/graphics_system.h"

namespace zev::input {
class InputSystem;
}
namespace zev::ui {
class ImGuiDrawer;
class Window;
class WindowedAppContext;
}  // namespace zev::ui
namespace zev::core {
class KernelState;
}
namespace zev::online {
class OnlineService;
}

namespace zev::core {

class Runtime;

// What the shell hands to Setup, in this order.
struct RuntimeConfig {
  std::unique_ptr<gpu::GraphicsSystem> graphics_system;  // may be empty: no graphics
  std::string gpu_plugin;
  // Builds the audio output; the runtime passes itself as the dispatcher of audio callbacks.
  std::function<std::unique_ptr<audio::AudioSystem>(Runtime*)> audio_factory;
  // Builds the input system; the argument is true when no devices are to be opened (no window).
  // A factory that gives none fails the set-up (e.g. a malformed input replay file).
  std::function<std::unique_ptr<input::InputSystem>(bool)> input_factory;
  std::function<void(Runtime*, core::KernelState*)> kernel_initializer;
  bool flag = false;  // reserved; false
  // The name of a profile made when there is none and the system gives no user name (the
  // title's word for a player in its language); empty: "Player".
  std::string default_profile_name;
};

class Runtime {
 public:
  Runtime(std::filesystem::path game_data_root, std::filesystem::path user_data_root,
          std::filesystem::path update_data_root, std::filesystem::path cache_root,
          std::filesystem::path metadata_root);
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  // Reserves guest memory, builds the kernel state, fills the host function table from the
  // image's mapping array and takes the systems of the configuration. Gives 0 or a failure status
  // (0x40000000 or above); only the first call can succeed.
  uint32_t Setup(const PPCImageInfo& image_info, RuntimeConfig config);

  // Loads the title image named by a guest path ("game:\default.xex") into guest memory at its
  // base. A missing or damaged file gives a failure status and one error line naming the file and
  // the fault.
  uint32_t LoadXexImage(std::string_view guest_path);

  // The guest main thread, created suspended at the loaded image's entry; none (logged) before an
  // image is loaded, or when no thread can be had. The caller's reference is counted.
  core::object_ref<core::XThread> PrepareModuleLaunch();

  // Set by the shell.
  void set_app_context(ui::WindowedAppContext* context) { app_context_ = context; }
  ui::WindowedAppContext* app_context() const { return app_context_; }
  void set_display_window(ui::Window* window) { display_window_ = window; }
  ui::Window* display_window() const { return display_window_; }
  void set_imgui_drawer(ui::ImGuiDrawer* drawer) { imgui_drawer_ = drawer; }
  ui::ImGuiDrawer* imgui_drawer() const { return imgui_drawer_; }

  Memory* memory() const { return memory_.get(); }
  core::KernelState* kernel_state() const { return kernel_state_.get(); }
  gpu::GraphicsSystem* graphics_system() const { return graphics_system_.get(); }
  audio::AudioSystem* audio_system() const { return audio_system_.get(); }
  input::InputSystem* input_system() const { return input_system_.get(); }
  // The local online service; none when the runtime has no user data root.
  online::OnlineService* online_service() const { return online_service_.get(); }
  const std::string& gpu_plugin() const { return gpu_plugin_; }

  const PPCImageInfo& image_info() const { return image_info_; }
  // Entry address of the loaded image; 0 before one is loaded.
  uint32_t entry_point() const { return entry_point_; }

  const std::filesystem::path& game_data_root() const { return game_data_root_; }
  const std::filesystem::path& user_data_root() const { return user_data_root_; }
  const std::filesystem::path& update_data_root() const { return update_data_root_; }
  const std::filesystem::path& cache_root() const { return cache_root_; }
  const std::filesystem::path& metadata_root() const { return metadata_root_; }

  // Guest stack of the main thread.
  static constexpr uint32_t kMainThreadStackSize = 256 * 1024;

 private:
  std::filesystem::path game_data_root_;
  std::filesystem::path user_data_root_;
  std::filesystem::path update_data_root_;
  std::filesystem::path cache_root_;
  std::filesystem::path metadata_root_;

  ui::WindowedAppContext* app_context_ = nullptr;
  ui::Window* display_window_ = nullptr;
  ui::ImGuiDrawer* imgui_drawer_ = nullptr;

  PPCImageInfo image_info_{};
  bool set_up_ = false;
  uint32_t entry_point_ = 0;
  std::unique_ptr<Memory> memory_;
  std::unique_ptr<core::KernelState> kernel_state_;
  std::unique_ptr<gpu::GraphicsSystem> graphics_system_;
  std::string gpu_plugin_;
  std::unique_ptr<audio::AudioSystem> audio_system_;
  std::unique_ptr<input::InputSystem> input_system_;
  std::unique_ptr<online::OnlineService> online_service_;
  uint64_t online_present_listener_ = 0;
  uint64_t online_flush_callback_ = 0;
  core::object_ref<core::XThread> main_thread_;

  void StartOnlineService(const std::string& default_profile_name);
  void StopOnlineService();
};

}  // namespace zev::core

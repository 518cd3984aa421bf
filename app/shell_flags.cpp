#include "app/shell_flags.h"

ZEV_DEFINE_string(window_title, "",
                  "Text for the window title bar. Empty (the default) shows the game's name.",
                  "UI");
ZEV_DEFINE_bool(window_title_build_stamp, false,
                "Append the build stamp (runtime version, revision and build type) to the window "
                "title.",
                "UI");

// Startup-only: the graphics system is chosen once, before the window opens.
namespace cvars {
std::string gpu_plugin;
}
static ::zev::cvar::FlagRegistrar zev_flag_registrar_gpu_plugin(::zev::cvar::MakeStringEntry(
    "gpu_plugin", &cvars::gpu_plugin, "", "GPU",
    "Graphics system to load at start-up: 'gl' (OpenGL 3.3, the default of the built "
    "configuration file) draws the game; empty draws nothing (tests and measurements)."));
static const bool gpu_plugin_is_startup_only =
    (zev_flag_registrar_gpu_plugin.lifecycle(0), true);

namespace zev {
// Referenced by the entry so this file's registrars are always linked in.
void LinkShellFlags() { (void)gpu_plugin_is_startup_only; }
}  // namespace zev

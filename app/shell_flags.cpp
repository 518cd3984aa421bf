#include "app/shell_flags.h"

ZEV_DEFINE_string(window_title, "",
                  "Text for the window title bar. Empty (the default) uses the title's own name. A "
                  "bundle that ships to someone else wants the game's real name here, not the "
                  "project slug.",
                  "UI");
ZEV_DEFINE_bool(window_title_build_stamp, false,
                "Append the SDK build stamp to the window title. Useful while bringing a title up "
                "and telling two builds apart; noise in anything handed to a player, so off by "
                "default.",
                "UI");

// Startup-only: the graphics system is chosen once, before the window opens.
namespace cvars {
std::string gpu_plugin;
}
static ::zev::cvar::FlagRegistrar zev_flag_registrar_gpu_plugin(::zev::cvar::MakeStringEntry(
    "gpu_plugin", &cvars::gpu_plugin, "", "GPU",
    "GPU emulation plugin to load at startup (e.g. 'xenos'); empty disables GPU emulation"));
static const bool gpu_plugin_is_startup_only =
    (zev_flag_registrar_gpu_plugin.lifecycle(0), true);

namespace zev {
// Referenced by the entry so this file's registrars are always linked in.
void LinkShellFlags() { (void)gpu_plugin_is_startup_only; }
}  // namespace zev

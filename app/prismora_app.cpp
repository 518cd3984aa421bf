/*
 * Ties the title's image to the shell: the constructor hooks in the variable tools, and the
 * title's screen look is loaded just before the base class builds the runtime.
 */
#include "app/prismora_app.h"

#include "app/named_var_tools.h"
#include "app/system_screen_look.h"
#include "generated/ppc_image.h"
#include "globals/initializer_blocks.h"
#include "runtime/kernel/system_settings.h"

namespace zev {

PrismoraApp::PrismoraApp(ui::WindowedAppContext& context)
    : ZevApp(context, "prismora", prismora_image_info(), "") {
  SetTitleName(kGameName);
  // set_var, run_command and the tunables page start once the title has built its variables.
  title::globals_set_built_hook(title::StartNamedVarTools);
}

PrismoraApp::~PrismoraApp() = default;

bool PrismoraApp::ConstructRuntime(PathConfig paths) {
  // With no data folder there is nothing to load from; the base call below reports that and
  // returns false.
  if (!paths.game_data_root.empty()) {
    TitleSystemScreens screens = LoadTitleSystemScreens(paths.game_data_root, kernel::XGetLanguage());
    SetSystemScreenLook(std::move(screens.look));
    // Set before the base call, which copies this name into the runtime's configuration.
    default_profile_name_ = std::move(screens.default_profile_name);
  }
  return ZevApp::ConstructRuntime(std::move(paths));
}

std::unique_ptr<ui::WindowedApp> create_app(ui::WindowedAppContext& context) {
  return std::make_unique<PrismoraApp>(context);
}

}  // namespace zev

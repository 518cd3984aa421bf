#include "app/prismora_app.h"

#include "app/named_var_tools.h"
#include "generated/ppc_image.h"
#include "globals/initializer_blocks.h"

namespace zev {

PrismoraApp::PrismoraApp(ui::WindowedAppContext& context)
    : ZevApp(context, "prismora", prismora_image_info(), "") {
  SetTitleName(kGameName);
  // set_var, run_command and the tunables page start once the title has built its variables.
  title::globals_set_built_hook(title::StartNamedVarTools);
}

PrismoraApp::~PrismoraApp() = default;

std::unique_ptr<ui::WindowedApp> create_app(ui::WindowedAppContext& context) {
  return std::make_unique<PrismoraApp>(context);
}

}  // namespace zev

#include "app/prismora_app.h"

namespace zev {

PrismoraApp::PrismoraApp(ui::WindowedAppContext& context)
    : ZevApp(context, "prismora", prismora_image_info(), "") {}

PrismoraApp::~PrismoraApp() = default;

std::unique_ptr<ui::WindowedApp> create_app(ui::WindowedAppContext& context) {
  return std::make_unique<PrismoraApp>(context);
}

}  // namespace zev

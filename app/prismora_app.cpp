#include "app/prismora_app.h"

namespace zev {

const PPCImageInfo& prismora_image_info() {
  static const PPCFuncMapping kNoFunctions[] = {{0, nullptr}};
  static const PPCImageInfo info = {
      0x82030000u, 0x0014A1A4u, 0x82000000u, 0x00220000u, kNoFunctions, 0, {}, nullptr,
      {0, 0, 0, 0, 0, 0, 0, 1}};
  return info;
}

PrismoraApp::PrismoraApp(ui::WindowedAppContext& context)
    : ZevApp(context, "prismora", prismora_image_info(), "") {}

PrismoraApp::~PrismoraApp() = default;

std::unique_ptr<ui::WindowedApp> create_app(ui::WindowedAppContext& context) {
  return std::make_unique<PrismoraApp>(context);
}

}  // namespace zev

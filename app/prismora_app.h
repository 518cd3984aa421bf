#pragma once

#include <memory>

#include "app/zev_app.h"

namespace zev {

// The game's name as a player reads it (window title, --version); "prismora" names its files.
inline constexpr const char* kGameName = "Prismora";

// The title's application: the framework class under the name "prismora", with no positional
// options; it gives the system screens the title's look.
class PrismoraApp final : public ZevApp {
 public:
  explicit PrismoraApp(ui::WindowedAppContext& context);
  ~PrismoraApp() override;

 protected:
  // The system screens take the title's look and language before the runtime starts.
  bool ConstructRuntime(PathConfig paths) override;
};

// The application factory the entry calls.
std::unique_ptr<ui::WindowedApp> create_app(ui::WindowedAppContext& context);

}  // namespace zev

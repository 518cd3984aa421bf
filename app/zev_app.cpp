#include "app/zev_app.h"

#include "app/shell_log.h"
#include "runtime/base/filesystem.h"
#include "runtime/cvar/cvar.h"
#include "runtime/cvar/runtime_flags.h"
#include "runtime/logging/logging.h"
#include "runtime/ui/windowed_app_context.h"

namespace zev {

ZevApp::ZevApp(ui::WindowedAppContext& context, std::string name, const PPCImageInfo& image_info,
               std::string usage)
    : WindowedApp(context, std::move(name), std::move(usage)), image_info_(image_info) {}

ZevApp::~ZevApp() = default;

bool ZevApp::OnInitialize() {
  if (!SetupEnvironment()) return false;
  if (!SetupPresentation()) return false;
  ResumeCallback resume = MakeResumeCallback();
  std::optional<PathConfig> paths = OnStartGate(path_config_, resume);
  if (paths) {
    if (!ConstructRuntime(*paths)) return false;
    LaunchModule();
    return true;
  }
  return true;  // deferred: the subclass resumes later
}

ZevApp::ResumeCallback ZevApp::MakeResumeCallback() {
  return [this](PathConfig paths) {
    if (closing_) return;
    if (ConstructRuntime(std::move(paths))) {
      LaunchModule();
    } else {
      app_context().QuitFromUIThread();
    }
  };
}

void ZevApp::OnDestroy() {
  FlushLogging();
}

}  // namespace zev

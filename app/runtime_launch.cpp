// ConstructRuntime and LaunchModule: the runtime, the title image and the guest main thread.
#include "app/zev_app.h"

#include "app/shell_log.h"
#include "runtime/ui/windowed_app_context.h"

namespace zev {

bool ZevApp::ConstructRuntime(PathConfig /*paths*/) {
  CORE_ERROR("Runtime construction is not available in this build");
  return false;
}

void ZevApp::LaunchModule() {
  CORE_ERROR("Failed to launch module");
  app_context().QuitFromUIThread();
}

}  // namespace zev

// SetupPresentation: runtime configuration, window, drawers, overlays and key binds.
#include "app/zev_app.h"

#include "app/shell_log.h"
#include "runtime/ui/windowed_app_context.h"

namespace zev {

bool ZevApp::SetupPresentation() {
  CORE_ERROR("Presentation set-up is not available in this build (no window system yet)");
  return false;
}

}  // namespace zev

#include "app/entry.h"

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/prismora_app.h"
#include "app/stop_signals.h"
#include "runtime/base/frame_events.h"
#include "runtime/base/quoted_text.h"
#include "runtime/cvar/cvar.h"
#include "runtime/cvar/runtime_flags.h"
#include "runtime/logging/logging.h"
#include "runtime/ui/build_stamp.h"
#include "runtime/ui/window.h"
#include "runtime/ui/windowed_app.h"
#include "runtime/ui/windowed_app_context.h"

namespace zev {
namespace {

// A word where a flag was meant ("help", "fullscreen") is said, rather than started without it,
// by an app that takes no positional options. True when it was refused.
bool RefusedPositional(const ui::WindowedApp& app, const std::vector<std::string>& positional) {
  if (!app.GetPositionalOptions().empty() || positional.empty()) return false;
  std::fprintf(stderr,
               "%s: '%s' is not a flag; flags are written --name=value (%s --help lists them)\n",
               app.GetName().c_str(), text::Quote(positional.front()).c_str(),
               app.GetName().c_str());
  return true;
}

}  // namespace

int app_main(int argc, char** argv) {
  LinkShellFlags();
  cvar::LinkRuntimeFlags();
  cvar::SetVersionText(ui::GetVersionLine(kGameName));
  // The command line is UTF-8 already on this platform; there is no COM apartment to set up.
  // (--help ends the process in here, before there is a watcher to join.)
  const std::vector<std::string> positional = cvar::Init(argc, argv);
  // Requests since the process began are noted already; the watcher acts on them from now on.
  WatchStopSignals();
  cvar::ApplyEnvironment();
  InitLoggingEarly();

  auto context = std::make_unique<ui::SDLWindowedAppContext>();
  if (!context->Initialize()) {
    StopWatchingStopSignals();
    return 1;
  }
  SetStopSignalWake([loop = context.get()] { loop->CallInUIThreadDeferred([] {}); });
  auto app = create_app(*context);
  if (RefusedPositional(*app, positional)) {
    StopWatchingStopSignals();
    return kUsageStatus;
  }
  if (const std::string why = ui::Window::WhyNoDisplay(); !why.empty()) {
    std::fprintf(stderr, "%s: %s\n", app->GetName().c_str(), why.c_str());
    StopWatchingStopSignals();
    return 1;
  }

  const int status = RunApplication(*context, std::move(app), positional);
  StopWatchingStopSignals();
  SetStopSignalWake(nullptr);
  context.reset();
  FlushLogging();
  return status;
}

int RunApplication(ui::WindowedAppContext& context, std::unique_ptr<ui::WindowedApp> app,
                   const std::vector<std::string>& positional) {
  if (RefusedPositional(*app, positional)) return kUsageStatus;
  const auto& names = app->GetPositionalOptions();
  std::map<std::string, std::string> options;
  for (size_t i = 0; i < names.size() && i < positional.size(); ++i) options[names[i]] = positional[i];
  app->SetOptions(std::move(options));

  // The start-up ends with the first presented frame: until then nothing the user sees or keeps
  // is lost by ending the run on a stop request.
  const uint64_t first_frame = frame::AddPresentListener([](uint64_t) { StartUpFinished(); });
  const int status = app->OnInitialize() ? context.RunMainMessageLoop() : 1;
  frame::RemovePresentListener(first_frame);
  StartUpFinished();
  context.ExecutePendingFunctionsFromUIThread(false);
  app->OnDestroy();
  app.reset();
  return status;
}

}  // namespace zev

#pragma once

#include <memory>
#include <string>
#include <vector>

namespace zev {
namespace ui {
class WindowedApp;
class WindowedAppContext;
}  // namespace ui

// The process entry: flags, early logging, the application context and object, the message loop
// and teardown. Returns the exit status.
int app_main(int argc, char** argv);

// The exit status of a command line the program does not take.
inline constexpr int kUsageStatus = 2;

// The application's life inside an initialised context: maps the positional arguments onto the
// app's positional option names (extra arguments are ignored), runs OnInitialize, the message
// loop only when it succeeded, the pending UI-thread functions once, then OnDestroy and deletes
// the app. Returns the loop's result, or 1 when OnInitialize failed. An app without positional
// options refuses any positional argument with one line on standard error and kUsageStatus,
// before anything else runs.
int RunApplication(ui::WindowedAppContext& context, std::unique_ptr<ui::WindowedApp> app,
                   const std::vector<std::string>& positional);

void LinkShellFlags();

}  // namespace zev

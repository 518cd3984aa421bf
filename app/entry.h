#pragma once

namespace zev {

// The process entry: flags, early logging, the application context and object, the message loop
// and teardown. Returns the exit status.
int app_main(int argc, char** argv);

void LinkShellFlags();

}  // namespace zev

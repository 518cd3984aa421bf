#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/audio/voices.h"

namespace zev::audio {

namespace {

// Linux names the tracing process in /proc/self/status; 0 means no debugger.
bool DebuggerAttached() {
  std::FILE* status = std::fopen("/proc/self/status", "r");
  if (!status) return false;
  char line[256];
  bool traced = false;
  while (std::fgets(line, sizeof line, status)) {
    if (std::strncmp(line, "TracerPid:", 10) == 0) {
      traced = std::atoi(line + 10) != 0;
      break;
    }
  }
  std::fclose(status);
  return traced;
}

}  // namespace

void DebugBreakIfDebugged() {
  // A raised SIGTRAP without a debugger would end the process.
  if (DebuggerAttached()) std::raise(SIGTRAP);
}

}  // namespace zev::audio

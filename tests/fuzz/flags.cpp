// The command line and the ZEV_ environment on arbitrary bytes. The input is split at NUL bytes;
// a part "ZEV_NAME=value" goes to the environment, every other part is an argument. Nothing may
// crash, hang or end the process, and positional arguments keep their order.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/cvar/cvar.h"
#include "runtime/cvar/runtime_flags.h"
#include "runtime/logging/logging.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    zev::cvar::LinkRuntimeFlags();
    zev::SetDefaultLogLevel(zev::Severity::kOff);
    return true;
  }();
  (void)ready;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> args = {"prismora"};
  // putenv, not setenv: glibc keeps every value setenv was ever given, which would grow the
  // fuzzer by each input.
  std::vector<std::string> env_entries;
  std::vector<std::string> env_names;
  for (size_t start = 0; start <= input.size();) {
    size_t end = input.find('\0', start);
    if (end == std::string_view::npos) end = input.size();
    const std::string part(input.substr(start, end - start));
    start = end + 1;
    const size_t eq = part.find('=');
    if (part.rfind("ZEV_", 0) == 0 && eq != std::string::npos && eq > 4) {
      env_names.push_back(part.substr(0, eq));
      env_entries.push_back(part);
    } else if (part != "--help") {  // help prints the flags and ends the process, by design
      args.push_back(part);
    }
  }
  for (auto& entry : env_entries) ::putenv(entry.data());
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);

  const std::vector<std::string> positional =
      zev::cvar::Init(static_cast<int>(args.size()), argv.data());
  zev::cvar::ApplyEnvironment();
  // Every positional argument is one of the arguments, in the order given.
  size_t next = 1;
  for (const auto& p : positional) {
    while (next < args.size() && args[next] != p) ++next;
    if (next == args.size()) std::abort();
    ++next;
  }

  for (const auto& name : env_names) ::unsetenv(name.c_str());
  for (const auto& flag : zev::cvar::ListFlags()) {
    if (flag.reset) flag.reset();
  }
  return 0;
}

/*
 * Finds the program's and the user's folders from the kernel and the environment, and turns paths
 * into text.
 */
#include "runtime/base/filesystem.h"

#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace zev::filesystem {

std::filesystem::path GetExecutableFolder() {
  std::vector<char> buffer(4096);
  for (;;) {
    ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0) return std::filesystem::current_path();
    // readlink cuts a long target without an error, so a result that fills the buffer may be
    // incomplete and is read again with twice the room.
    if (static_cast<size_t>(n) < buffer.size()) {
      return std::filesystem::path(std::string(buffer.data(), static_cast<size_t>(n))).parent_path();
    }
    buffer.resize(buffer.size() * 2);
  }
}

std::filesystem::path GetUserFolder() {
  // A relative XDG_DATA_HOME counts as unset, while HOME need only be non-empty.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') return xdg;
  if (const char* home = std::getenv("HOME"); home && *home) {
    return std::filesystem::path(home) / ".local" / "share";
  }
  return std::filesystem::current_path();
}

}  // namespace zev::filesystem

namespace zev {

std::string path_to_utf8(const std::filesystem::path& path) {
  const auto text = path.u8string();
  return std::string(reinterpret_cast<const char*>(text.data()), text.size());
}

}  // namespace zev

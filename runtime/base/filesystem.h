#pragma once

#include <filesystem>
#include <string>

namespace zev::filesystem {

// Folder that holds the running executable (resolved through /proc/self/exe on Linux).
std::filesystem::path GetExecutableFolder();

// The user's data folder: $XDG_DATA_HOME, else $HOME/.local/share, else the current folder.
std::filesystem::path GetUserFolder();

}  // namespace zev::filesystem

namespace zev {

// The path as UTF-8 text (paths are UTF-8 bytes on Linux already).
std::string path_to_utf8(const std::filesystem::path& path);

}  // namespace zev

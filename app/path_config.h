#pragma once

#include <filesystem>

namespace zev {

// The folders the runtime is built with, and the configuration file beside the executable.
struct PathConfig {
  std::filesystem::path game_data_root;
  std::filesystem::path user_data_root;
  std::filesystem::path update_data_root;
  std::filesystem::path cache_root;
  std::filesystem::path metadata_root;
  std::filesystem::path config_file;
};

}  // namespace zev

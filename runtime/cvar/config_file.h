// Reading the TOML configuration file so that one bad line costs only its own setting.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <toml++/toml.h>

namespace zev::cvar {

// One fault found in a configuration file. line is 1-based; 0 when the fault is not on a line
// (the file cannot be read, or it cannot be parsed even without its bad lines).
struct ConfigProblem {
  uint32_t line = 0;
  std::string key;   // the setting (or table header) written on that line, when one can be told
  std::string what;  // the parser's description
};

// Parses the file. A line with a syntax error is reported and dropped, and the rest is parsed
// again, so the other settings still apply. Gives none (with a problem of line 0) when the file
// cannot be read or no parse succeeds. problems may be null when the caller only wants the table.
std::optional<toml::table> ParseConfigFile(const std::filesystem::path& file,
                                           std::vector<ConfigProblem>* problems);

}  // namespace zev::cvar

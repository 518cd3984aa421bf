// A syntax check of TOML text that reports a fault as a value instead of an exception, so that a
// file with thousands of bad lines is checked in time close to that of a good one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zev::cvar {

struct TomlSyntaxFault {
  uint32_t line = 0;        // 1-based line of the text where the parser stopped
  std::string description;  // the parser's words
};

// Parses text and gives its first syntax fault; none when it parses.
std::optional<TomlSyntaxFault> FindTomlSyntaxFault(std::string_view text);

}  // namespace zev::cvar

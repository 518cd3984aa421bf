// `xtlo --check FILE`: reads a string file with the title's own reader, section by section, and
// lists what a run would get.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace xtlo {

struct CheckResult {
  bool ok = false;                 // every section loaded
  std::vector<std::string> lines;  // the listing: one line per section, or the failed check
};

CheckResult CheckStringFile(const std::vector<uint8_t>& file);

}  // namespace xtlo

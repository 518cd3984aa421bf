// `datac --check`: links an image with the program's own loader into a fresh pool and lists what
// a player's run would get: the exports, the shape set's twelve members and every link report.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace datac {

struct CheckResult {
  bool ok = false;                 // linked, no reports, the shape set and every export resolve
  std::vector<std::string> lines;  // the listing
};

CheckResult CheckImage(const std::vector<std::uint8_t>& image, const std::string& name);

}  // namespace datac

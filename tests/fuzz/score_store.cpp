// The local service's two score files on arbitrary bytes: the boards file and a profile's
// achievements file. The first byte picks the parser. Nothing may crash or hang; what parses
// holds only entries the store could have written.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string_view>
#include <vector>

#include "runtime/logging/logging.h"
#include "runtime/online/score_store.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    zev::SetDefaultLogLevel(zev::Severity::kOff);
    return true;
  }();
  (void)ready;
  if (size == 0) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  std::vector<zev::online::BadLine> bad;
  if (data[0] & 1) {
    std::vector<zev::online::BoardEntry> boards[zev::online::kBoardCount];
    // Rows that check are kept whatever the others hold; every bad row names its line.
    zev::online::ParseBoardsFile(text, boards, &bad);
    for (const auto& board : boards) {
      for (const auto& e : board) {
        if (e.xuid == 0 || e.order == 0 || e.name.empty() || e.name.size() > 15) std::abort();
      }
    }
  } else {
    std::map<uint32_t, int64_t> awards;
    zev::online::ParseAchievementsFile(text, &awards, &bad);
    for (const auto& [id, time] : awards) {
      if (id < 1 || id > zev::online::kAchievementIdMax) std::abort();
    }
  }
  for (const auto& row : bad) {
    if (row.line == 0) std::abort();
  }
  return 0;
}

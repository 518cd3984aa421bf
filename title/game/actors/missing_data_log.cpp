#include "game/actors/missing_data_log.h"

#include <cstring>

#include "game/flow/game_log.h"
#include "runtime/kernel/log.h"

namespace title {

namespace {

// Names come from the actors' constant tables, so a few slots suffice; past them nothing more
// is logged rather than repeated.
constexpr int kMaxNames = 32;
const char* logged[kMaxNames] = {};
int logged_count = 0;

}  // namespace

void actor_log_missing_once(const char* what, const char* name, const char* fallback) {
  for (int i = 0; i < logged_count; ++i) {
    if (std::strcmp(logged[i], name) == 0) return;
  }
  if (logged_count == kMaxNames) return;
  logged[logged_count++] = name;
  TITLE_LOG_WARN(GameLog(), "%s '%s' is missing; %s", what, name, fallback);
}

}  // namespace title
